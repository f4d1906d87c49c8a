-- Copies a picture to the CLIPBOARD, pastes it back centred onto a cleared layer, and scans
-- a page from the scanner "test:0" into the transfer image. Needs $DISPLAY and a SANE
-- configuration with the test backend (examples/sane: SANE_CONFIG_DIR=examples/sane).
-- Exits with an error when a step fails.
local W, H = 96, 64
cvx.CreateImage(nil, W, H, 16, 0)
cvx.CreateLayer(1, W, H)
cvx.SetLayer(1)
cvx.Clear(255, 255, 255, 255)
cvx.CreateLayer(2, W, H)
cvx.SetLayer(2)

-- A 32 x 16 opaque block of colour, copied out by itself.
local block = cvx.buffer(32 * 16 * 4)
for i = 0, 32 * 16 - 1 do
  block:set("u8", i * 4, 200); block:set("u8", i * 4 + 1, 40)
  block:set("u8", i * 4 + 2, 90); block:set("u8", i * 4 + 3, 255)
end
cvx.RGBA32ToClipboard(block, 32, 16)

-- Pasted back with its centre on the middle of the layer: its corner lands at (32, 24).
assert(cvx.FromClipboardInto(W / 2, H / 2, 1) == 1, "paste failed")
local layer = cvx.buffer(W * H * 4)
cvx.GetRGBA32(layer, W * 4)
local function pixel(x, y) return layer:get("u8", (y * W + x) * 4) end
assert(pixel(32, 24) == 200 and pixel(63, 39) == 200, "the block is not where it belongs")
assert(pixel(31, 24) ~= 200 and pixel(64, 40) ~= 200, "the block reaches too far")
print("pasted 32 x 16 centred at (48, 32)")

-- The whole layer goes out as image/png and image/bmp, served after this script ends.
cvx.ToClipboard()

-- Scanning: the device and options are settings, no dialog.
print("scanners: " .. cvx.GetScannerDevices():gsub("\n", ", "))
assert(cvx.IsTwain() == 1, "no scanner")
assert(cvx.SetScannerDevice("test:0") == 1 and cvx.TwainSelectSource() == 1)
assert(cvx.SetScannerOptions("mode=Color;resolution=25;test-picture=Color pattern") == 1)
assert(cvx.TwainAcquire() == 1, "scan failed")
print(string.format("scanned %d x %d from %s", cvx.GetNewRGBAWidth(), cvx.GetNewRGBAHeight(),
                    cvx.GetScannerDevice()))
cvx.DeleteNewRGBA()
cvx.DeleteImage()
