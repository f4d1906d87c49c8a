-- Helpers shared by the cvx test scripts that run cvx as a child process. A script loads this
-- file from its own folder (ctest runs it from the build tree):
--   package.path = (arg[0]:match("^(.*)/") or ".") .. "/?.lua;" .. package.path
--   local helpers = require("cvx_test_helpers")
local M = {}

-- One shell word holding exactly `s`.
function M.shellQuote(s)
  return "'" .. s:gsub("'", "'\\''") .. "'"
end

-- Runs a shell command; returns what it wrote to stdout and stderr, and its exit status.
function M.capture(command)
  local p = io.popen(command .. " 2>&1; echo \"rc=$?\"")
  local out = p:read("*a")
  p:close()
  local rc = tonumber(out:match("rc=(%d+)\n$"))
  return (out:gsub("rc=%d+\n$", "")), rc
end

return M
