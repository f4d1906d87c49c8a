// Exports: clipboard, screen capture and scanners.
#include "api/guard.h"
#include "base/error_texts.h"
#include "corvex/corvex.h"
#include "io/clipboard.h"

using namespace cvx;

extern "C" {

// Hands clipboard, capture and scanner requests to the io functions, with no state held in
// between. Calls wrapped in guarded answer a throw with a stored error text and a zero result; the
// rest rely on the io function not to throw, because an exception leaving a noexcept export
// terminates the process.
void CVX_ToClipboard(void) noexcept {
    io::toClipboard();
}
void CVX_ToClipboardRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept {
    guarded(err::ToClipboardRect, [&] { io::toClipboardRect(x0, y0, x1, y1); });
}
// The pixel pointer is not const, so the callee is free to change the buffer; callers should not
// count on its contents afterwards.
void CVX_RGBA32ToClipboard(uint8_t* rgba, int32_t w, int32_t h) noexcept {
    io::rgba32ToClipboard(rgba, w, h);
}
uint8_t CVX_FromClipboard(void) noexcept {
    // The cast sits inside the lambda so that guarded deduces uint8_t as the result type, which
    // makes the value after a throw a uint8_t 0.
    return guarded(err::FromClipboard, [] { return static_cast<uint8_t>(io::fromClipboard()); });
}
int32_t CVX_FromClipboardInto(int32_t x, int32_t y, int32_t centred) noexcept {
    return guarded(err::FromClipboardInto, [&] { return io::fromClipboardInto(x, y, centred); });
}
int32_t CVX_ScreenCapture(void) noexcept {
    return guarded(err::ScreenCapture, [] { return static_cast<int32_t>(io::screenCapture()); });
}
int32_t CVX_ScreenCaptureInto(void) noexcept {
    return guarded(err::ScreenCaptureInto, [] { return io::screenCaptureInto(); });
}

int32_t CVX_IsTwain(void) noexcept {
    return io::isScannerPresent();
}
int32_t CVX_TwainSelectSource(void) noexcept {
    return io::selectScanner();
}
int32_t CVX_TwainAcquire(void) noexcept {
    return guarded(err::TwainAcquire, [] { return io::acquireScan(); });
}
int32_t CVX_SetScannerDevice(const char* name) noexcept {
    return io::setScannerDevice(name);
}
const char* CVX_GetScannerDevice(void) noexcept {
    return io::scannerDevice();
}
int32_t CVX_SetScannerOptions(const char* text) noexcept {
    return io::setScannerOptions(text);
}
const char* CVX_GetScannerDevices(void) noexcept {
    return io::scannerDevices();
}

} // extern "C"
