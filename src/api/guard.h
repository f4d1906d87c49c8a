// The one guard around exported bodies. Anything thrown inside (allocation failure, any
// C++ exception, non-standard types too) is caught here and only here: the fixed text is
// stored as the last error and the failure value returned. Temporaries are RAII, so they
// are released on the way out. Processor faults are not caught: input that could fault is
// refused before memory is touched.
#pragma once

#include <type_traits>
#include <utility>

#include "base/last_error.h"

namespace cvx {

template <class Body> auto guarded(const char* text, Body&& body) noexcept {
    using R = std::invoke_result_t<Body&>;
    if constexpr (std::is_void_v<R>) {
        try {
            body();
        } catch (...) {
            setLastError(text);
        }
    } else {
        try {
            return body();
        } catch (...) {
            setLastError(text);
            return R{};
        }
    }
}

// Form with an explicit failure value for bodies whose failure result is not zero.
template <class R, class Body> R guarded(const char* text, R failure, Body&& body) noexcept {
    try {
        return static_cast<R>(body());
    } catch (...) {
        setLastError(text);
        return failure;
    }
}

} // namespace cvx
