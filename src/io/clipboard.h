// The CLIPBOARD, screen capture and scanners. Published header of io/.
//
// Copying out takes a private RGBA32 copy of the current picture-sized layer (or the
// caller's buffer), applies the selection mask to its alpha when the mask is enabled, and
// hands it to the clipboard helper; the clipboard then shows the picture as image/png and
// image/bmp after the call returned. Everything coming in (pasted, captured or scanned)
// becomes the transfer image; the Into forms lay it onto the current layer and delete it.
// Each call that needs the display opens its own connection to $DISPLAY and fails at once
// without one.
#pragma once

#include <cstdint>

namespace cvx::io {

// ---- Clipboard out ----

// The current layer; nothing without a picture-sized current layer or a display.
void toClipboard() noexcept;
// The rectangle between two corners given either way round, clipped to the picture;
// nothing when that leaves no pixel. Throws std::bad_alloc when its copy cannot be had.
void toClipboardRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The caller's w x h RGBA32 image. With the mask enabled its alpha is masked in place over
// the part that overlaps the picture. Nothing for NULL, a size below 1 or past the image
// size limit, or without a display.
void rgba32ToClipboard(uint8_t* rgba, int32_t w, int32_t h) noexcept;

// ---- Coming in ----

// The clipboard's image into the transfer image; false (transfer image kept) when there is
// none, it cannot be decoded or it does not arrive in time.
bool fromClipboard();
// Pastes the clipboard's image onto the current layer with its corner at (x, y), or its
// centre there when centred is 1; 1 when the layer was loaded.
int32_t fromClipboardInto(int32_t x, int32_t y, int32_t centred);
// The whole screen into the transfer image.
bool screenCapture();
// The screen onto the current layer at (0, 0); 1 when the layer was loaded.
int32_t screenCaptureInto();

// How long a paste waits for the clipboard's owner between two events (3 s); tests
// shorten it.
void setClipboardWaitMs(int32_t ms) noexcept;

// ---- Scanners ----

// 1 when the scanner library starts and lists at least one device.
int32_t isScannerPresent() noexcept;
// Checks the device setting against the list: "" takes the first device (1); a listed name
// 1; otherwise, or without devices, 0 and the setting stays.
int32_t selectScanner() noexcept;
// Scans from the set (or first) device with the set options into the transfer image; 1 on
// success, else 0 with the transfer image kept.
int32_t acquireScan();

// The device setting: a copy is kept; NULL or "" means automatic.
int32_t setScannerDevice(const char* name) noexcept;
const char* scannerDevice() noexcept;
// The option setting ("name=value" items split at ';'); 0 and the old list kept when an
// item lacks '=' or a name.
int32_t setScannerOptions(const char* text) noexcept;
// The devices listed, joined by '\n'; valid until the next call.
const char* scannerDevices() noexcept;

} // namespace cvx::io
