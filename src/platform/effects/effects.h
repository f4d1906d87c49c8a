// The effects component: filters, noise, tints and warping transforms on the images of
// platform/imaging/image.h. Operations arrive with the features that use them; start-up
// reports readiness and may be repeated.
#pragma once

namespace cvx::platform::effects {

// Prepares the component; true when it is ready (always, and again on every call).
bool initialize() noexcept;

} // namespace cvx::platform::effects
