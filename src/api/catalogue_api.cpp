// Exports: the named catalogues (blend modes, mix modes, resize methods, file
// formats, fixed error texts), read row by row from the tables the engine uses.
#include <iterator>

#include "base/error_texts.h"
#include "brush/mix.h"
#include "corvex/corvex.h"
#include "engine/blend_modes.h"
#include "imageops/transforms.h"
#include "io/files.h"

using namespace cvx;

extern "C" {

const char* CVX_GetCatalogueEntry(int32_t catalogue, int32_t index, int32_t* number) noexcept {
    const char* name = nullptr;
    int32_t n = index;
    switch (catalogue) {
    case CVX_CATALOGUE_BLEND:
        name = blendModeName(index);
        break;
    case CVX_CATALOGUE_MIX:
        if (index >= 0 && static_cast<std::size_t>(index) < brush::mixModes().size()) {
            name = brush::mixModes()[index].name;
            n = brush::mixModes()[index].mode;
        }
        break;
    case CVX_CATALOGUE_RESIZE:
        name = imageops::resizeMethodName(index);
        break;
    case CVX_CATALOGUE_FORMATS:
        name = io::formatAt(index, n);
        break;
    case CVX_CATALOGUE_ERRORS:
        if (index >= 0 && index < static_cast<int32_t>(std::size(err::kAll)))
            name = err::kAll[index];
        break;
    default:
        break;
    }
    if (name && number) *number = n;
    return name;
}

} // extern "C"
