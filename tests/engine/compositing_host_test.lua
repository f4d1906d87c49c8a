-- Builds layers from Lua, merges them and renders to a BGR24 buffer through the cvx host.
local function check(cond, what)
  if not cond then error("check failed: " .. what, 2) end
end

local W, H = 64, 40
cvx.CreateImage(nil, W, H, 16, 0)
cvx.SetViewSize(W, H)
for n = 1, 3 do check(cvx.CreateLayer(n, W, H) == 1, "create layer " .. n) end

-- Background white, layer 2 opaque red, layer 3 half-covering blue at 50 % Multiply.
local rgba = cvx.buffer(W * H * 4)
local function fill(r, g, b, a)
  for i = 0, W * H - 1 do
    rgba:set("u8", i * 4, r); rgba:set("u8", i * 4 + 1, g)
    rgba:set("u8", i * 4 + 2, b); rgba:set("u8", i * 4 + 3, a)
  end
end
fill(255, 255, 255, 255)
check(cvx.LoadRGBA32Layer(rgba, W * 4, 1, W, H, 0) == H, "load background")
fill(255, 0, 0, 255)
check(cvx.LoadRGBA32Layer(rgba, W * 4, 2, W, H, 0) == H, "load red")
cvx.SetLayerOptions(1, 1, 0, 100, "Normal")
cvx.SetLayerOptions(2, 1, 0, 100, "Normal")
cvx.SetLayerOptions(3, 1, 0, 50, "Multiply")
cvx.SetLayer(2)

local display = cvx.buffer(W * H * 3, 0xEE)
cvx.Render(display, W * 3, 0, 0, W, H)
-- Layer 3 is transparent white: red stays (blue, green, red byte order).
check(display:get("u8", 0) == 0 and display:get("u8", 2) == 254, "red shown")

-- Merge red into the background and render the background alone.
check(cvx.MergeLayer(2, 1) == H, "merge returns the picture height")
cvx.SetLayerOptions(2, 0, 0, 100, "Normal")
cvx.Render(display, W * 3, 0, 0, W, H)
check(display:get("u8", 2) == 254 and display:get("u8", 1) == 0, "merged red")

-- A stroke in the paint layer merged into layer 2.
check(cvx.CreatePaintLayer(100, "Normal") == 0, "paint layer")
check(cvx.MergePaintLayer(2) == 1, "paint merged")
check(cvx.MergePaintLayer(40) == 0, "empty layer refused")

-- Zoomed by 2: the view size limits the drawn area.
cvx.SetScale(2, 1)
local zoomed = cvx.buffer(W * 3 * H, 0xEE)
cvx.Render(zoomed, W * 3, 0, 0, W, H)
check(zoomed:get("u8", (W - 1) * 3) ~= 0xEE, "last view column drawn")

-- Compressed round trip.
local z = cvx.buffer(W * H * 4 + 1024)
local n = cvx.GetRGBA32LayerCompressed(z, 0, W * H * 4 + 1024, 1)
check(n > 0, "compressed")
cvx.LoadRGBA32LayerCompressed(z, 0, n, 3)
local back = cvx.buffer(W * H * 4)
check(cvx.GetRGBA32Layer(back, W * 4, 3) == H, "read back")
check(back:get("u8", 0) == 254 and back:get("u8", 3) == 255, "round trip keeps the high bytes")
cvx.DeleteImage()
print("compositing host test passed")
