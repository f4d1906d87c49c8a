-- Paints a stroke, saves it in the undo history, undoes and redoes it, and prints the pixel
-- under the stroke each time. Exits with an error if a pixel does not come back.
local W, H = 64, 48
cvx.SetUndoLevels(50)
cvx.SetUndoMB(16)
cvx.CreateImage(nil, W, H, 32, 0)
cvx.CreateLayer(1, W, H)
cvx.SetLayer(1)
cvx.Clear(255, 255, 255, 255)
cvx.SaveUndoBuffer()

cvx.SetSize(9)
cvx.SetAlpha(100)
cvx.SetTool(1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nil, nil, 0)
cvx.SetColor(200, 30, 60)
for x = 10, 50, 2 do cvx.DrawDabGrit(x, 24) end
cvx.SaveUndoBuffer()

local rgba = cvx.buffer(W * H * 4)
local function pixel(x, y)
  cvx.GetRGBA32(rgba, W * 4)
  local o = (y * W + x) * 4
  return rgba:get("u8", o), rgba:get("u8", o + 1), rgba:get("u8", o + 2), rgba:get("u8", o + 3)
end
local function show(what)
  local r, g, b, a = pixel(30, 24)
  print(string.format("%-8s pixel (30, 24) = %3d %3d %3d %3d   history %d MB of %d MB", what,
                      r, g, b, a, cvx.GetCurrentUndoMemory(), cvx.GetTotalUndoMemory()))
  return r, g, b
end

local pr, pg, pb = show("painted")
assert(cvx.Undo() == 1, "undo")
local ur, ug, ub = show("undone")
assert(ur == 255 and ug == 255 and ub == 255, "undo restores white")
assert(cvx.CanRedo() == 1, "redo possible")
assert(cvx.Redo() == 1, "redo")
local rr, rg, rb = show("redone")
assert(rr == pr and rg == pg and rb == pb, "redo restores the stroke")
assert(cvx.Redo() == 0, "nothing more to redo")
cvx.DeleteImage()
