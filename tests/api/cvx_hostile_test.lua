-- Hostile scripts against the cvx host: each case runs in a cvx process of its own and must
-- end with exit status 1 and its expected message, never with a signal (under the sanitizer
-- builds a memory error or undefined behaviour aborts the process, which fails the case).
local cvxPath = assert(arg[1], "usage: cvx cvx_hostile_test.lua CVX")

-- A 100 x 80 picture with a current picture-sized layer.
local setup = "cvx.CreateImage(nil, 100, 80, 16, 0) cvx.CreateLayer(1, 100, 80) cvx.SetLayer(1) "

local cases = {
  -- buffers smaller than the library would touch
  {"cvx.GetRGBA32(cvx.buffer(16), 400)",
   "GetRGBA32: argument 1 (buffer) needs 32000 bytes (stride x picture height"},
  {"cvx.WriteToFileRGBA32(cvx.buffer(16), 100, 80, 'x.png', '.png', 72)",
   "WriteToFileRGBA32: argument 1 (src) needs 32000 bytes (width x height x 4), got 16"},
  {"cvx.GetRGBA32(cvx.buffer(32000), 100)",
   "GetRGBA32: argument 2 (stride) must be at least 400 for argument 1 (buffer"},
  {"cvx.GetRGBA32(cvx.buffer(32000), -400)", "argument 2 (stride) must be at least 400"},
  {"cvx.SetScale(4, 1) cvx.SetViewSize(400, 320) cvx.Render(cvx.buffer(24000), 300, 0, 0, 100, 80)",
   "Render: argument 2 (stride) must be at least 1200"},
  {"cvx.LoadRGBA32LayerCompressed('abc', 0, 100, 1)",
   "LoadRGBA32LayerCompressed: argument 1 (data) needs 100 bytes (length bytes), got 3"},
  {"cvx.GetNewRGBA32(cvx.buffer(0))", nil}, -- no transfer image: 0 bytes needed, exits 0
  {"assert(cvx.GetCatalogueEntry(0, 2, nil) == 'Screen')", nil}, -- NULL accepted there
  {"cvx.GetCatalogueEntry(0, 2, cvx.buffer(3))", "GetCatalogueEntry: argument 3 (number) needs 4 bytes"},
  -- pointers of the wrong kind
  {"cvx.GetRGBA32(nil, 400)", "GetRGBA32: argument 1 (buffer) must be a cvx.buffer, got nil"},
  {"cvx.GetRGBA32(string.rep('x', 32000), 400)", "must be a cvx.buffer, got string"},
  {"cvx.SetLayerData({}, 1)", "SetLayerData: argument 1 (buffer) must be a cvx.buffer or a string, got table"},
  {"cvx.CreateImage({}, 1, 1, 1, 0)", "CreateImage: argument 1 (owner) must be nil"},
  {"cvx.InitTablet('window')", "InitTablet: argument 1 (window) must be an integer in [0, 4294967295], got string"},
  {"cvx.InitTablet(-1)", "InitTablet: argument 1 (window) must be an integer in [0, 4294967295], got -1"},
  {"cvx.ReadFromFile(12)", "ReadFromFile: argument 1 (path) must be a string or nil, got 12"},
  -- scalars
  {"cvx.SetColor(1, 2, 'x')",
   "SetColor: argument 3 (b) must be an integer in [-2147483648, 2147483647], got string"},
  {"cvx.SetColor(1, 2)", "SetColor: missing argument 3 (b)"},
  {"cvx.SetColor(1, 2, 3, 4)", "SetColor: takes 3 arguments, got 4"},
  {"cvx.CreateLayer(2^31, 1, 1)", "CreateLayer: argument 1 (layer) must be an integer in [-2147483648, 2147483647], got 2147483648"},
  {"cvx.CreateLayer(1, 1, 1.5)", "CreateLayer: argument 3 (height) must be an integer in [-2147483648, 2147483647], got 1.5"},
  {"cvx.CreateLayer(1, -1e19, 1)", "got -1e+19"},
  {"cvx.SetRandomSeed(-1)", "SetRandomSeed: argument 1 (seed) must be an integer in [0, 4294967295], got -1"},
  {"cvx.SetRandomSeed(0/0)", "must be an integer in [0, 4294967295], got "},
  {"cvx.SetTool(1/0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nil, nil, 0)",
   "SetTool: argument 1 (opacity) must be a finite number within the float range, got inf"},
  {"cvx.SetTool(1e300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nil, nil, 0)", "got 1.0000000000000001e+300"},
  -- buffer methods and the buffer constructor
  {"cvx.buffer(4):fill(0/0)", "buffer fill: byte must be an integer in [0, 255], got "},
  {"cvx.buffer(4):fill(256)", "buffer fill: byte must be an integer in [0, 255], got 256"},
  {"cvx.buffer(4):set('u8', 0, 1e300)", "buffer set: u8 must be an integer in [0, 255], got 1e+300"},
  {"cvx.buffer(4):set('u16', 0, -1)", "buffer set: u16 must be an integer in [0, 65535], got -1"},
  {"cvx.buffer(4):set('i32', 0, -1e19)", "buffer set: i32 must be an integer in [-2147483648, 2147483647], got -1e+19"},
  {"cvx.buffer(4):set('u32', 0, 1/0)", "buffer set: u32 must be an integer in [0, 4294967295], got inf"},
  {"cvx.buffer(4, 1/0)", "cvx.buffer: fill byte must be an integer in [0, 255], got inf"},
  {"cvx.buffer(4, -1)", "cvx.buffer: fill byte must be an integer in [0, 255], got -1"},
  {"cvx.buffer(-1)", "cvx.buffer: size must be an integer in [0, 10000000000], got -1"},
  {"cvx.buffer(4):get('u32', 1)", "buffer get: offset 1 length 4 outside a buffer of 4 bytes"},
  -- forged buffers and loaders
  {"debug.setmetatable(io.stdout, getmetatable(cvx.buffer(1)))", "attempt to index global 'debug' (a nil value)"},
  {"local b = cvx.buffer(1) debug.setmetatable(io.stdout, debug.getmetatable(b)) io.stdout:get('u8', 100000)",
   "buffer get: argument 1 must be a cvx.buffer, got userdata", "--debug"},
  {"local b = cvx.buffer(1) debug.setmetatable(io.stdout, debug.getmetatable(b)) cvx.GetRGBA32(io.stdout, 400)",
   "GetRGBA32: argument 1 (buffer) must be a cvx.buffer, got userdata", "--debug"},
  {"assert(getmetatable(cvx.buffer(1)) == 'cvx.buffer') error('hidden')", "hidden"},
  {"assert(loadstring('\\27Lua\\81\\0'))", "binary chunks are not accepted"},
  {"string.dump(print)", "attempt to call field 'dump' (a nil value)"},
  {"package.loadlib('libc.so.6', 'abort')()", "attempt to call field 'loadlib' (a nil value)"},
  -- what was printed before an error stays printed
  {"print('printed before') io.write('written before ') cvx.SetColor()", "printed before\nwritten before cvx: SetColor: missing argument 1 (r)"},
}

package.path = (arg[0]:match("^(.*)/") or ".") .. "/?.lua;" .. package.path
local helpers = require("cvx_test_helpers")
local shellQuote = helpers.shellQuote

local failed = 0
for i, case in ipairs(cases) do
  local code, expected, flag = case[1], case[2], case[3]
  local dir = os.tmpname()
  os.remove(dir)
  local out, rc = helpers.capture("mkdir " .. dir .. " && cd " .. dir .. " && " ..
                                  shellQuote(cvxPath) .. " " .. (flag or "") .. " -e " ..
                                  shellQuote(setup .. code))
  os.execute("rm -rf " .. dir)
  local want = expected and 1 or 0
  local sanitizer = out:find("Sanitizer", 1, true) or out:find("runtime error", 1, true)
  if rc ~= want or sanitizer or (expected and not out:find(expected, 1, true)) then
    failed = failed + 1
    io.stderr:write(("case %d: %s\n  wanted status %d and %q\n  got %s\n"):format(
      i, code, want, tostring(expected), out))
  end
end
assert(failed == 0, failed .. " hostile case(s) failed")
print(#cases .. " hostile cases ok")
