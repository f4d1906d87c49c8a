-- The buffer size rule of every pointer parameter: a buffer one byte short is a Lua error
-- naming the bytes needed (and nothing is written), a buffer of exactly that size works.
local dir = assert(arg[1], "usage: cvx cvx_sizes_test.lua DIR HEADER")
local header = assert(arg[2], "usage: cvx cvx_sizes_test.lua DIR HEADER")

local W, H = 7, 5 -- picture
cvx.CreateImage(nil, W, H, 16, 0)
cvx.CreateLayer(1, W, H)
cvx.CreateLayer(2, W, H)
cvx.SetLayer(1)
cvx.SetScale(1, 1)
cvx.SetViewSize(W, H)
cvx.IPLAllocSrcBuffer32()
-- A 3 x 2 transfer image and files to read.
local png, bmp = dir .. "/t.png", dir .. "/t.bmp"
assert(cvx.WriteToFileRGBA32(cvx.buffer(24, 200), 3, 2, png, ".png", 72) == 1)
assert(cvx.WriteToFileRGB24(cvx.buffer(18, 100), 3, 2, bmp, ".bmp", 72) == 1)
assert(cvx.ReadFromFile(png) == 1)

local big = cvx.buffer(4096)
-- {export, parameter, bytes needed, arguments (B stands for the buffer under test), setup}
local B = {}
local cases = {
  {"MergeLayerInto", "block", W * H * 8, {2, B}},
  {"InvertAlpha_RGBA32", "block", W * H * 4, {B}},
  {"DoCopyBlendBuffer", "source", W * H * 8, {3, 2, B, 0, 1}},
  {"GetColorAt", "pixels", W * H * 8, {1, 1, B}},
  {"Render", "buffer", 21 * H, {B, 21, 0, 0, W, H}},
  {"Render", "buffer", 42 * 10, {B, 42, 0, 0, W, H}, function() cvx.SetScale(2, 1) cvx.SetViewSize(14, 10) end},
  {"Render", "buffer", 12 * 2, {B, 12, 0, 0, W, H}, function() cvx.SetScale(1, 2) cvx.SetViewSize(4, 2) end},
  {"SaveMask", "dst", 21 * H, {B, 21}},
  {"LoadMask", "src", 12 * 3, {B, 12, 4, 3}},
  {"CreateMaskFromDiff_RGBA32", "a", W * H * 4, {B, big, 1}},
  {"CreateMaskFromDiff_RGBA32", "b", W * H * 4, {big, B, 1}},
  {"CreateMaskFromRGBAImageColor", "image", W * H * 4, {B, 1, 2, 3, 0}},
  {"CreateMaskFromRGBAImageColorRange", "image", W * H * 4, {B, 1, 2, 3, 10, 0}},
  {"CreateMaskFromRGBAImageLuminanceRange", "image", W * H * 4, {B, 1, 2, 3, 10, 0}},
  {"CreateMaskFromRGBAImageHueRange", "image", W * H * 4, {B, 1, 2, 3, 10, 0}},
  {"ApplyMaskToAlpha_RGBA32", "image", W * H * 4, {B}},
  {"RGBAlphaToRGB", "dst", 4 * 3 * 3, {B, 4, 3, big}},
  {"RGBAlphaToRGB", "src", 4 * 3 * 4, {big, 4, 3, B}},
  {"RGBToRGBAlpha", "dst", 4 * 3 * 4, {B, 4, 3, big}},
  {"RGBToRGBAlpha", "src", 4 * 3 * 3, {big, 4, 3, B}},
  {"LoadRGBA32Layer", "buffer", 16 * 3, {B, 16, 1, 4, 3, 0}},
  {"LoadRGBA32", "buffer", 28 * H, {B, 28, 0}},
  {"LoadRGBA32", "buffer", 12 * 2, {B, 12, 0}, function() cvx.CreateLayer(3, 3, 2) cvx.SetLayer(3) end},
  {"LoadRGBA32Into", "buffer", 16 * 3, {B, 16, 1, 4, 3}},
  {"LoadRGBA32LayerCompressed", "data", 10, {B, 0, 10, 1}},
  {"LoadRGB24", "buffer", 21 * H, {B, 21}},
  {"Load", "buffer", 12 * 3, {B, 12, 4, 3}},
  {"SetRGBA64Layer", "buffer", 56 * H, {B, 56, 1}},
  {"GetRGBA64Layer", "buffer", 56 * H, {B, 56, 1}},
  {"GetRGBA32Layer", "buffer", 30 * H, {B, 30, 1}},
  {"GetRGBA32", "buffer", 28 * H, {B, 28}},
  {"SetLayerData", "buffer", W * H * 8, {B, 1}},
  {"GetLayerData", "buffer", W * H * 8, {B, 1}},
  {"GetRGB24", "buffer", 21 * H, {B, 21}},
  {"GetRGBA32LayerCompressed", "data", 50, {B, 0, 50, 1}},
  {"GetRGBA32FromRGBA64", "dst", 28 * H, {B, 28, big, 56}},
  {"GetRGBA32FromRGBA64", "src", 56 * H, {big, 28, B, 56}},
  {"GetRGB24FromRGBA64", "dst", 21 * H, {B, 21, big, 56}},
  {"GetRGB24FromRGBA64", "src", 56 * H, {big, 21, B, 56}},
  {"RGBA64RectToRGBA32", "src", (1 + 2) * 4 * 8, {B, 1, 1, 2, 2, 4, 0, big}},
  {"RGBA64RectToRGBA32", "dst", 2 * 2 * 4, {big, 1, 1, 2, 2, 4, 0, B}},
  {"RGBA64RectToRGBA24", "src", (1 + 2) * 4 * 8, {B, 1, 1, 2, 2, 4, 0, big}},
  {"RGBA64RectToRGBA24", "dst", 2 * 2 * 3, {big, 1, 1, 2, 2, 4, 0, B}},
  {"SetPixelRGB24", "buffer", 21 * H, {B, 21, 1, 1, 0, 0, 0}},
  {"SetAlphaFromRGBAImageColor", "buffer", W * H * 4, {B, 1, 2, 3}},
  {"ClearRGBA64", "buffer", 56 * H, {B, 56, 1, 2, 3, 4}},
  {"ClearRGBA32", "buffer", 28 * H, {B, 28, 1, 2, 3, 4}},
  {"IPLSetSrcBuffer32", "image", W * H * 4, {B}},
  {"ReadFromFileRGB24", "dst", 3 * 2 * 3, {B, 3, 2, bmp}},
  {"ReadFromFileRGBA32", "dst", 3 * 2 * 4, {B, 3, 2, png}},
  {"WriteToFileRGB24", "src", 3 * 2 * 3, {B, 3, 2, dir .. "/w.bmp", ".bmp", 72}},
  {"WriteToFileRGBA32", "src", 3 * 2 * 4, {B, 3, 2, dir .. "/w.png", ".png", 72}},
  {"GetNewRGBA32", "dst", 3 * 2 * 4, {B}},
  {"RGBA32ToClipboard", "rgba", 3 * 2 * 4, {B, 3, 2}},
  {"GetNewRGBA24", "dst", 3 * 2 * 3, {B}},
  {"GetResizedNewRGBA24", "dst", 2 * 2 * 3, {B, 2, 2}},
  {"GetCatalogueEntry", "number", 4, {0, 0, B}},
}

local function run(case, buffer)
  local args = {}
  for i, a in ipairs(case[4]) do args[i] = a == B and buffer or a end
  return pcall(cvx[case[1]], unpack(args, 1, #case[4]))
end

local covered = {}
for _, case in ipairs(cases) do
  local name, param, need, setup = case[1], case[2], case[3], case[5]
  covered[name .. "." .. param] = true
  cvx.SetScale(1, 1)
  cvx.SetViewSize(W, H)
  cvx.SetLayer(1)
  if setup then setup() end
  local short = cvx.buffer(need - 1, 171)
  local ok, msg = run(case, short)
  assert(not ok, name .. "." .. param .. ": a buffer of " .. (need - 1) .. " bytes was accepted")
  local text = ("needs %d bytes"):format(need)
  assert(msg:find(name .. ": argument", 1, true) and msg:find("(" .. param .. ")", 1, true) and
         msg:find(text, 1, true), name .. ": '" .. msg .. "' lacks '" .. text .. "'")
  assert(short:string(0) == string.rep("\171", need - 1), name .. ": the short buffer was written")
  ok, msg = run(case, cvx.buffer(need))
  assert(ok, name .. "." .. param .. ": the exact buffer failed: " .. tostring(msg))
end
-- A string stands for a read-only buffer: exactly long enough works, one byte short fails.
assert(cvx.WriteToFileRGB24(string.rep("\1", 18), 3, 2, dir .. "/s.bmp", ".bmp", 72) == 1)
assert(not pcall(cvx.WriteToFileRGB24, string.rep("\1", 17), 3, 2, dir .. "/s.bmp", ".bmp", 72))

-- Every pointer parameter of the header is in the table above, but for the handles whose
-- value the library never reads (rules `nil` and `handle`).
local rules = assert(arg[3], "usage: cvx cvx_sizes_test.lua DIR HEADER RULES")
for line in io.lines(rules) do
  local key = line:match("^([%w_]+%.[%w_]+)%s+nil%s*|") or line:match("^([%w_]+%.[%w_]+)%s+handle%s*|")
  if key then covered[key] = true end
end
local text = assert(io.open(header)):read("*a"):gsub("%s+", " ")
local missing = {}
for name, params in text:gmatch("CVX_CALL CVX_([%w_]+)%(([^)]*)%)") do
  for decl in params:gmatch("[^,]+") do
    local ctype, pname = decl:match("^%s*(.-)%s*([%w_]+)%s*$")
    if ctype:find("*", 1, true) and ctype ~= "const char*" then
      if not covered[name .. "." .. pname] then missing[#missing + 1] = name .. "." .. pname end
    end
  end
end
assert(#missing == 0, "no size case for " .. table.concat(missing, ", "))
print(#cases .. " size cases ok")
