-- The image brush: fills it with a colour, loads it into the blend buffer, paints a dab from
-- it, saves the brush as a PNG and prints the colour sampled under the dab. Exits with an
-- error if a result is not what the brush holds.
--   cvx examples/image_brush.lua [DIRECTORY]   (the PNG goes there, "." by default)
local dir = arg[1] or "."
local W, H = 96, 64
cvx.CreateImage(nil, W, H, 48, 0)
cvx.CreateLayer(1, W, H)
cvx.SetLayer(1)
cvx.Clear(255, 255, 255, 255)

-- A 32 x 32 brush of one colour, loaded into the blend buffer as it is (keep 0 percent).
cvx.SetSize(32)
assert(cvx.FillImageBrush(40, 120, 220) == 1, "fill the image brush")
assert(cvx.CopyFromImageBrush(0) == 32, "load it into the blend buffer")

-- A hard round dab that takes its paint from the blend buffer only (blend strength 256).
cvx.SetAlpha(100)
cvx.SetTool(1.0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0, 0, 0, nil, nil, 0)
cvx.DrawDabGrit(48, 32)

local path = dir .. "/image_brush.png"
cvx.SaveImageBrush(path)
local f = assert(io.open(path, "rb"), "the brush was saved")
local signature = f:read(8)
f:close()
assert(signature == "\137PNG\r\n\026\n", "the brush file is a PNG")

local centre = cvx.GetColorAtSurface(48, 32)
local corner = cvx.GetColorAtSurface(0, 0)
print(string.format("sampled under the dab: 0x%06X, outside it: 0x%06X", centre, corner))
assert(centre == 0x2878DC, "the dab carries the brush colour (40, 120, 220)")
assert(corner == 0xFFFFFF, "outside the dab the layer stays white")
assert(cvx.GetRed64(48, 32) == 40 * 257, "16-bit red of the brush")
cvx.DeleteImage()
