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
call("DeleteImage")
call("GetLastError")
out:close()
print("wrote out/demo.txt")
