-- Fills, a gradient, an ellipse and text on a layer, then a magic-wand selection; checks a
-- pixel of each step. With CVX_OUT set, each step is written there as a PNG.
local out = os.getenv("CVX_OUT")
local W, H = 240, 160
cvx.IPLInit(0)
cvx.CreateImage(nil, W, H, 32, 0)
cvx.CreateLayer(1, W, H)
cvx.SetLayerOptions(1, 1, 0, 100, "Normal")
cvx.SetLayer(1)
cvx.Clear(255, 255, 255, 255)

local buf = cvx.buffer(W * H * 4)
local function pixel(x, y)
  assert(cvx.GetRGBA32Layer(buf, W * 4, 1) == H, "read layer")
  local o = (y * W + x) * 4
  return buf:get("u8", o), buf:get("u8", o + 1), buf:get("u8", o + 2), buf:get("u8", o + 3)
end
local function step(name, x, y, want)
  local r, g, b, a = pixel(x, y)
  print(string.format("%-10s (%3d, %3d): %3d %3d %3d %3d", name, x, y, r, g, b, a))
  if want then
    assert(r == want[1] and g == want[2] and b == want[3] and a == want[4],
           name .. ": unexpected pixel")
  end
  if out then
    cvx.WriteToFileRGBA32(buf, W, H, out .. "/fills-" .. name .. ".png", ".png", 0)
  end
end

-- A grey frame, then a flood of the white inside it.
cvx.IPLRectangle(90, 90, 90, 10, 10, 230, 150, 100)
cvx.IPLRectangle(255, 255, 255, 14, 14, 226, 146, 100)
step("rectangle", 11, 11, {90, 90, 90, 255})
cvx.IPLFloodFill(250, 240, 200, 20, 20, 0, "Flood")
step("flood", 20, 20, {250, 240, 200, 255})
-- A linear gradient from blue to red across the inside, over the fill.
cvx.IPLGradient(0, 60, 200, 200, 30, 30, 0, 0, 0, 0, 0, 0, 2, 14, 0, 225, 0, "Linear")
step("gradient", 14, 80, {0, 60, 200, 255})
-- An ellipse and text.
cvx.IPLEllipse(40, 200, 250, 40, 40, 120, 120, 100) -- blue, green, red
step("ellipse", 80, 80, {250, 200, 40, 255})
cvx.IPLText(20, 20, 20, 130, 60, 28, 1, 0, 0, "corvex")
step("text", 130, 60)
-- The wand selects the ellipse; a rectangle then paints only inside the selection.
cvx.ClearMask(65535, 65535, 65535) -- white (16-bit): nothing selected
cvx.EnableMask(1)
cvx.IPLMaskWand(80, 80, 0, 0, "Contiguous")
cvx.IPLRectangle(0, 120, 0, 0, 0, W, H, 100)
step("wand", 80, 80, {0, 120, 0, 255})
step("outside", 16, 16)
local r, g, b = pixel(16, 16)
assert(not (r == 0 and g == 120 and b == 0), "the wand's selection leaked")
cvx.DeleteImage()
cvx.IPLExit()
print("fills: ok")
