-- Recording and PDF export driven from the cvx host. Exits with an error on any unexpected
-- result.
local dir = assert(arg[1], "usage: cvx cvx_video_pdf_test.lua DIR")
local function p(name) return dir .. "/" .. name end

local w, h = 16, 12
local rgb = cvx.buffer(w * h * 3)
for k = 1, 3 do -- three frames
  for i = 0, w * h * 3 - 1 do rgb:set("u8", i, (i * 29 + k * 40) % 256) end
  assert(cvx.WriteToFileRGB24(rgb, w, h, p("f" .. k .. ".bmp"), ".bmp", 96) == 1)
end
assert(cvx.WriteToFileRGB24(rgb, w, h, p("f.png"), ".png", 96) == 1)
assert(cvx.WriteToFileRGB24(rgb, w, h, p("f.jpg"), ".jpg", 96) == 1)

assert(cvx.GetAVICodec() == "rawvideo")
assert(cvx.SetAVICodec("gif") == 0 and cvx.GetAVICodec() == "rawvideo")
assert(cvx.WriteAVI(p("f1.bmp")) == 0)
assert(cvx.SetAVICodec("mjpeg") == 1 and cvx.GetAVICodec() == "mjpeg")
assert(cvx.CreateAVI(p("v.avi"), 0) == nil)
assert(cvx.CreateAVI(p("v.avi"), 100) ~= nil)
assert(cvx.WriteAVI(p("f1.bmp")) == 1)
assert(cvx.WriteAVI(p("f.png")) == 0)
assert(cvx.WriteAVI(p("f2.bmp")) == 1)
assert(cvx.WriteAVI(p("f3.bmp")) == 1)
assert(cvx.CloseAVI() == 0 and cvx.CloseAVI() == 0)
local f = assert(io.open(p("v.avi"), "rb"))
local avi = f:read("*a")
f:close()
assert(avi:sub(1, 4) == "RIFF" and avi:sub(9, 12) == "AVI ")

assert(cvx.I2PDF_Reset() == 1)
assert(cvx.I2PDF_AddImage(p("missing.png")) == 0)
assert(cvx.I2PDF_AddImage(p("f.png")) == 1)
assert(cvx.I2PDF_AddImage(p("f.jpg")) == 1)
assert(cvx.I2PDF_MakePDFSlideshow(p("s.pdf")) == 1)
assert(io.open(p("f.png"), "rb") == nil) -- converted sources are deleted
assert(io.open(p("f.jpg"), "rb") == nil)
assert(cvx.I2PDF_MakePDF(p("t.pdf")) == 0) -- the list was emptied
f = assert(io.open(p("s.pdf"), "rb"))
assert(f:read(5) == "%PDF-")
f:close()
print("ok")
