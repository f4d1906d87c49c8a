// Every corvex export as cvx.Name, one line each.
#pragma once

#include "bindings.h"
#include "corvex/corvex.h"

#define CVX_FN(name)                                                                               \
    { #name, &cvxhost::thunk < &CVX_##name> }

namespace cvxhost {

inline const Entry kFunctions[] = {
    // Last error and display changes
    CVX_FN(SetLastError),
    CVX_FN(GetLastError),
    CVX_FN(IsDisplayChanged),
    // Picture, layers and view
    CVX_FN(CreateImage),
    CVX_FN(NewSize),
    CVX_FN(DeleteImage),
    CVX_FN(CreateLayer),
    CVX_FN(DeleteLayer),
    CVX_FN(SwapLayers),
    CVX_FN(SetLayer),
    CVX_FN(GetLayerNum),
    CVX_FN(GetLayerCount),
    CVX_FN(CreatePaintLayer),
    CVX_FN(ClearPaintLayer),
    CVX_FN(DeletePaintLayer),
    CVX_FN(SetScale),
    CVX_FN(SetOffset),
    CVX_FN(SetViewSize),
    // Undo history
    CVX_FN(SaveUndoBuffer),
    CVX_FN(Undo),
    CVX_FN(Redo),
    CVX_FN(CanUndo),
    CVX_FN(CanRedo),
    CVX_FN(ClearUndo),
    CVX_FN(SetUndoLevels),
    CVX_FN(SetUndoMB),
    CVX_FN(GetTotalUndoMemory),
    CVX_FN(GetCurrentUndoMemory),
    CVX_FN(SaveUndoBackBuffer),
    // Imaging library start-up
    CVX_FN(IPLInit),
    CVX_FN(IPLExit),
    // Image files and the transfer image
    CVX_FN(ReadFromFile),
    CVX_FN(ReadFromFileRGB24),
    CVX_FN(ReadFromFileRGBA32),
    CVX_FN(WriteToFileRGB24),
    CVX_FN(WriteToFileRGBA32),
    CVX_FN(GetDPIFromFile),
    CVX_FN(MakeThumbnail),
    CVX_FN(MakeWebPic),
    CVX_FN(GetNewRGBAWidth),
    CVX_FN(GetNewRGBAHeight),
    CVX_FN(GetNewRGBA32),
    CVX_FN(GetNewRGBA24),
    CVX_FN(GetResizedNewRGBA24),
    CVX_FN(SetInNewRGBA),
    CVX_FN(DeleteNewRGBA),
};

} // namespace cvxhost

#undef CVX_FN
