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
