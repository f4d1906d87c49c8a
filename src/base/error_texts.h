// Every fixed error text the engine stores, character for character (odd spellings are
// what hosts match against and stay as they are).
#pragma once

namespace cvx::err {

// setLastError copies a text into its own buffer, so hosts must compare characters and not
// pointers with these constants. All of them are far shorter than its 511-character limit and are
// never cut. kAll is written out by hand, so a new constant needs an entry there too.
inline constexpr const char* SetTool = "SetTool Excpt";
inline constexpr const char* BlurPaintLayerAlpha = "BlurPaintLayerAlpha Excpt";
// CVX_CreateLayer hands this to guarded together with its work; deleting has a text of its own, so
// the two can be told apart.
inline constexpr const char* CreateLayer = "CreateLayer Excpt";
inline constexpr const char* DeleteLayer = "DeleteLayer Excpt";
inline constexpr const char* CreateTexture = "CreateTexture Excpt";
inline constexpr const char* LoadRGBA32LayerCompressed = "LoadRGBA32LayerCompressed Excpt";
// The text lacks Compressed, unlike the constant and its loading counterpart above, so a search
// for the constant's name does not find the stored form.
inline constexpr const char* GetRGBA32LayerCompressed = "GetRGBA32Layer Excpt";
inline constexpr const char* SaveUndoBuffer = "SaveUndoBuf Excpt";
inline constexpr const char* ClearUndo = "ClearUndo Excpt";
inline constexpr const char* SizeImageBrush = "SizeImageBrush Excpt";
inline constexpr const char* FillImageBrush = "FillImageBrush Excpt";
inline constexpr const char* ColorImageBrush = "ColorImageBrush Excpt";
inline constexpr const char* CopyToImageBrush = "CopyToImageBrush Excpt";
inline constexpr const char* LoadImageBrush = "LoadImageBrush Excpt";
inline constexpr const char* SaveImageBrush = "SaveImageBrush Excpt";
// Eight texts cover each pairing of allocate or free, source or destination, and 32 or 24, so one
// text pins down both the step and the buffer.
inline constexpr const char* IPLAllocSrcBuffer32 = "IPLAllocSrcBuffer32 Excpt";
inline constexpr const char* IPLFreeSrcBuffer32 = "IPLFreeSrcBuffer32 Excpt";
inline constexpr const char* IPLAllocDstBuffer32 = "IPLAllocDstBuffer32 Excpt";
inline constexpr const char* IPLFreeDstBuffer32 = "IPLFreeDstBuffer32 Excpt";
inline constexpr const char* IPLAllocSrcBuffer24 = "IPLAllocSrcBuffer24 Excpt";
inline constexpr const char* IPLFreeSrcBuffer24 = "IPLFreeSrcBuffer24 Excpt";
inline constexpr const char* IPLAllocDstBuffer24 = "IPLAllocDstBuffer24 Excpt";
inline constexpr const char* IPLFreeDstBuffer24 = "IPLFreeDstBuffer24 Excpt";
inline constexpr const char* IPLResize = "IPLResize Excpt";
inline constexpr const char* IPLCrop = "IPLCrop Excpt";
inline constexpr const char* IPLRotateLeft = "IPLRotateLeft Excpt";
inline constexpr const char* IPLRotateRight = "IPLRotateRight Excpt";
inline constexpr const char* IPLFlipHorizontal = "IPLFlipHorizontal Excpt";
// Vlip is part of the stored text. Deriving it from the constant's name would give IPLFlipVertical
// Excpt, which fails an exact comparison with this one.
inline constexpr const char* IPLFlipVertical = "IPLVlipVertical Excpt";
inline constexpr const char* IPLText = "IPLText Excpt";
inline constexpr const char* IPLMaskEllipse = "IPLMaskEllipse Excpt";
inline constexpr const char* IPLMaskRectangle = "IPLMaskRectangle Excpt";
// This covers two calls: CVX_IPLMaskWand looks up the clicked colour inside the same guard, so the
// text does not show which of them failed.
inline constexpr const char* IPLMaskWand = "IPLMaskWand Excpt";
inline constexpr const char* IPLImageProcess = "IPLImageProc Excpt";
inline constexpr const char* DeleteNewRGBA = "DeleteNewRGBA Excpt";
inline constexpr const char* ScreenCapture = "ScreenCapture Excpt";
inline constexpr const char* ScreenCaptureInto = "ScreenCaptureInto Excpt";
// The three clipboard texts write ClipBoard with a capital B while the constants write Clipboard,
// so a case-sensitive match must use the stored spelling.
inline constexpr const char* ToClipboardRect = "ToClipBoardRect Excpt";
inline constexpr const char* FromClipboard = "FromClipBoard Excpt";
inline constexpr const char* FromClipboardInto = "FromClipBoardInto Excpt";
inline constexpr const char* TwainAcquire = "TwainAcquire Excpt";
inline constexpr const char* ReadFromFile = "ReadFromFile Excpt";
inline constexpr const char* WriteToFileRGB24 = "WriteToFileRGB24 Excpt";
// The stored text is plural although the constant is singular.
inline constexpr const char* MakeThumbnail = "MakeThumbnails Excpt";
inline constexpr const char* MakeWebPic = "MakeWebPic Excpt";
// The text says RGB24 where the constant says RGBA24.
inline constexpr const char* GetResizedNewRGBA24 = "GetResizedNewRGB24 Excpt";
inline constexpr const char* CreateImage = "CreateImage Excpt";
inline constexpr const char* DeleteImage = "DeleteImage Excpt";
inline constexpr const char* NewSize = "NewSize Excpt";

// Internal operations with guards of their own.
inline constexpr const char* MakeRandArrayByte = "MakeRandArrayByte Excpt";
// Btye is stored as it stands, while MakeRandArrayByte just above spells Byte, so a host cannot
// match both with one suffix.
inline constexpr const char* DeleteRandArrayByte = "DeleteRandArrayBtye Excpt";
inline constexpr const char* CreateNewRGBA = "CreateNewRGBA Excpt";

// Stored without a fault when no pixel copy for a new history entry fits.
inline constexpr const char* SaveUndoNoRGBA = "SaveUndo no rgba";

// Every text above in order, for hosts that list them (a test checks that none is missing).
inline constexpr const char* kAll[] = {
    SetTool,
    BlurPaintLayerAlpha,
    CreateLayer,
    DeleteLayer,
    CreateTexture,
    LoadRGBA32LayerCompressed,
    GetRGBA32LayerCompressed,
    SaveUndoBuffer,
    ClearUndo,
    SizeImageBrush,
    FillImageBrush,
    ColorImageBrush,
    CopyToImageBrush,
    LoadImageBrush,
    SaveImageBrush,
    IPLAllocSrcBuffer32,
    IPLFreeSrcBuffer32,
    IPLAllocDstBuffer32,
    IPLFreeDstBuffer32,
    IPLAllocSrcBuffer24,
    IPLFreeSrcBuffer24,
    IPLAllocDstBuffer24,
    IPLFreeDstBuffer24,
    IPLResize,
    IPLCrop,
    IPLRotateLeft,
    IPLRotateRight,
    IPLFlipHorizontal,
    IPLFlipVertical,
    IPLText,
    IPLMaskEllipse,
    IPLMaskRectangle,
    IPLMaskWand,
    IPLImageProcess,
    DeleteNewRGBA,
    ScreenCapture,
    ScreenCaptureInto,
    ToClipboardRect,
    FromClipboard,
    FromClipboardInto,
    TwainAcquire,
    ReadFromFile,
    WriteToFileRGB24,
    MakeThumbnail,
    MakeWebPic,
    GetResizedNewRGBA24,
    CreateImage,
    DeleteImage,
    NewSize,
    MakeRandArrayByte,
    DeleteRandArrayByte,
    CreateNewRGBA,
    SaveUndoNoRGBA,
};

} // namespace cvx::err
