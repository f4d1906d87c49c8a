-- Resizes, crops, turns and mirrors a picture, following each change of size with NewSize,
-- and checks where a marked corner ends up. With CVX_OUT set, each step is written there as
-- a PNG. Exits with an error if a pixel is not where it should be.
local out = os.getenv("CVX_OUT")
local W, H = 120, 80
cvx.IPLInit(0)
cvx.CreateImage(nil, W, H, 32, 0)
cvx.CreateLayer(1, W, H)
cvx.SetLayerOptions(1, 1, 0, 100, "Normal")
cvx.SetLayer(1)

-- A colour gradient with an opaque red block in the top-left corner.
local img = cvx.buffer(W * H * 4)
for y = 0, H - 1 do
  for x = 0, W - 1 do
    local o = (y * W + x) * 4
    local corner = x < 20 and y < 10
    img:set("u8", o, corner and 255 or x * 2)
    img:set("u8", o + 1, corner and 0 or y * 3)
    img:set("u8", o + 2, corner and 0 or 128)
    img:set("u8", o + 3, 255)
  end
end
assert(cvx.LoadRGBA32Layer(img, W * 4, 1, W, H, 0) == H, "load")

local function size() return W, H end
local function pixel(x, y)
  local buf = cvx.buffer(W * H * 4)
  assert(cvx.GetRGBA32Layer(buf, W * 4, 1) == H, "read layer")
  local o = (y * W + x) * 4
  return buf:get("u8", o), buf:get("u8", o + 1), buf:get("u8", o + 2), buf:get("u8", o + 3)
end
local function resized(w, h)
  W, H = w, h
  cvx.NewSize(nil, W, H, 32, 0)
end
local function step(name, x, y)
  local r, g, b = pixel(x, y)
  print(string.format("%-14s %4d x %-4d  marked corner at (%d, %d): %3d %3d %3d", name, W, H, x,
                      y, r, g, b))
  assert(r == 255 and g == 0 and b == 0, name .. ": the marked corner moved")
  if out then
    local buf = cvx.buffer(W * H * 4)
    cvx.GetRGBA32Layer(buf, W * 4, 1)
    cvx.WriteToFileRGBA32(buf, W, H, out .. "/transforms-" .. name .. ".png", ".png", 0)
  end
end

step("start", 0, 0)
cvx.IPLRotateRight()          -- the top-left corner goes to the top-right
resized(H, W)
step("rotate-right", W - 1, 0)
cvx.IPLFlipHorizontal()       -- and back to the top-left
step("flip-h", 0, 0)
cvx.IPLFlipVertical()         -- now bottom-left
step("flip-v", 0, H - 1)
cvx.IPLRotateLeft()           -- a left turn takes the bottom-left to the bottom-right
resized(H, W)
step("rotate-left", W - 1, H - 1)
cvx.IPLCrop(W - 60, H - 40, W, H) -- keep the bottom-right 60 x 40
resized(60, 40)
step("crop", 59, 39)
cvx.IPLResize(180, 120, "Lanczos3")
resized(180, 120)
step("resize", 176, 116)
cvx.IPLResize(90, 60, "bilinear")  -- names are exact: nothing happens
step("unknown-name", 176, 116)
cvx.DeleteImage()
cvx.IPLExit()
print("transforms ok")
