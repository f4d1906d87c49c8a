-- Replays a recorded pen stroke through the tablet interface, prints each packet's position
-- and pressure, the memory figures and the colours, and runs the Lua filter.
--   CORVEX_TABLET_REPLAY=examples/stroke.rec build/tools/cvx/cvx examples/tablet.lua
if cvx.InitTablet(nil) ~= 1 then
  error("no tablet: set CORVEX_TABLET_REPLAY to a recording such as examples/stroke.rec")
end
print(string.format("reset dropped %d queued packets", cvx.ResetTabletPressure()))
local stroke = {}
while true do
  local n = cvx.ReadTabletPackets()
  if n == 0 then break end
  for i = 0, n - 1 do
    local p = cvx.ReadTabletPressure(i)
    stroke[#stroke + 1] = p
    print(string.format("packet %d: x %4d  y %4d  pressure %3d  raw %3d  status %2d%s", i,
                        cvx.ReadTabletX(i), cvx.ReadTabletY(i), p, cvx.ReadRawTabletPressure(i),
                        cvx.PacketStatus(i), cvx.IsPacketInvert(i) == 1 and "  eraser" or ""))
  end
end
print("stroke pressures: " .. table.concat(stroke, " "))
-- Past the recording the pressure ramps up as it does for a mouse.
local ramp = {}
for _ = 1, 4 do ramp[#ramp + 1] = cvx.ReadTabletPressure(0) end
print("mouse ramp: " .. table.concat(ramp, " "))
assert(cvx.CloseTablet() == 1 and cvx.CloseTablet() == 0)

print(string.format("physical memory %d MiB total, %d MiB available", cvx.GetTotalPhyMemory(),
                    cvx.GetAvailPhyMemory()))
print(string.format("swap %d MiB total, %d MiB available", cvx.GetTotalPgMemory(),
                    cvx.GetAvailPgMemory()))
print(string.format("address space %d MiB total, %d MiB available", cvx.GetTotalVirMemory(),
                    cvx.GetAvailVirMemory()))
print(string.format("window colours: background %06X, text %06X",
                    cvx.GetWindowBackgroundColor(), cvx.GetWindowTextColor()))
print("data directory: " .. cvx.GetDirInfo())

cvx.SetLastError("")
cvx.LuaFilter(0)
assert(cvx.GetLastError() == "", cvx.GetLastError())
print("Lua filter ran")
