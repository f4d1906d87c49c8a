/*
 * corvex: painting and imaging engine. The whole public interface.
 *
 * The engine holds one picture as process-wide state; every function is called from one
 * thread. Integers are int32_t, pixels and buffers belong to the caller, strides are in
 * bytes, a NULL text counts as "". Functions that can fail inside store a fixed text that
 * CVX_GetLastError returns.
 */
#ifndef CORVEX_CORVEX_H
#define CORVEX_CORVEX_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define CVX_CALL __stdcall
#else
#define CVX_CALL
#endif

#if defined(CVX_BUILDING_LIBRARY) && defined(__GNUC__)
#define CVX_API __attribute__((visibility("default")))
#else
#define CVX_API
#endif

#ifdef __cplusplus
#define CVX_NOEXCEPT noexcept
extern "C" {
#else
#define CVX_NOEXCEPT
#endif

/* ---- Last error and display changes ---- */

/* Stores at most 511 characters of text as the last error; returns the stored text. */
CVX_API const char* CVX_CALL CVX_SetLastError(const char* text) CVX_NOEXCEPT;
/* The latest error text since load ("" if none); valid until the next error. */
CVX_API const char* CVX_CALL CVX_GetLastError(void) CVX_NOEXCEPT;
/* 1 once after the display configuration changed since the last call, else 0. */
CVX_API int32_t CVX_CALL CVX_IsDisplayChanged(void) CVX_NOEXCEPT;

/* ---- Picture, layers and view ---- */

/* Creates the picture (sizes and dab limit: negative or above 10000 become 100). */
CVX_API void CVX_CALL CVX_CreateImage(void* owner, int32_t width, int32_t height, int32_t dabLimit,
                                      int32_t reserved) CVX_NOEXCEPT;
/* Gives the picture a new size and dab limit; layers keep their pixels and sizes. */
CVX_API void CVX_CALL CVX_NewSize(void* owner, int32_t width, int32_t height, int32_t dabLimit,
                                  int32_t reserved) CVX_NOEXCEPT;
/* Frees the picture and all its layers. */
CVX_API void CVX_CALL CVX_DeleteImage(void) CVX_NOEXCEPT;
/* Gives layer 0..63 a width x height block of transparent white; 1 on success, else 0. */
CVX_API int32_t CVX_CALL CVX_CreateLayer(int32_t layer, int32_t width, int32_t height) CVX_NOEXCEPT;
/* Frees a layer's pixels. */
CVX_API void CVX_CALL CVX_DeleteLayer(int32_t layer) CVX_NOEXCEPT;
/* Exchanges two layer slots with all their options. */
CVX_API void CVX_CALL CVX_SwapLayers(int32_t a, int32_t b) CVX_NOEXCEPT;
/* Makes a layer that holds pixels the current layer. */
CVX_API void CVX_CALL CVX_SetLayer(int32_t layer) CVX_NOEXCEPT;
/* The current layer number. */
CVX_API int32_t CVX_CALL CVX_GetLayerNum(void) CVX_NOEXCEPT;
/* How many of the 64 slots hold pixels. */
CVX_API int32_t CVX_CALL CVX_GetLayerCount(void) CVX_NOEXCEPT;
/* Allocates the paint layer if needed and sets its opacity and blend mode; returns the
   mode number, or -1 with no picture. */
CVX_API int32_t CVX_CALL CVX_CreatePaintLayer(int32_t percent, const char* blendName) CVX_NOEXCEPT;
/* Clears the paint layer to transparent white; 0 if there is none. */
CVX_API int32_t CVX_CALL CVX_ClearPaintLayer(void) CVX_NOEXCEPT;
/* Frees the paint layer; 0 if there was none. */
CVX_API int32_t CVX_CALL CVX_DeletePaintLayer(void) CVX_NOEXCEPT;
/* Display zoom factors; returns x. */
CVX_API int32_t CVX_CALL CVX_SetScale(int32_t x, int32_t y) CVX_NOEXCEPT;
/* View offset (stored only); returns x. */
CVX_API int32_t CVX_CALL CVX_SetOffset(int32_t x, int32_t y) CVX_NOEXCEPT;
/* Size of the visible part of the display; returns width. */
CVX_API int32_t CVX_CALL CVX_SetViewSize(int32_t width, int32_t height) CVX_NOEXCEPT;

/* ---- Undo history ---- */

/* Stores the changed rectangle of the current layer and the mask as the newest undo entry. */
CVX_API void CVX_CALL CVX_SaveUndoBuffer(void) CVX_NOEXCEPT;
/* Puts back the next entry; 1 when it did, else 0. */
CVX_API int32_t CVX_CALL CVX_Undo(void) CVX_NOEXCEPT;
/* Applies the last undone entry again; 0 when nothing can be redone, else 1. */
CVX_API int32_t CVX_CALL CVX_Redo(void) CVX_NOEXCEPT;
/* 1 when an entry can be undone, else 0. */
CVX_API int32_t CVX_CALL CVX_CanUndo(void) CVX_NOEXCEPT;
/* 1 when an undone entry can be redone, else 0. */
CVX_API int32_t CVX_CALL CVX_CanRedo(void) CVX_NOEXCEPT;
/* Frees every entry and refreshes the back buffer from the current layer. */
CVX_API void CVX_CALL CVX_ClearUndo(void) CVX_NOEXCEPT;
/* Clears the history and sets the number of entries kept (0..500); returns it. */
CVX_API int32_t CVX_CALL CVX_SetUndoLevels(int32_t levels) CVX_NOEXCEPT;
/* Sets the memory budget in MB (0: automatic from free memory); returns it in KB. */
CVX_API int32_t CVX_CALL CVX_SetUndoMB(int32_t mb) CVX_NOEXCEPT;
/* The memory budget in MB. */
CVX_API int32_t CVX_CALL CVX_GetTotalUndoMemory(void) CVX_NOEXCEPT;
/* The memory the history holds, back buffer included, in MB. */
CVX_API int32_t CVX_CALL CVX_GetCurrentUndoMemory(void) CVX_NOEXCEPT;
/* Copies a picture-sized layer and the selection mask into the history's back buffer. */
CVX_API void CVX_CALL CVX_SaveUndoBackBuffer(int32_t layer) CVX_NOEXCEPT;

/* ---- Imaging library start-up ---- */

/* Starts the imaging and effects components (argument ignored); 1 when ready. Repeatable. */
CVX_API int32_t CVX_CALL CVX_IPLInit(int32_t reserved) CVX_NOEXCEPT;
/* Shuts the imaging component down; 1. Repeatable. */
CVX_API int32_t CVX_CALL CVX_IPLExit(void) CVX_NOEXCEPT;

/* ---- Image files and the transfer image ---- */

/* Reads an image file (any supported format, recognised by content) into the transfer image;
   metafiles are rendered at the picture's size onto the brush colour. 1 on success, else 0. */
CVX_API uint8_t CVX_CALL CVX_ReadFromFile(const char* path) CVX_NOEXCEPT;
/* Reads a file of exactly width x height into an RGB24 buffer; 1 when copied, else 0. */
CVX_API int32_t CVX_CALL CVX_ReadFromFileRGB24(uint8_t* dst, int32_t width, int32_t height,
                                               const char* path) CVX_NOEXCEPT;
/* Reads a file of exactly width x height into an RGBA32 buffer; 1 when copied, else 0. */
CVX_API int32_t CVX_CALL CVX_ReadFromFileRGBA32(uint8_t* dst, int32_t width, int32_t height,
                                                const char* path) CVX_NOEXCEPT;
/* Writes RGB24 pixels as ".bmp", ".png", ".jpg", ".gif", ".pcx", ".psd", ".emf" or ".wmf"
   (case ignored) at dpi (1..65535; else none stored); 1 written, 0 not (file unchanged). */
CVX_API int32_t CVX_CALL CVX_WriteToFileRGB24(const uint8_t* src, int32_t width, int32_t height,
                                              const char* path, const char* ext,
                                              int32_t dpi) CVX_NOEXCEPT;
/* Writes RGBA32 pixels as ".png", ".tga" or ".tif"; 1 written, 0 not (file unchanged). */
CVX_API int32_t CVX_CALL CVX_WriteToFileRGBA32(const uint8_t* src, int32_t width, int32_t height,
                                               const char* path, const char* ext,
                                               int32_t dpi) CVX_NOEXCEPT;
/* The file's stored resolution in dots per inch, snapped to 72, 96, 150, 200, 300, 450 or 600
   (72 when none is near or nothing is stored). */
CVX_API int32_t CVX_CALL CVX_GetDPIFromFile(const char* path) CVX_NOEXCEPT;
/* Writes a 24-bit BMP of the image that fits 100 x 100; returns 0. */
CVX_API int32_t CVX_CALL CVX_MakeThumbnail(const char* src, const char* dst) CVX_NOEXCEPT;
/* Writes a JPEG of the image that fits maxWidth x maxHeight (never enlarged); returns 0. */
CVX_API int32_t CVX_CALL CVX_MakeWebPic(const char* src, const char* dst, int32_t maxWidth,
                                        int32_t maxHeight) CVX_NOEXCEPT;
/* The transfer image's recorded width (kept after it is deleted; 0 at first). */
CVX_API int32_t CVX_CALL CVX_GetNewRGBAWidth(void) CVX_NOEXCEPT;
/* The transfer image's recorded height. */
CVX_API int32_t CVX_CALL CVX_GetNewRGBAHeight(void) CVX_NOEXCEPT;
/* Copies the transfer image (width x height x 4 bytes), if there is one. */
CVX_API void CVX_CALL CVX_GetNewRGBA32(uint8_t* dst) CVX_NOEXCEPT;
/* Copies the transfer image as RGB24 (width x height x 3 bytes), if there is one. */
CVX_API void CVX_CALL CVX_GetNewRGBA24(uint8_t* dst) CVX_NOEXCEPT;
/* Copies the transfer image resampled to width x height as RGB24, if there is one. */
CVX_API void CVX_CALL CVX_GetResizedNewRGBA24(uint8_t* dst, int32_t width,
                                              int32_t height) CVX_NOEXCEPT;
/* Loads the transfer image into the current layer at (0, 0) through the selection mask and
   texture; returns the rows loaded. */
CVX_API int32_t CVX_CALL CVX_SetInNewRGBA(void) CVX_NOEXCEPT;
/* Frees the transfer image (its recorded size stays). */
CVX_API void CVX_CALL CVX_DeleteNewRGBA(void) CVX_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_CORVEX_H */
