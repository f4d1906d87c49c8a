-- Drives the picture and layer functions from Lua and checks that bad arguments become
-- Lua errors naming the function and the argument.
local function check(cond, what)
  if not cond then error("check failed: " .. what, 2) end
end

local function fails(pattern, f, ...)
  local ok, msg = pcall(f, ...)
  check(not ok, "expected an error matching " .. pattern)
  check(string.find(msg, pattern, 1, true), "error '" .. tostring(msg) .. "' lacks " .. pattern)
end

check(cvx.SetLastError("from lua") == "from lua", "SetLastError returns the text")
check(cvx.GetLastError() == "from lua", "GetLastError")
check(cvx.SetLastError(nil) == "", "nil text is empty")
check(cvx.IsDisplayChanged() == 0, "no display change")

cvx.CreateImage(nil, 320, 200, 50, 0)
check(cvx.CreateLayer(1, 320, 200) == 1, "create layer 1")
check(cvx.CreateLayer(2, 320, 200) == 1, "create layer 2")
check(cvx.CreateLayer(64, 320, 200) == 0, "layer 64 refused")
check(cvx.GetLayerCount() == 2, "two layers")
cvx.SetLayer(2)
check(cvx.GetLayerNum() == 2, "current layer 2")
cvx.SwapLayers(1, 2)
cvx.DeleteLayer(1)
check(cvx.GetLayerCount() == 1, "one layer after delete")
check(cvx.CreatePaintLayer(50, "Screen") == 2, "paint layer mode Screen")
check(cvx.ClearPaintLayer() == 1 and cvx.DeletePaintLayer() == 1, "clear and delete paint layer")
check(cvx.DeletePaintLayer() == 0, "no paint layer left")
check(cvx.SetScale(2, 3) == 2 and cvx.SetOffset(-4, 5) == -4 and cvx.SetViewSize(800, 600) == 800,
      "view setters return their first argument")
cvx.NewSize(nil, 100, 100, 20, 0)
cvx.DeleteImage()
check(cvx.CreatePaintLayer(50, "Normal") == -1, "no picture")

fails("CreateLayer: argument 1", cvx.CreateLayer, "x", 1, 1)
fails("CreateLayer: argument 1", cvx.CreateLayer, 2^31, 1, 1)
fails("CreateLayer: argument 3", cvx.CreateLayer, 1, 1, 1.5)
fails("SetLastError: argument 1", cvx.SetLastError, 12)

local b = cvx.buffer(8, 7)
check(#b == 8 and b:get("u8", 7) == 7, "buffer length and fill")
b:set("u32", 4, 4294967295)
check(b:get("u32", 4) == 4294967295 and b:get("i32", 4) == -1, "u32 and i32 views")
b:set("u16", 0, 65535)
check(b:get("u16", 0) == 65535 and b:get("u8", 2) == 7, "u16 view")
b:fill(1)
check(b:string(0, 3) == "\1\1\1", "string view")
fails("outside a buffer", b.get, b, "u32", 5)
fails("outside a buffer", b.set, b, "u8", 8, 0)
fails("outside a buffer", b.string, b, 6, 3)
fails("outside a buffer", b.get, b, "u8", -1)
-- Offsets and lengths far beyond any buffer are refused, not converted out of range.
fails("outside a buffer", b.get, b, "u8", 1e30)
fails("outside a buffer", b.string, b, 0, 1e30)
print("cvx host ok")
