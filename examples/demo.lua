-- The main demo: builds a picture with layers and a paint layer, and records every call and
-- its result in out/demo.txt.
local out = assert(io.open("out/demo.txt", "w"))

local function call(name, ...)
  local results = { cvx[name](...) }
  local args = {}
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    args[#args + 1] = type(v) == "string" and string.format("%q", v) or tostring(v)
  end
  local shown = {}
  for i, v in ipairs(results) do shown[i] = tostring(v) end
  out:write(string.format("%s(%s) -> %s\n", name, table.concat(args, ", "),
                          #shown > 0 and table.concat(shown, ", ") or "nothing"))
  return table.unpack and table.unpack(results) or unpack(results)
end

call("CreateImage", nil, 640, 480, 200, 0)
for layer = 0, 3 do call("CreateLayer", layer, 640, 480) end
call("GetLayerCount")
call("SetLayer", 2)
call("GetLayerNum")
call("SwapLayers", 2, 3)
call("SetLayer", 3)
call("GetLayerNum")
call("CreatePaintLayer", 80, "Multiply")
call("ClearPaintLayer")
call("DeletePaintLayer")
call("SetScale", 1, 1)
call("SetViewSize", 640, 480)

-- Something to look at: a gradient with a dark band in layer 3, the picture saved as
-- out/demo.png and read back through the transfer image.
local w, h = 640, 480
local px = cvx.buffer(w * h * 4)
for y = 0, h - 1 do
  for x = 0, w - 1 do
    local o = (y * w + x) * 4
    local band = y >= 200 and y < 280
    px:set("u8", o, band and 20 or math.floor(x * 255 / (w - 1)))
    px:set("u8", o + 1, band and 20 or math.floor(y * 255 / (h - 1)))
    px:set("u8", o + 2, band and 60 or 160)
    px:set("u8", o + 3, 255)
  end
end
call("LoadRGBA32Layer", px, w * 4, 3, w, h, 0)

-- Brush strokes over the gradient, one row each: soft normal, gritty colour-varied,
-- multiply, four colour banks, luminance variation, eraser, and a dab drawn at a third of
-- its mask size. Dabs go into layer 3 (no paint layer).
call("SetRandomSeed", 7)
call("SetAlpha", 100)
call("SetDensity", 256)
local function tool(softness, gritSize, colorVary, gritLength)
  call("SetTool", 1.0, gritSize, 110, 190, softness, colorVary, gritLength, 0, 0, 0, 0, 0, 0,
       nil, nil, 0)
end
local function stroke(y, spacing, before)
  for x = 40, w - 40, spacing do
    if before then before() end
    cvx.DrawDabGrit(x, y + math.floor(12 * math.sin(x / 40)))
    cvx.DecDrawingLength()
  end
end
call("SetSize", 36)
call("SetColor", 250, 250, 240)
tool(200, 0, 0, 0)
stroke(40, 6)
call("SetColor", 200, 70, 30)
tool(90, 3, 60, 6)
call("SetDensity", 200)
stroke(100, 10)
call("SetDensity", 256)
call("SetColor", 0, 130, 255)
tool(160, 0, 0, 0)
call("SetMixMode", 33, 255)
stroke(160, 8)
call("SetColorBanks", 30, 20, 90, 220, 60, 60, 250, 200, 40, 255, 255, 255)
call("SetColor", 180, 180, 180)
tool(120, 0, 0, 0)
call("SetMixMode", 251, 255)
stroke(240, 8)
call("SetColor", 120, 200, 90)
tool(180, 0, 0, 0)
call("SetPixLumVary", 120)
stroke(320, 8)
call("SetPixLumVary", 0)
tool(128, 0, 0, 0)
stroke(380, 8, function() cvx.SetEraseModeOn() end)
call("SetSize", 60)
call("SetScaleSize", 20)
call("SetColor", 255, 230, 0)
tool(140, 0, 0, 0)
stroke(440, 6)
local shot = cvx.buffer(w * h * 4)
call("GetRGBA32", shot, w * 4)
assert(call("WriteToFileRGBA32", shot, w, h, "out/demo.png", ".png", 96) == 1, "write out/demo.png")
assert(call("ReadFromFile", "out/demo.png") == 1, "read out/demo.png back")
assert(call("GetNewRGBAWidth") == w and call("GetNewRGBAHeight") == h, "size read back")
local back = cvx.buffer(w * h * 4)
call("GetNewRGBA32", back)
assert(back:string(0, w * h * 4) == shot:string(0, w * h * 4), "pixels read back")
call("GetDPIFromFile", "out/demo.png")
call("DeleteNewRGBA")

call("DeleteImage")
call("GetLastError")
out:close()
print("wrote out/demo.txt and out/demo.png")
