// The catalogue of named image effects: one row per name, in catalogue order, each naming its
// pipeline and the function that runs it. Rows without a function are names whose effect is
// not built yet; they behave like names outside the catalogue.
#pragma once

#include <cstdint>
#include <span>

#include "imageops/effects/pipelines.h"

namespace cvx::imageops::effects {

enum class Pipeline : uint8_t {
    Direct,
    Layer,
    Colour24,
    Gray,
    Transform,
    Script,
    TwoPassScript,
    Own
};

struct EffectRow {
    const char* name; // matched exactly, case included
    Pipeline pipeline;
    void (*run)(Context& c);
};

std::span<const EffectRow> effectRows() noexcept;
// The row named exactly `name`; nullptr for a null name or one outside the catalogue.
const EffectRow* findEffectRow(const char* name) noexcept;

} // namespace cvx::imageops::effects
