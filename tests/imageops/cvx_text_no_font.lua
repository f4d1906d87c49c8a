-- Run with a font configuration that has no fonts: CVX_IPLText reports "IPLText Excpt" and
-- leaves the layer as it was.
local W, H = 40, 20
cvx.CreateImage(nil, W, H, 8, 0)
cvx.CreateLayer(2, W, H)
cvx.SetLayer(2)
cvx.Clear(10, 20, 30, 40)
local before, after = cvx.buffer(W * H * 4), cvx.buffer(W * H * 4)
cvx.GetRGBA32Layer(before, W * 4, 2)
cvx.SetLastError("")
cvx.IPLText(0, 0, 0, 0, 0, 12, 0, 0, 0, "Hi")
assert(cvx.GetLastError() == "IPLText Excpt", "last error: " .. cvx.GetLastError())
cvx.GetRGBA32Layer(after, W * 4, 2)
for i = 0, W * H * 4 - 1 do
  assert(before:get("u8", i) == after:get("u8", i), "the layer changed at byte " .. i)
end
print("text without fonts: ok")
