-- Every file and transfer-image export driven from the cvx host. Exits with an error on any
-- unexpected result.
local dir = assert(arg[1], "usage: cvx cvx_files_test.lua DIR")
local function p(name) return dir .. "/" .. name end

local w, h = 6, 4
local rgba = cvx.buffer(w * h * 4)
local rgb = cvx.buffer(w * h * 3)
for i = 0, w * h - 1 do
  for c = 0, 2 do
    rgba:set("u8", i * 4 + c, (i * 40 + c * 70) % 256)
    rgb:set("u8", i * 3 + c, (i * 40 + c * 70) % 256)
  end
  rgba:set("u8", i * 4 + 3, 255)
end

assert(cvx.WriteToFileRGB24(rgb, w, h, p("a.bmp"), ".bmp", 300) == 1)
assert(cvx.WriteToFileRGBA32(rgba, w, h, p("a.png"), ".png", 150) == 1)
assert(cvx.WriteToFileRGB24(rgb, w, h, p("a.jpeg"), ".jpeg", 72) == 0)
assert(cvx.GetDPIFromFile(p("a.png")) == 150)
assert(cvx.GetDPIFromFile(p("a.bmp")) == 300)

assert(cvx.ReadFromFile(p("a.png")) == 1)
assert(cvx.GetNewRGBAWidth() == w and cvx.GetNewRGBAHeight() == h)
local out32 = cvx.buffer(w * h * 4)
cvx.GetNewRGBA32(out32)
assert(out32:string(0, w * h * 4) == rgba:string(0, w * h * 4))
local out24 = cvx.buffer(w * h * 3)
cvx.GetNewRGBA24(out24)
assert(out24:string(0, w * h * 3) == rgb:string(0, w * h * 3))
local small = cvx.buffer(3 * 2 * 3)
cvx.GetResizedNewRGBA24(small, 3, 2)

local b24 = cvx.buffer(w * h * 3)
assert(cvx.ReadFromFileRGB24(b24, w, h, p("a.bmp")) == 1)
assert(b24:string(0, w * h * 3) == rgb:string(0, w * h * 3))
local b32 = cvx.buffer(w * h * 4)
assert(cvx.ReadFromFileRGBA32(b32, w, h, p("a.png")) == 1)
assert(cvx.ReadFromFileRGBA32(cvx.buffer((w + 1) * h * 4), w + 1, h, p("a.png")) == 0)

assert(cvx.MakeThumbnail(p("a.png"), p("t.bmp")) == 0)
assert(cvx.ReadFromFile(p("t.bmp")) == 1 and cvx.GetNewRGBAWidth() == 100)
assert(cvx.MakeWebPic(p("a.png"), p("w.jpg"), 640, 480) == 0)
assert(cvx.ReadFromFile(p("w.jpg")) == 1 and cvx.GetNewRGBAWidth() == w)

cvx.CreateImage(nil, w, h, 16, 0)
cvx.CreateLayer(1, w, h)
cvx.SetLayer(1)
assert(cvx.SetInNewRGBA() == h)
cvx.DeleteNewRGBA()
assert(cvx.GetNewRGBAWidth() == w)
assert(cvx.SetInNewRGBA() == 0)
cvx.DeleteImage()
assert(cvx.GetLastError() == "")
print("ok")
