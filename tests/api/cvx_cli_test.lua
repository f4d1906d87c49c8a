-- The cvx command line: help, version, lists, one-liners and exit statuses.
local cvxPath = assert(arg[1], "usage: cvx cvx_cli_test.lua CVX")

package.path = (arg[0]:match("^(.*)/") or ".") .. "/?.lua;" .. package.path
local helpers = require("cvx_test_helpers")
local shellQuote = helpers.shellQuote

-- Output (stdout and stderr) and exit status of cvx with these arguments.
local function cvxRun(...)
  local parts = {shellQuote(cvxPath)}
  for _, a in ipairs({...}) do parts[#parts + 1] = shellQuote(a) end
  return helpers.capture(table.concat(parts, " "))
end
local function expect(wantRc, pattern, ...)
  local out, rc = cvxRun(...)
  local args = table.concat({...}, " ")
  assert(rc == wantRc, ("cvx %s: status %s, wanted %d\n%s"):format(args, tostring(rc), wantRc, out))
  assert(out:find(pattern, 1, true), ("cvx %s: output lacks %q\n%s"):format(args, pattern, out))
  return out
end

-- Help, version and usage errors.
expect(0, "usage: cvx", "--help")
expect(0, "usage: cvx", "-h")
expect(0, "cvx --list [WHAT]", "--help")
expect(0, "cvx 0.", "--version")
expect(2, "no script given")
expect(2, "unknown option --frobnicate", "--frobnicate")
expect(2, "-e needs the Lua code", "-e")
expect(2, "no export named Nonesuch", "--help", "Nonesuch")
expect(2, "--list takes blend, mix, resize, formats or errors", "--list", "colours")
expect(1, "no/such/script.lua", "no/such/script.lua")

-- Every export as a signature; one export's help with its comment and buffer rule.
local list = expect(0, "int32_t CreateLayer(int32_t layer, int32_t width, int32_t height)\n", "--list")
expect(0, "int32_t WriteToFileRGBA32(const uint8_t* src, int32_t width", "--list")
local n = select(2, list:gsub("\n", ""))
assert(n > 140, "only " .. n .. " signatures listed")
expect(0, "Gives layer 0..63 a width x height block of transparent white", "--help", "CVX_CreateLayer")
expect(0, "int32_t CreateLayer(int32_t layer", "--help", "CreateLayer")
expect(0, "buffer: a cvx.buffer; bytes needed: stride x picture height, stride >= picture width x 4",
       "--help", "GetRGBA32")

-- One-liners: arguments, exit statuses.
expect(0, "2\tb\tc", "-e", "print(select('#', ...), ...)", "b", "c")
expect(0, "-e", "-e", "print(arg[0])")
expect(1, "boom", "-e", "error('boom')")
expect(1, "stack traceback", "-e", "local function f() error('deep') end f()")
expect(3, "", "-e", "os.exit(3)")

-- The catalogues, from the library's own tables.
local blend = expect(0, "  0  Normal\n", "--list", "blend")
local count = 0
cvx.CreateImage(nil, 4, 4, 16, 0)
for number, name in blend:gmatch("%s*(%d+)  ([^\n]+)\n") do
  count = count + 1
  assert(cvx.CreatePaintLayer(50, name) == tonumber(number), name .. " is not mode " .. number)
end
assert(count == 38, count .. " blend modes listed")
local mix = expect(0, " 32  Normal\n", "--list", "mix")
expect(0, "340  grey with lightness alpha", "--list", "mix")
local resize = expect(0, "Area Average\n", "--list", "resize")
count = 0
for name in resize:gmatch("[^\n]+") do
  count = count + 1
  cvx.CreateLayer(1, 4, 4)
  cvx.IPLResize(2, 3, name)
  cvx.CreateLayer(1, 4, 4) -- the resized layer is no longer picture-sized: start over
end
assert(count == 18, count .. " resize methods listed")
expect(0, ".jpg  read, written from RGB24\n", "--list", "formats")
expect(0, ".tif  read, written from RGBA32\n", "--list", "formats")
expect(0, ".png  read, written from RGB24 and RGBA32\n", "--list", "formats")
expect(0, "IPLVlipVertical Excpt\n", "--list", "errors")
print("cvx command line ok")
