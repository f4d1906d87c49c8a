-- Every binding `cvx --list` shows, with an extra argument, each argument missing, each
-- argument of the wrong type, integers out of range or with a fraction, and nil for each
-- buffer: each is a Lua error with its exact text, raised before the library is called.
local cvxPath = assert(arg[1], "usage: cvx cvx_every_binding_test.lua CVX RULES")
local rules = assert(arg[2], "usage: cvx cvx_every_binding_test.lua CVX RULES")

-- Pointer parameters whose value is never read (rules `nil` and `handle`): nil passes.
-- Buffers the library also accepts as NULL (rule `nullable ...`): nil passes too.
local handles, nullable = {}, {}
for line in io.lines(rules) do
  local key = line:match("^([%w_]+%.[%w_]+)%s+nil%s*|") or line:match("^([%w_]+%.[%w_]+)%s+handle%s*|")
  if key then handles[key] = true end
  key = line:match("^([%w_]+%.[%w_]+)%s+nullable ")
  if key then nullable[key] = true end
end

package.path = (arg[0]:match("^(.*)/") or ".") .. "/?.lua;" .. package.path
local helpers = require("cvx_test_helpers")

local p = io.popen(helpers.shellQuote(cvxPath) .. " --list")
local listing = p:read("*a")
p:close()

local ranges = {int32_t = "[-2147483648, 2147483647]", uint32_t = "[0, 4294967295]"}
local function expected(name, ctype, pname)
  if ranges[ctype] then return "an integer in " .. ranges[ctype] end
  if ctype == "float" then return "a finite number within the float range" end
  if ctype == "const char*" then return "a string or nil" end
  if handles[name .. "." .. pname] then return nil end
  local orNil = nullable[name .. "." .. pname]
  if ctype:find("^const ") then return orNil and "a cvx.buffer, a string or nil" or "a cvx.buffer or a string" end
  return orNil and "a cvx.buffer or nil" or "a cvx.buffer"
end
local function valid(name, ctype, pname)
  if ranges[ctype] or ctype == "float" then return 0 end
  if ctype == "const char*" or handles[name .. "." .. pname] then return nil end
  return cvx.buffer(0)
end

local function fails(text, f, n, args)
  local ok, msg = pcall(f, unpack(args, 1, n))
  assert(not ok, "no error, wanted: " .. text)
  assert(msg == text, ("got %q\nwanted %q"):format(msg, text))
end

local exports, cases = 0, 0
for result, name, list in listing:gmatch("([^\n]-) ([%w_]+)%(([^)]*)%)\n") do
  exports = exports + 1
  local f = assert(cvx[name], name .. " is not bound")
  local params = {}
  if list ~= "void" then
    for decl in list:gmatch("[^,]+") do
      local ctype, pname = decl:match("^%s*(.-)%s*([%w_]+)$")
      params[#params + 1] = {ctype, pname}
    end
  end
  local n = #params
  local args = {}
  for i, prm in ipairs(params) do args[i] = valid(name, prm[1], prm[2]) end

  local extra = {unpack(args, 1, n)}
  extra[n + 1] = 0
  fails(("%s: takes %d argument%s, got %d"):format(name, n, n == 1 and "" or "s", n + 1), f, n + 1, extra)
  cases = cases + 1
  for i, prm in ipairs(params) do
    local ctype, pname = prm[1], prm[2]
    fails(("%s: missing argument %d (%s)"):format(name, i, pname), f, i - 1, args)
    local want = expected(name, ctype, pname)
    local bad = {unpack(args, 1, n)}
    bad[i] = {}
    if want then
      fails(("%s: argument %d (%s) must be %s, got table"):format(name, i, pname, want), f, n, bad)
    else
      -- A handle: an integer id or nil only.
      local ok, msg = pcall(f, unpack(bad, 1, n))
      assert(not ok and msg:find(name .. ": argument " .. i .. " (" .. pname .. ") must be", 1, true), msg)
    end
    cases = cases + 2
    if ranges[ctype] then
      bad[i] = 2 ^ 53
      fails(("%s: argument %d (%s) must be %s, got 9007199254740992"):format(name, i, pname, want), f, n, bad)
      bad[i] = 0.5
      fails(("%s: argument %d (%s) must be %s, got 0.5"):format(name, i, pname, want), f, n, bad)
      bad[i] = "7"
      fails(("%s: argument %d (%s) must be %s, got string"):format(name, i, pname, want), f, n, bad)
      cases = cases + 3
    elseif want and want:find("cvx.buffer", 1, true) and not nullable[name .. "." .. pname] then
      bad[i] = nil
      fails(("%s: argument %d (%s) must be %s, got nil"):format(name, i, pname, want), f, n, bad)
      cases = cases + 1
    end
  end
end
assert(exports > 150, "only " .. exports .. " signatures read")
print(exports .. " bindings, " .. cases .. " bad calls ok")
