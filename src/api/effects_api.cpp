// Export: the named image effects.
#include "api/guard.h"
#include "base/error_texts.h"
#include "corvex/corvex.h"
#include "imageops/effects/dispatch.h"

using namespace cvx;

extern "C" {

// Packs a long positional argument list into one EffectCall and runs the effect chosen by name,
// using the operations from platformOperations. A throw stores the error text and returns 0.
int32_t CVX_IPLImageProcess(int32_t, const char* effectName, int32_t number0, int32_t value1,
                            int32_t value2, int32_t value3, int32_t value4, int32_t value5,
                            int32_t value6, int32_t number1, int32_t number2, int32_t flag1,
                            int32_t flag2, int32_t, int32_t, int32_t, int32_t, int32_t red,
                            int32_t green, int32_t blue, const char* scriptPath) noexcept {
    // Filled by position: value1 to value6 form the nested array at indexes 0 to 5, between
    // number0 and number1.
    const imageops::effects::EffectCall call{
        effectName, number0,   {value1, value2, value3, value4, value5, value6},
        number1,    number2,   flag1,
        flag2,      red,       green,
        blue,       scriptPath};
    return guarded(err::IPLImageProcess, [&] {
        return imageops::effects::imageProcess(call, imageops::effects::platformOperations());
    });
}

} // extern "C"
