-- Paints a small picture, runs named effects on it through CVX_IPLImageProcess and writes a
-- PNG of each result. "Negative" and "Gaussian Blur" are checked; the others are written for
-- viewing only. PNGs go to CVX_OUT (default: the current directory). Exits with an error
-- when a check fails.
local out = os.getenv("CVX_OUT") or "."
local all = os.getenv("CVX_ALL_EFFECTS")
local W, H = 96, 64
cvx.IPLInit(0)
cvx.CreateImage(nil, W, H, 32, 0)
cvx.CreateLayer(1, W, H)
cvx.SetLayerOptions(1, 1, 0, 100, "Normal")
cvx.SetLayer(1)

-- A colour gradient, a dark disc and a white bar.
local function paint()
  local img = cvx.buffer(W * H * 4)
  for y = 0, H - 1 do
    for x = 0, W - 1 do
      local o = (y * W + x) * 4
      local r, g, b = math.floor(x * 255 / (W - 1)), math.floor(y * 255 / (H - 1)), 160
      local dx, dy = x - 30, y - 32
      if dx * dx + dy * dy < 14 * 14 then r, g, b = 30, 40, 90 end
      if x >= 60 and x < 80 and y >= 10 and y < 54 then r, g, b = 250, 250, 250 end
      img:set("u8", o, r)
      img:set("u8", o + 1, g)
      img:set("u8", o + 2, b)
      img:set("u8", o + 3, 255)
    end
  end
  assert(cvx.LoadRGBA32Layer(img, W * 4, 1, W, H, 0) == H, "load")
end

local function layer()
  local buf = cvx.buffer(W * H * 4)
  assert(cvx.GetRGBA32Layer(buf, W * 4, 1) == H, "read layer")
  return buf
end

local function write(name)
  cvx.WriteToFileRGBA32(layer(), W, H, out .. "/effects-" .. name:gsub(" ", "_") .. ".png", ".png", 0)
end

-- Runs an effect on a freshly painted layer; v holds value1 .. value6 (tenths).
local function run(name, v, flag1)
  paint()
  assert(cvx.IPLAllocSrcBuffer32() == H, "source buffer")
  assert(cvx.IPLAllocDstBuffer32() == 1, "destination buffer")
  v = v or {}
  local r = cvx.IPLImageProcess(0, name, 0, v[1] or 0, v[2] or 0, v[3] or 0, v[4] or 0,
                                v[5] or 0, v[6] or 0, 7, 3, flag1 or 0, 0, 0, 0, 0, 0,
                                255, 0, 0, nil)
  assert(r == 1, name .. " ran")
  write(name)
end

paint()
local before = layer()
run("Negative")
local after = layer()
for i = 0, W * H * 4 - 1, 4 do
  for c = 0, 2 do
    assert(after:get("u8", i + c) == 255 - before:get("u8", i + c), "negative colour")
  end
  assert(after:get("u8", i + 3) == 255, "negative alpha")
end

run("Gaussian Blur", {20})
local blurred = layer()
-- Inside the flat part of the white bar the blur changes nothing; across its edge it does.
local function at(buf, x, y) return buf:get("u8", (y * W + x) * 4) end
assert(at(blurred, 70, 32) == 250, "flat area kept")
assert(at(blurred, 60, 32) < 250 and at(blurred, 60, 32) > at(before, 59, 32), "edge softened")

-- "Charcoal" runs the shipped charcoal script (found through CORVEX_SCRIPT_DIR or the
-- installation): the picture becomes a grey drawing.
run("Charcoal", {20, 800, 0})
local charcoal = layer()
for i = 0, W * H * 4 - 1, 4 do
  assert(charcoal:get("u8", i) == charcoal:get("u8", i + 1), "charcoal is grey")
end
assert(at(charcoal, 5, 5) > at(before, 5, 5) or at(before, 5, 5) > 240, "charcoal lightens flat areas")

-- "Plasma" lays a seeded plasma in the colour (red) over the picture: the same seed twice
-- gives the same picture.
run("Plasma", {500})
local plasma = layer()
run("Plasma", {500})
local again = layer()
local differs = false
for i = 0, W * H * 4 - 1 do
  assert(plasma:get("u8", i) == again:get("u8", i), "plasma repeats its seed")
  if plasma:get("u8", i) ~= before:get("u8", i) then differs = true end
end
assert(differs, "plasma draws")

assert(cvx.IPLImageProcess(0, "blur", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nil) == 0,
       "another case is no name")

if all then
  local effects = {
    {"Brightness and Contrast", {600, 700}}, {"Brightness Histogram Equalize", {0, 1000}},
    {"Brightness Histogram Stretch", {100, 900}}, {"Brightness Histogram Stretch HSL", {100, 900}},
    {"Gamma", {800}}, {"Histogram Equalize", {0, 1000}}, {"Histogram Stretch", {0, 1000}},
    {"Colorize", {500, 700, 500}}, {"Adjust HSV", {300, 500, 500}}, {"Duotone", {2550, 1800, 900}},
    {"Grayscale"}, {"Posterize"}, {"Solarize"}, {"Threshold", {300, 800}}, {"Tint", {750}},
    {"Watercolor Tint", {500}}, {"Blur", {1000}}, {"Blur More", {200, 1000}},
    {"Motion Blur", {500, 300, 1000}}, {"Radial Blur", {200, 1000}}, {"Zoom Blur", {300, 1000}},
    {"Sharpen", {100}}, {"Sharpen More", {10, 1000}}, {"Unsharp Mask", {1000, 1000, 10, 10}},
    {"Despeckle"}, {"Dust and Scratches", {30, 900, 1000}}, {"Add Gaussian Noise", {30}},
    {"Add Negative Exponential Noise", {30}}, {"Add Rayleigh Noise", {30}},
    {"Add Uniform Noise", {30}}, {"Color Noise", {200}}, {"Hugo Noise", {500, 500, 500}},
    {"Perlin Noise", {500}}, {"Edge2", {300, 500, 500}}, {"Arithmetic Mean", {100}},
    {"Geometric Mean", {100}}, {"Harmonic Mean", {100}}, {"Maximum2", {100}}, {"Minimum2", {100}},
    {"Midpoint", {100}}, {"Median", {100}}, {"Deinterlace"}, {"Edge", {400}}, {"Maximum", {80}},
    {"Minimum", {80}}, {"Oil Paint", {500, 300}}, {"Stipple", {800}}, {"Halftone", {120}},
    {"Mosaic", {160}}, {"Bevel", {80, 600, 600}}, {"Crackle", {120}}, {"Drop Shadow", {50, 30, 125}},
    {"Emboss", {375, 250, 800}}, {"Fingerprint", {80, 50}}, {"Gausy", {500, 500, 300}},
    {"Scribble", {80}}, {"Bump", {600, 200, 500}}, {"Emboss2", {500, 375, 250, 0}},
    {"Elliptical", {750, 750}}, {"Lens", {400}}, {"Marble", {750, 300, 300}}, {"Offset", {750, 750}},
    {"Perspective", {600, 800, 1000, 1000}}, {"Warp", {800, 1000, 700, 900}},
    {"Pinch", {400, 60, 500, 500}}, {"Ripple", {600, 30, 80, 500, 500}},
    {"Spin", {500, 750, 500, 500}}, {"Spin Wave", {600, 750, 150, 500, 500}},
    {"Wave", {200, 200}}, {"Wow", {400}}, {"Zig Zag", {200, 200}}, {"Twirl", {650, 1000, 500}},
    {"Sine Distortion", {200, 200, 60, 60, 0, 0}}, {"Kaleidoscope", {100, 0, 180}},
    {"Scratch", {400, 100, 300}}, {"Waves", {150, 200, 300}}, {"Divider", {30, 20}},
    {"Carpet", {60, 60}}, {"Glass", {200, 200}}, {"Voxel", {40}}, {"Zoom", {200, 500, 500}},
    {"Rotate", {562, 99}}, {"Horizontal Flip"}, {"Vertical Flip"}, {"Tilt", {700, 500}},
    {"Seamless", {50}}, {"Frosted Glass", {60}},
    {"Lines", {30, 300, 50, 250, 100, 0}}, {"Points", {30, 100, 0}},
    {"Circles", {30, 30, 50, 20, 0}}, {"Rectangles", {30, 30, 20, 50, 20, 0}},
    {"Splines", {30, 100, 400, 50, 30, 0}}, {"Worms", {30, 300, 300, 20, 0}},
    {"Fibers", {200, 200, 10, 500, 200, 0}}, {"Trees", {20, 300, 40, 600, 20, 0}},
    {"Generate Noise", {300, 20, 0}}, {"Blobs", {50, 20}}, {"Sine Plasma", {100, 200, 0, 0}},
    {"Fractal Plasma"}, {"Generate Perlin Noise", {30, 500}}, {"Pattern", {80, 200, 0, 1000, 0}},
  }
  for _, e in ipairs(effects) do run(e[1], e[2]) end
end
print("effects: ok")
