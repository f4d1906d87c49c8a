// Every corvex export as cvx.Name, one line each.
#pragma once

#include "bindings.h"
#include "corvex/corvex.h"

// Builds a constant table that pairs the bare name of an engine function with a wrapper made for
// it at compile time. CVX_FN derives both halves of a row from one word, so the text and the
// function cannot drift apart: CVX_FN(Undo) becomes { "Undo", &cvxhost::thunk<&CVX_Undo> }. The
// function's address is a template argument, so each function gets its own instantiation of thunk,
// and a name with no matching CVX_ function stops the build. The macro is dropped after the table,
// so files that include this header do not see it.
#define CVX_FN(name)                                                                               \
    { #name, &cvxhost::thunk < &CVX_##name> }

namespace cvxhost {

// To add a row, write the name without CVX_; the array takes its length from the rows, so there is
// no count to keep in step. No empty row marks the end, so code that walks the table must go by
// the array's bounds and not look for a null name. The compiler accepts the same name twice, so
// uniqueness has to be kept by hand. Being inline, the table is one object even when several
// source files include the header.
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
    // Layer options, merges and alpha
    CVX_FN(SetLayerOptions),
    CVX_FN(MergeLayer),
    CVX_FN(MergeLayerInto),
    CVX_FN(MergePaintLayer),
    CVX_FN(InvertAlpha),
    CVX_FN(InvertAlpha_RGBA32),
    CVX_FN(SetLayerAlpha),
    CVX_FN(NormalizeLayerAlpha),
    // Display rendering
    CVX_FN(Render),
    CVX_FN(SetTracingMode),
    // Brush settings and dab drawing
    CVX_FN(SetRandomSeed),
    CVX_FN(SetColor),
    CVX_FN(SetColorBanks),
    CVX_FN(SetColorAlpha),
    CVX_FN(SetBlendStrength),
    CVX_FN(SetBlendPrimaryColorStrength),
    CVX_FN(SetBlendRemix),
    CVX_FN(SetDensity),
    CVX_FN(SetAlpha),
    CVX_FN(SetColorVary),
    CVX_FN(SetPixColorVary),
    CVX_FN(SetPixLumVary),
    CVX_FN(SetAlphaLocked),
    CVX_FN(SetColorLocked),
    CVX_FN(SetBlobLocked),
    CVX_FN(SetAlphaLevel),
    CVX_FN(SetImageBrushMode),
    CVX_FN(SetSolidBrushMode),
    CVX_FN(SetRotateBrushMode),
    CVX_FN(SetMixMode),
    CVX_FN(DecDrawingLength),
    CVX_FN(TempDisableBlend),
    CVX_FN(SetMaskMakerOn),
    CVX_FN(SetEraseModeOn),
    CVX_FN(SetSize),
    CVX_FN(SetScaleSize),
    CVX_FN(SetTool),
    CVX_FN(DrawDabGrit),
    // Selection mask
    CVX_FN(EnableMask),
    CVX_FN(DisplayMask),
    CVX_FN(ClearMask),
    // Pixel transfer
    CVX_FN(LoadRGBA32Layer),
    CVX_FN(LoadRGBA32),
    CVX_FN(LoadRGBA32Into),
    CVX_FN(LoadRGBA32LayerCompressed),
    CVX_FN(LoadRGB24),
    CVX_FN(Load),
    CVX_FN(SetRGBA64Layer),
    CVX_FN(GetRGBA64Layer),
    CVX_FN(GetRGBA32Layer),
    CVX_FN(GetRGBA32),
    CVX_FN(SetLayerData),
    CVX_FN(GetLayerData),
    CVX_FN(GetRGB24),
    CVX_FN(GetRGBA32LayerCompressed),
    CVX_FN(GetRGBA32FromRGBA64),
    CVX_FN(GetRGB24FromRGBA64),
    CVX_FN(RGBA64RectToRGBA32),
    CVX_FN(RGBA64RectToRGBA24),
    CVX_FN(SetPixelRGB24),
    CVX_FN(SetAlphaFromRGBAImageColor),
    CVX_FN(Clear),
    CVX_FN(ClearMasked),
    CVX_FN(ClearRGBA64),
    CVX_FN(ClearRGBA32),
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
