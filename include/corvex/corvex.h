/*
 * corvex: painting and imaging engine. The whole public interface.
 *
 * The engine holds one picture as process-wide state; every function is called from one
 * thread.
 *
 * Threads. Picture-wide work (rendering, merges, resizing and the transforms) runs in bands of
 * rows on a pool of worker threads inside the library, CORVEX_THREADS of them (environment,
 * read at the first such call; 1 turns the pool off; default: the online processors). The
 * workers start at that first call and are parked again before every export returns, so
 * callers see no concurrency; the results are the same bits at every thread count. Integers are
 * int32_t, pixels and buffers belong to the caller, strides are in bytes, a NULL text counts as "".
 * Functions that can fail inside store a fixed text that CVX_GetLastError returns.
 *
 * The last error. Only these exports store a text, and only when they fail inside (memory
 * runs out, a library step fails, compressed data do not match): CVX_CreateImage, CVX_NewSize,
 * CVX_DeleteImage, CVX_CreateLayer, CVX_DeleteLayer, CVX_SetTool, CVX_SaveUndoBuffer,
 * CVX_ClearUndo, CVX_LoadRGBA32LayerCompressed, CVX_GetRGBA32LayerCompressed, the
 * CVX_IPLAlloc.../CVX_IPLFree... work-buffer calls, CVX_IPLResize, CVX_IPLCrop, the quarter
 * turns and flips, CVX_ReadFromFile, CVX_WriteToFileRGB24, CVX_MakeThumbnail, CVX_MakeWebPic,
 * CVX_GetResizedNewRGBA24, CVX_DeleteNewRGBA, CVX_LuaFilter, CVX_IPLText,
 * CVX_IPLMaskEllipse, CVX_IPLMaskRectangle and CVX_IPLMaskWand. Every other export, and
 * every refusal of a bad argument (a failure value such as 0), leaves the last error as it
 * was, so the text may be older than the call. To know whether a call stored one, clear it
 * first with CVX_SetLastError("") and read CVX_GetLastError() after the call.
 *
 * Settings at load that trip a first program: the undo budget is 0 (CVX_SetUndoMB, or
 * nothing is kept), the dab strength is 0 (CVX_SetAlpha), the view scale is 1:1 and the view
 * size 0 x 0 (CVX_SetViewSize before CVX_Render).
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

/* Stores at most 511 characters of text as the last error; returns the stored text.
   CVX_SetLastError("") (or NULL) clears it. */
CVX_API const char* CVX_CALL CVX_SetLastError(const char* text) CVX_NOEXCEPT;
/* The latest error text since load ("" if none); valid until the next error. */
CVX_API const char* CVX_CALL CVX_GetLastError(void) CVX_NOEXCEPT;
/* 1 once after the display configuration changed since the last call, else 0. */
CVX_API int32_t CVX_CALL CVX_IsDisplayChanged(void) CVX_NOEXCEPT;

/* ---- Named catalogues ---- */

/* Row `index` (from 0) of a named catalogue, NULL past its last row; when the row exists and
   `number` is not NULL, *number gets the row's number: CVX_CATALOGUE_BLEND the blend-mode
   names (number: the mode, as CVX_CreatePaintLayer returns it), CVX_CATALOGUE_MIX the brush
   mix modes (number: the mode for CVX_SetMixMode), CVX_CATALOGUE_RESIZE the CVX_IPLResize
   method names, CVX_CATALOGUE_FORMATS the file formats as their extensions (dot-led,
   space-separated; number: 1 read, recognised by content, + 2 written from RGB24 by
   CVX_WriteToFileRGB24 + 4 written from RGBA32 by CVX_WriteToFileRGBA32),
   CVX_CATALOGUE_ERRORS the fixed last-error texts. `cvx --list blend|mix|resize|formats|errors`
   prints them. */
#define CVX_CATALOGUE_BLEND 0
#define CVX_CATALOGUE_MIX 1
#define CVX_CATALOGUE_RESIZE 2
#define CVX_CATALOGUE_FORMATS 3
#define CVX_CATALOGUE_ERRORS 4
CVX_API const char* CVX_CALL CVX_GetCatalogueEntry(int32_t catalogue, int32_t index,
                                                   int32_t* number) CVX_NOEXCEPT;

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
/* The picture figures that host buffer sizes depend on, by item: CVX_INFO_WIDTH and
   CVX_INFO_HEIGHT (kept after CVX_DeleteImage), the view scale and view size as last set,
   the current layer's own width and height (0 when it holds no pixels); -1 for another item. */
#define CVX_INFO_WIDTH 0
#define CVX_INFO_HEIGHT 1
#define CVX_INFO_SCALE_X 2
#define CVX_INFO_SCALE_Y 3
#define CVX_INFO_VIEW_WIDTH 4
#define CVX_INFO_VIEW_HEIGHT 5
#define CVX_INFO_LAYER_WIDTH 6
#define CVX_INFO_LAYER_HEIGHT 7
CVX_API int32_t CVX_CALL CVX_GetImageInfo(int32_t item) CVX_NOEXCEPT;
/* Allocates the paint layer if needed and sets its opacity and blend mode; returns the
   mode number, or -1 with no picture. Blend modes by name, matched exactly (case and spaces
   count; any other name is 0, "Normal"), numbered from 0: "Normal", "Multiply", "Screen",
   "Darken", "Lighten", "Difference", "Negation", "Exclusion", "Overlay", "Hard Light",
   "Soft Light", "Dodge", "Burn", "Reflect", "Glow", "Add", "Subtract", "Texturize",
   "Texturize2", "Texturize3", "Alpha Filter", "Alpha Black Outline", "Alpha Outline Tint 1",
   "Alpha Outline Tint 2", "Alpha Invert", "Alpha Shader", "Alpha Shader Color",
   "Alpha Shader Texture2", "Alpha Highlight Texture2", "Alpha Smooth", "Alpha Smooth Lum",
   "Alpha Smooth Lum2", "Alpha Smooth Lum3", "Alpha Overlay Outline", "Alpha Highlight",
   "Layer Mask", "Luminance Alpha", "Luminance Alpha Invert". The engine's table is
   CVX_GetCatalogueEntry(CVX_CATALOGUE_BLEND, ...), printed by `cvx --list blend`. */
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

/* ---- Layer options, merges and alpha ---- */

/* Sets a layer's visible flag and alpha lock (low bytes), opacity (percent, clamped to
   0..100) and blend mode by name (exact match, else "Normal"; names of 50 characters or more
   are not stored; the names are listed at CVX_CreatePaintLayer). Recomputes the top layer
   index. */
CVX_API void CVX_CALL CVX_SetLayerOptions(int32_t layer, int32_t visible, int32_t alphaLock,
                                          int32_t percent, const char* blendName) CVX_NOEXCEPT;
/* Composites the source layer into the destination layer with the source's mode and
   opacity; picture height, 0 when refused. */
CVX_API int32_t CVX_CALL CVX_MergeLayer(int32_t source, int32_t destination) CVX_NOEXCEPT;
/* The same into a picture-sized RGBA64 block; picture height, 0 when refused. */
CVX_API int32_t CVX_CALL CVX_MergeLayerInto(int32_t source, void* block) CVX_NOEXCEPT;
/* Composites the paint layer into a layer and clears the paint layer; 1 merged, 0 refused
   (the paint layer is then kept). */
CVX_API int32_t CVX_CALL CVX_MergePaintLayer(int32_t layer) CVX_NOEXCEPT;
/* Every alpha of the layer becomes 65535 - alpha. */
CVX_API void CVX_CALL CVX_InvertAlpha(int32_t layer) CVX_NOEXCEPT;
/* Every alpha byte of a picture-sized RGBA32 block becomes 255 - alpha. */
CVX_API void CVX_CALL CVX_InvertAlpha_RGBA32(uint8_t* block) CVX_NOEXCEPT;
/* Every alpha of the layer becomes the low 16 bits of value. */
CVX_API void CVX_CALL CVX_SetLayerAlpha(int32_t layer, int32_t value) CVX_NOEXCEPT;
/* Every alpha becomes (alpha * opacity) >> 8, then the opacity becomes full (256). */
CVX_API void CVX_CALL CVX_NormalizeLayerAlpha(int32_t layer) CVX_NOEXCEPT;

/* ---- Display rendering ---- */

/* Draws the picture rectangle (x, y, width, height) into a BGR24 buffer at the view scale
   and view size; only the drawn area is written. */
CVX_API void CVX_CALL CVX_Render(uint8_t* buffer, int32_t stride, int32_t x, int32_t y,
                                 int32_t width, int32_t height) CVX_NOEXCEPT;
/* Stores the low byte of on as the tracing mode; returns it. */
CVX_API int32_t CVX_CALL CVX_SetTracingMode(int32_t on) CVX_NOEXCEPT;

/* ---- Brush settings and dab drawing ---- */

/* Seed of the brush random source; reseeds it now. */
CVX_API void CVX_CALL CVX_SetRandomSeed(uint32_t seed) CVX_NOEXCEPT;
/* Primary colour from 8-bit values (low byte of each), opaque. */
CVX_API void CVX_CALL CVX_SetColor(int32_t r, int32_t g, int32_t b) CVX_NOEXCEPT;
/* The four colour banks of the bank mix modes, 8-bit values (low byte of each). */
CVX_API void CVX_CALL CVX_SetColorBanks(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1,
                                        int32_t b1, int32_t r2, int32_t g2, int32_t b2, int32_t r3,
                                        int32_t g3, int32_t b3) CVX_NOEXCEPT;
/* Recolours the transparent pixels of the current layer (alpha below 256), alpha 0. */
CVX_API void CVX_CALL CVX_SetColorAlpha(int32_t r, int32_t g, int32_t b) CVX_NOEXCEPT;
/* Blend-buffer painting strength and remix rate, 0 (off) to 256. */
CVX_API void CVX_CALL CVX_SetBlendStrength(int32_t strength) CVX_NOEXCEPT;
/* Share of the primary colour mixed into blend-buffer colour, 0 to 256. */
CVX_API void CVX_CALL CVX_SetBlendPrimaryColorStrength(int32_t strength) CVX_NOEXCEPT;
/* Writes painted results back into the blend buffer (low byte). */
CVX_API void CVX_CALL CVX_SetBlendRemix(int32_t on) CVX_NOEXCEPT;
/* Grit density 0 to 256: a grit pixel paints when its pattern byte is below it. */
CVX_API void CVX_CALL CVX_SetDensity(int32_t density) CVX_NOEXCEPT;
/* Dab strength in percent; 100 or more is full. 0 at load: dabs paint nothing until set. */
CVX_API void CVX_CALL CVX_SetAlpha(int32_t percent) CVX_NOEXCEPT;
/* Range of the per-dab colour variation in 8-bit steps; 0 or less is none. */
CVX_API void CVX_CALL CVX_SetColorVary(int32_t range) CVX_NOEXCEPT;
/* Range of the per-pixel colour variation; 0 or less is none. */
CVX_API void CVX_CALL CVX_SetPixColorVary(int32_t range) CVX_NOEXCEPT;
/* Range of the per-pixel luminance variation, 0 to 256; 0 or less is none. */
CVX_API void CVX_CALL CVX_SetPixLumVary(int32_t range) CVX_NOEXCEPT;
/* Dabs never write alpha. */
CVX_API void CVX_CALL CVX_SetAlphaLocked(int32_t on) CVX_NOEXCEPT;
/* Dabs never write red, green and blue. */
CVX_API void CVX_CALL CVX_SetColorLocked(int32_t on) CVX_NOEXCEPT;
/* Dabs write alpha only where old and new alpha both exceed 8191. */
CVX_API void CVX_CALL CVX_SetBlobLocked(int32_t on) CVX_NOEXCEPT;
/* If positive, the 16-bit alpha every painted pixel gets. */
CVX_API void CVX_CALL CVX_SetAlphaLevel(int32_t level) CVX_NOEXCEPT;
/* Blend-buffer alpha shapes the dab. */
CVX_API void CVX_CALL CVX_SetImageBrushMode(int32_t on) CVX_NOEXCEPT;
/* Every covered pixel paints at full strength. */
CVX_API void CVX_CALL CVX_SetSolidBrushMode(int32_t on) CVX_NOEXCEPT;
/* Mode 1 samples the dab mask rotated by `degrees`. */
CVX_API void CVX_CALL CVX_SetRotateBrushMode(int32_t mode, int32_t degrees) CVX_NOEXCEPT;
/* Mix mode number and amount 0 to 255 (limited to that range). CVX_SetTool sets the mode
   back to 32, so call this after it. Modes: 32 to 48 are named and mix after blend modes 0
   to 16 ("Normal" to "Subtract", see CVX_CreatePaintLayer; 42, "Soft Light", has a formula
   of its own); 249 two banks by lightness, 250 three banks by
   lightness, 251 four banks by lightness, 252 three-bank gradient, 253 dark to bank 0,
   254 light to bank 0, 255 dark and light to banks, 256 paint only light, 257 paint only dark,
   258 paint only middle, 259 dark to bank 0 only, 260 light to bank 0 only, 261 four levels
   per channel, 262 three levels per channel, 295 bit posterise, 340 grey with lightness
   alpha (banks: CVX_SetColorBanks). Any other number mixes as 32. The engine's table is
   CVX_GetCatalogueEntry(CVX_CATALOGUE_MIX, ...), printed by `cvx --list mix`. */
CVX_API void CVX_CALL CVX_SetMixMode(int32_t mode, int32_t amount) CVX_NOEXCEPT;
/* Counts the grit pattern countdown down by one. */
CVX_API void CVX_CALL CVX_DecDrawingLength(void) CVX_NOEXCEPT;
/* One-shot: the next dab ignores the blend buffer. */
CVX_API void CVX_CALL CVX_TempDisableBlend(void) CVX_NOEXCEPT;
/* One-shot: the next dab paints grey levels into the selection mask. */
CVX_API void CVX_CALL CVX_SetMaskMakerOn(void) CVX_NOEXCEPT;
/* One-shot: the next dab erases. */
CVX_API void CVX_CALL CVX_SetEraseModeOn(void) CVX_NOEXCEPT;
/* Dab mask side in use, limited to 0..999 and the dab size limit; returns the stored side. */
CVX_API int32_t CVX_CALL CVX_SetSize(int32_t size) CVX_NOEXCEPT;
/* Drawn dab side, 1 to the size; returns it (0 while the size is 0). */
CVX_API int32_t CVX_CALL CVX_SetScaleSize(int32_t count) CVX_NOEXCEPT;
/* Sets the tool and rebuilds the grit patterns and the dab mask; the two paths may be NULL.
   Also sets the mix mode back to 32 (plain): call CVX_SetMixMode after this. */
CVX_API void CVX_CALL CVX_SetTool(float opacity, int32_t gritSize, int32_t gritCellLevel,
                                  int32_t gritPixelLevel, int32_t softness, int32_t colorVary,
                                  int32_t gritLength, int32_t blendStrength,
                                  int32_t blendPrimaryColorStrength, int32_t blendRemix,
                                  int32_t unused1, int32_t invert, int32_t unused2,
                                  const char* gritImage, const char* brushImage,
                                  int32_t brushImageEffectValue) CVX_NOEXCEPT;
/* Paints one dab centred on picture pixel (x, y). */
CVX_API void CVX_CALL CVX_DrawDabGrit(int32_t x, int32_t y) CVX_NOEXCEPT;

/* ---- Image brush ----
   A small RGBA64 picture the brush stamps; it outlives pictures. Solid colours are 8-bit
   values (low byte) widened by x 257, file channels by << 8. */

/* Brings the image brush to size x size (shrunk by area average when the size is below its
   width, else enlarged by nearest neighbour). */
CVX_API void CVX_CALL CVX_SizeImageBrush(void) CVX_NOEXCEPT;
/* A size x size opaque image brush of one colour; 1 on success, 0 (previous brush kept) when
   the size is below 1 or (no brush left) when memory runs out. */
CVX_API int32_t CVX_CALL CVX_FillImageBrush(int32_t r, int32_t g, int32_t b) CVX_NOEXCEPT;
/* Recolours the image brush keeping each alpha (an opaque white size x size brush is made
   first when there is none); returns its rows, 0 when none could be made. */
CVX_API int32_t CVX_CALL CVX_ColorImageBrush(int32_t r, int32_t g, int32_t b) CVX_NOEXCEPT;
/* The blend buffer's size x size part becomes the image brush (nothing without a picture). */
CVX_API void CVX_CALL CVX_CopyToImageBrush(void) CVX_NOEXCEPT;
/* Sizes the image brush and loads it into the blend buffer, keeping keepPercent (0-100) of
   the blend buffer; returns the side loaded, 0 without a brush or a picture. */
CVX_API int32_t CVX_CALL CVX_CopyFromImageBrush(int32_t keepPercent) CVX_NOEXCEPT;
/* Loads any readable image file at most the dab size limit (999 without a picture) on each
   side; any other file keeps the previous brush and stores no error. */
CVX_API void CVX_CALL CVX_LoadImageBrush(const char* path) CVX_NOEXCEPT;
/* Saves the image brush as an 8-bit RGBA PNG at 72 dpi; the destination is replaced only by
   a complete file ("SaveImageBrush Excpt" when it cannot be written). */
CVX_API void CVX_CALL CVX_SaveImageBrush(const char* path) CVX_NOEXCEPT;

/* ---- Texture and blobs ---- */

/* Builds the paper texture from a picture-sized layer's lightness (4-250); 1 when built,
   0 for a refused layer (an existing texture kept) or when memory runs out. */
CVX_API int32_t CVX_CALL CVX_CreateTexture(int32_t layer) CVX_NOEXCEPT;
/* Frees the texture. */
CVX_API void CVX_CALL CVX_DeleteTexture(void) CVX_NOEXCEPT;
/* Alpha above 8191 becomes 8191 + 7/8 of the lightness; colour becomes mid-grey, or with
   keepColor 1 keeps half its contrast. */
CVX_API void CVX_CALL CVX_CreateBlobFromImage(int32_t layer, int32_t keepColor) CVX_NOEXCEPT;
/* Blurs the paint layer's alpha, keeping nearly opaque pixels (high byte 240 up) solid. */
CVX_API void CVX_CALL CVX_BlurPaintLayerAlpha(void) CVX_NOEXCEPT;

/* ---- Blend buffer and colour sampling ----
   Copies fill the blend buffer's size x size part from a picture-sized RGBA64 source around
   (x, y), tint (0-256) mixing in the primary colour; outside the picture alpha is 65535 with
   opaqueOutside (low byte) set, else 0. They return 1 when they wrote the blend buffer, 0
   (nothing changed) when the blend strength is 0 or the source is missing. */

CVX_API int32_t CVX_CALL CVX_DoCopyBlendBuffer(int32_t x, int32_t y, const void* source,
                                               int32_t tint, int32_t opaqueOutside) CVX_NOEXCEPT;
CVX_API int32_t CVX_CALL CVX_CopyBlendBufferSurface(int32_t x, int32_t y, int32_t tint,
                                                    int32_t opaqueOutside) CVX_NOEXCEPT;
CVX_API int32_t CVX_CALL CVX_CopyBlendBufferLayer(int32_t layer, int32_t x, int32_t y,
                                                  int32_t tint) CVX_NOEXCEPT;
/* From the back buffer (the current layer as at the last undo save); two names. */
CVX_API int32_t CVX_CALL CVX_CopyBlendBufferHistory(int32_t x, int32_t y,
                                                    int32_t tint) CVX_NOEXCEPT;
CVX_API int32_t CVX_CALL CVX_CopyBlendBufferUnderLayer(int32_t x, int32_t y,
                                                       int32_t tint) CVX_NOEXCEPT;
/* From the trace layer (layer 0). */
CVX_API int32_t CVX_CALL CVX_CopyBlendBufferTrace(int32_t x, int32_t y, int32_t tint) CVX_NOEXCEPT;
/* Filters colour of the used part: 289 grey, 290 invert, 291 channels below
   t = trunc(amount x 655.35) to 0, 292 channels above t to 65280; others do nothing. */
CVX_API void CVX_CALL CVX_FilterBlendBuffer(int32_t filter, int32_t amount) CVX_NOEXCEPT;
/* One 16-bit channel of the current layer's pixel; 0 outside the picture. */
CVX_API int32_t CVX_CALL CVX_GetRed64(int32_t x, int32_t y) CVX_NOEXCEPT;
CVX_API int32_t CVX_CALL CVX_GetGreen64(int32_t x, int32_t y) CVX_NOEXCEPT;
CVX_API int32_t CVX_CALL CVX_GetBlue64(int32_t x, int32_t y) CVX_NOEXCEPT;
CVX_API int32_t CVX_CALL CVX_GetAlpha64(int32_t x, int32_t y) CVX_NOEXCEPT;
/* Sampled colour at (x, y) clamped to the picture: red in bits 16-23, green 8-15, blue 0-7
   (high bytes), -1 when alpha is below 256, 0 when the source is missing. */
CVX_API int32_t CVX_CALL CVX_GetColorAt(int32_t x, int32_t y, const void* pixels) CVX_NOEXCEPT;
CVX_API int32_t CVX_CALL CVX_GetColorAtSurface(int32_t x, int32_t y) CVX_NOEXCEPT;
CVX_API int32_t CVX_CALL CVX_GetColorAtLayer(int32_t x, int32_t y, int32_t layer) CVX_NOEXCEPT;
CVX_API int32_t CVX_CALL CVX_GetColorAtUnderLayer(int32_t x, int32_t y) CVX_NOEXCEPT;
/* The back buffer's colour while an undo is possible, else 0. */
CVX_API int32_t CVX_CALL CVX_GetColorAtHistory(int32_t x, int32_t y) CVX_NOEXCEPT;
CVX_API int32_t CVX_CALL CVX_GetColorAtTrace(int32_t x, int32_t y) CVX_NOEXCEPT;
/* ---- Selection mask ---- */

/* Sets the mask enabled flag (low byte); returns it. */
CVX_API int32_t CVX_CALL CVX_EnableMask(int32_t flag) CVX_NOEXCEPT;
/* Sets the mask shown flag (low byte); returns it. */
CVX_API int32_t CVX_CALL CVX_DisplayMask(int32_t flag) CVX_NOEXCEPT;
/* Fills the mask with the value of the grey level (red + green + blue) / 3 (16-bit scale). */
CVX_API void CVX_CALL CVX_ClearMask(int32_t red, int32_t green, int32_t blue) CVX_NOEXCEPT;
/* Inverts every mask value (v becomes 65535 - v). */
CVX_API void CVX_CALL CVX_InvertMask(void) CVX_NOEXCEPT;
/* Writes the mask as picture-sized RGB24 grey levels 255 - (v >> 8). */
CVX_API void CVX_CALL CVX_SaveMask(uint8_t* dst, int32_t stride) CVX_NOEXCEPT;
/* Sets the top-left width x height of the mask (limited to the picture) from RGB24 greys. */
CVX_API void CVX_CALL CVX_LoadMask(const uint8_t* src, int32_t stride, int32_t width,
                                   int32_t height) CVX_NOEXCEPT;
/* Makes the current layer an opaque grey picture of the mask. */
CVX_API void CVX_CALL CVX_CreateImageFromMask(void) CVX_NOEXCEPT;
/* Sets the current layer's alpha to the mask. */
CVX_API void CVX_CALL CVX_CreateAlphaFromMask(void) CVX_NOEXCEPT;
/* Sets the mask from the current layer's grey levels (black selects). */
CVX_API void CVX_CALL CVX_CreateMaskFromImage(void) CVX_NOEXCEPT;
/* Sets the mask to the current layer's alpha. */
CVX_API void CVX_CALL CVX_CreateMaskFromAlpha(void) CVX_NOEXCEPT;
/* Sets the mask to value where two picture-sized RGBA32 images differ. */
CVX_API void CVX_CALL CVX_CreateMaskFromDiff_RGBA32(const uint8_t* a, const uint8_t* b,
                                                    int32_t value) CVX_NOEXCEPT;
/* Selects (at transparency t, 0..255) the pixels of exactly this colour in an RGBA32 image. */
CVX_API void CVX_CALL CVX_CreateMaskFromRGBAImageColor(const uint8_t* image, int32_t red,
                                                       int32_t green, int32_t blue,
                                                       int32_t t) CVX_NOEXCEPT;
/* Selects pixels whose channels are within tolerance percent of the colour. */
CVX_API void CVX_CALL CVX_CreateMaskFromRGBAImageColorRange(const uint8_t* image, int32_t red,
                                                            int32_t green, int32_t blue,
                                                            int32_t tolerance,
                                                            int32_t t) CVX_NOEXCEPT;
/* Selects pixels whose average level is within tolerance percent of the colour's. */
CVX_API void CVX_CALL CVX_CreateMaskFromRGBAImageLuminanceRange(const uint8_t* image, int32_t red,
                                                                int32_t green, int32_t blue,
                                                                int32_t tolerance,
                                                                int32_t t) CVX_NOEXCEPT;
/* Selects pixels whose hue is within tolerance x 1.8 degrees of the colour's. */
CVX_API void CVX_CALL CVX_CreateMaskFromRGBAImageHueRange(const uint8_t* image, int32_t red,
                                                          int32_t green, int32_t blue,
                                                          int32_t tolerance,
                                                          int32_t t) CVX_NOEXCEPT;
/* Scales the alpha of a picture-sized RGBA32 image by the mask. */
CVX_API void CVX_CALL CVX_ApplyMaskToAlpha_RGBA32(uint8_t* image) CVX_NOEXCEPT;
/* Copies the alpha of a width x height RGBA32 image into the three bytes of RGB24 pixels. */
CVX_API void CVX_CALL CVX_RGBAlphaToRGB(uint8_t* dst, int32_t width, int32_t height,
                                        const uint8_t* src) CVX_NOEXCEPT;
/* Sets the alpha of a width x height RGBA32 image to the grey level of RGB24 pixels. */
CVX_API void CVX_CALL CVX_RGBToRGBAlpha(uint8_t* dst, int32_t width, int32_t height,
                                        const uint8_t* src) CVX_NOEXCEPT;
/* Clears the selected part of the current layer to transparency in an 8-bit colour. */
CVX_API void CVX_CALL CVX_ClearMaskedAlpha(int32_t red, int32_t green, int32_t blue,
                                           int32_t alpha) CVX_NOEXCEPT;

/* ---- Selection tools ---- */
/* Each adds to the mask without clearing the rest; level is a percentage (clamped to 0..100)
   giving L = trunc(level x 2.559): 0 selects fully, 100 deselects. The shapes pass the whole
   mask through 8-bit grey: inside takes the mask value of grey L (0xFFFF at L = 0, else
   (255 - L) x 256) and every other value loses its low byte (0x1234 reads 0x1200, 0xFFxx
   reads 0xFFFF). Out of memory: nothing changes and the last error is set. */
/* An ellipse in the box (x0, y0)-(x1, y1): radii (max - min) / 2, centred at min + radius;
   pixel (x, y) is inside when 4dx^2(2ry + 1)^2 + 4dy^2(2rx + 1)^2 < (2rx + 1)^2(2ry + 1)^2. */
CVX_API void CVX_CALL CVX_IPLMaskEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                         int32_t level) CVX_NOEXCEPT;
/* The rectangle [min(x0, x1), max(x0, x1)) x [min(y0, y1), max(y0, y1)). */
CVX_API void CVX_CALL CVX_IPLMaskRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                           int32_t level) CVX_NOEXCEPT;
/* The magic wand at (x, y) of the current layer (the clicked colour; white where its alpha is
   below 256). Modes, compared exactly: "Non-Contiguous" (every pixel within the colour
   distance dr^2 + dg^2 + db^2 <= trunc(tolerance x 0.01 x 195075)), "Contiguous" (the
   4-connected area of such pixels), "Color Range", "Luminance Range" and "Hue Range" (as the
   CVX_CreateMaskFromRGBAImage...Range calls with this tolerance). Selected pixels take
   (255 - L) x 256 (0xFF00 at level 0). Other modes, NULL, or a point outside the picture
   (negative included) change nothing; the layer is never changed. */
CVX_API void CVX_CALL CVX_IPLMaskWand(int32_t x, int32_t y, int32_t tolerance, int32_t level,
                                      const char* mode) CVX_NOEXCEPT;

/* ---- Pixel transfer ---- */
/* RGBA32 / RGB24 / BGR24 buffers hold 8-bit channels (loaded as v << 8, read as the high
   byte); RGBA64 buffers hold 16-bit channels. Strides are signed byte distances. */

/* Loads a width x height RGBA32 buffer into a layer, weighted by the selection and texture
   when `weighted` (low byte) is set; returns the rows loaded, 0 when refused. */
CVX_API int32_t CVX_CALL CVX_LoadRGBA32Layer(const uint8_t* buffer, int32_t stride, int32_t layer,
                                             int32_t width, int32_t height,
                                             int32_t weighted) CVX_NOEXCEPT;
/* Same into the current layer at its own size. */
CVX_API int32_t CVX_CALL CVX_LoadRGBA32(const uint8_t* buffer, int32_t stride,
                                        int32_t weighted) CVX_NOEXCEPT;
/* CVX_LoadRGBA32Layer with weighting asked for. */
CVX_API int32_t CVX_CALL CVX_LoadRGBA32Into(const uint8_t* buffer, int32_t stride, int32_t layer,
                                            int32_t width, int32_t height) CVX_NOEXCEPT;
/* Loads a layer's compressed form (see CVX_GetRGBA32LayerCompressed); data that are not one
   complete stream of the layer's size leave the layer unchanged and set the last error. */
CVX_API void CVX_CALL CVX_LoadRGBA32LayerCompressed(const uint8_t* data, int32_t ignored,
                                                    int32_t length, int32_t layer) CVX_NOEXCEPT;
/* Loads a picture-sized RGB24 buffer into the current layer (weighted when the mask is
   enabled or a texture exists); alpha unchanged. */
CVX_API void CVX_CALL CVX_LoadRGB24(const uint8_t* buffer, int32_t stride) CVX_NOEXCEPT;
/* Loads a BGR24 buffer into the current layer, opaque, not weighted. */
CVX_API void CVX_CALL CVX_Load(const uint8_t* buffer, int32_t stride, int32_t width,
                               int32_t height) CVX_NOEXCEPT;
/* Copies a picture-sized RGBA64 buffer into a layer; picture height, 0 when refused. */
CVX_API int32_t CVX_CALL CVX_SetRGBA64Layer(const void* buffer, int32_t stride,
                                            int32_t layer) CVX_NOEXCEPT;
/* Copies a layer into a picture-sized RGBA64 buffer; picture height, 0 when refused. */
CVX_API int32_t CVX_CALL CVX_GetRGBA64Layer(void* buffer, int32_t stride,
                                            int32_t layer) CVX_NOEXCEPT;
/* Writes a layer as a picture-sized RGBA32 buffer; picture height, 0 when refused. */
CVX_API int32_t CVX_CALL CVX_GetRGBA32Layer(uint8_t* buffer, int32_t stride,
                                            int32_t layer) CVX_NOEXCEPT;
/* Same for the current layer number. */
CVX_API int32_t CVX_CALL CVX_GetRGBA32(uint8_t* buffer, int32_t stride) CVX_NOEXCEPT;
/* Copies picture width x height x 8 bytes into a layer. */
CVX_API void CVX_CALL CVX_SetLayerData(const void* buffer, int32_t layer) CVX_NOEXCEPT;
/* Copies a layer's picture width x height x 8 bytes out. */
CVX_API void CVX_CALL CVX_GetLayerData(void* buffer, int32_t layer) CVX_NOEXCEPT;
/* Writes the current layer as a picture-sized RGB24 buffer. */
CVX_API void CVX_CALL CVX_GetRGB24(uint8_t* buffer, int32_t stride) CVX_NOEXCEPT;
/* Compresses a layer's RGBA32 image (zlib format) into data; its length, 0 when refused or
   it does not fit in capacity. */
CVX_API int32_t CVX_CALL CVX_GetRGBA32LayerCompressed(uint8_t* data, int32_t ignored,
                                                      int32_t capacity, int32_t layer) CVX_NOEXCEPT;
/* Picture-sized RGBA64 to RGBA32; returns 0. */
CVX_API int32_t CVX_CALL CVX_GetRGBA32FromRGBA64(uint8_t* dst, int32_t dstStride, const void* src,
                                                 int32_t srcStride) CVX_NOEXCEPT;
/* Picture-sized RGBA64 to RGB24; returns 0. */
CVX_API int32_t CVX_CALL CVX_GetRGB24FromRGBA64(uint8_t* dst, int32_t dstStride, const void* src,
                                                int32_t srcStride) CVX_NOEXCEPT;
/* A rectangle of an RGBA64 block with rows of rowLength pixels to packed RGBA32 rows. */
CVX_API void CVX_CALL CVX_RGBA64RectToRGBA32(const void* src, int32_t x, int32_t y, int32_t width,
                                             int32_t height, int32_t rowLength, int32_t ignored,
                                             uint8_t* dst) CVX_NOEXCEPT;
/* The same to packed RGB24 rows. */
CVX_API void CVX_CALL CVX_RGBA64RectToRGBA24(const void* src, int32_t x, int32_t y, int32_t width,
                                             int32_t height, int32_t rowLength, int32_t ignored,
                                             uint8_t* dst) CVX_NOEXCEPT;
/* Writes the high bytes of three 16-bit values at picture pixel (x, y) of an RGB24 buffer. */
CVX_API void CVX_CALL CVX_SetPixelRGB24(uint8_t* buffer, int32_t stride, int32_t x, int32_t y,
                                        int32_t red, int32_t green, int32_t blue) CVX_NOEXCEPT;
/* Makes every pixel of this colour transparent in a picture-sized RGBA32 buffer. */
CVX_API void CVX_CALL CVX_SetAlphaFromRGBAImageColor(uint8_t* buffer, int32_t red, int32_t green,
                                                     int32_t blue) CVX_NOEXCEPT;
/* Fills the current layer with an 8-bit colour; picture height, 0 when refused. */
CVX_API int32_t CVX_CALL CVX_Clear(int32_t red, int32_t green, int32_t blue,
                                   int32_t alpha) CVX_NOEXCEPT;
/* The same limited by the selection mask when it is enabled. */
CVX_API int32_t CVX_CALL CVX_ClearMasked(int32_t red, int32_t green, int32_t blue,
                                         int32_t alpha) CVX_NOEXCEPT;
/* Fills a picture-sized RGBA64 buffer with the low 16 bits of the values. */
CVX_API void CVX_CALL CVX_ClearRGBA64(void* buffer, int32_t stride, int32_t red, int32_t green,
                                      int32_t blue, int32_t alpha) CVX_NOEXCEPT;
/* Fills a picture-sized RGBA32 buffer with the low bytes of the values. */
CVX_API void CVX_CALL CVX_ClearRGBA32(uint8_t* buffer, int32_t stride, int32_t red, int32_t green,
                                      int32_t blue, int32_t alpha) CVX_NOEXCEPT;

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
/* Clears the history and sets the number of entries kept (0..500); returns it. Entries are
   also limited by the memory budget, which is 0 at load: without CVX_SetUndoMB (a size, or 0
   for automatic) CVX_SaveUndoBuffer keeps nothing. */
CVX_API int32_t CVX_CALL CVX_SetUndoLevels(int32_t levels) CVX_NOEXCEPT;
/* Sets the memory budget in MB (0: automatic from free memory); returns it in KB. The budget
   is 0 KB until this is called, and a history with no budget keeps no entry. */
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

/* ---- Work buffers and geometric transforms ---- */
/* Four picture-sized work buffers: 32-bit (RGBA32) and 24-bit (RGB24) source and
   destination. Allocating frees and reallocates one; allocations return 0 without a
   picture or when memory runs out (the buffer is then absent). Transforms act on every
   picture-sized layer from slot 1 to the top layer; the picture's recorded size stays until
   CVX_NewSize. */

/* Allocates the 32-bit source buffer and fills it from the current layer; the picture
   height, 0 when the current layer has no picture-sized pixels (buffer left zeroed). */
CVX_API int32_t CVX_CALL CVX_IPLAllocSrcBuffer32(void) CVX_NOEXCEPT;
/* Refills the 32-bit source buffer from the current layer; 0 when it is absent. */
CVX_API int32_t CVX_CALL CVX_IPLUpdateSrcBuffer32(void) CVX_NOEXCEPT;
/* Copies a picture-sized RGBA32 image into the 32-bit source buffer, if it exists. */
CVX_API void CVX_CALL CVX_IPLSetSrcBuffer32(const uint8_t* image) CVX_NOEXCEPT;
/* Frees the 32-bit source buffer. */
CVX_API void CVX_CALL CVX_IPLFreeSrcBuffer32(void) CVX_NOEXCEPT;
/* Allocates the 32-bit destination buffer (zeroed); 1, or 0 without a picture. */
CVX_API int32_t CVX_CALL CVX_IPLAllocDstBuffer32(void) CVX_NOEXCEPT;
/* Frees the 32-bit destination buffer. */
CVX_API void CVX_CALL CVX_IPLFreeDstBuffer32(void) CVX_NOEXCEPT;
/* Allocates the 24-bit source buffer and fills it from the current layer; as for 32 bits. */
CVX_API int32_t CVX_CALL CVX_IPLAllocSrcBuffer24(void) CVX_NOEXCEPT;
/* Frees the 24-bit source buffer. */
CVX_API void CVX_CALL CVX_IPLFreeSrcBuffer24(void) CVX_NOEXCEPT;
/* Allocates the 24-bit destination buffer (zeroed); 1, or 0 without a picture. */
CVX_API int32_t CVX_CALL CVX_IPLAllocDstBuffer24(void) CVX_NOEXCEPT;
/* Frees the 24-bit destination buffer. */
CVX_API void CVX_CALL CVX_IPLFreeDstBuffer24(void) CVX_NOEXCEPT;
/* Resizes every layer to width x height (1..10000) by a method named exactly: "Area Average",
   "Nearest Neighbor", "Bilinear", "Bicubic", "Box", "Triangle", "Hamming", "Gaussian", "Bell",
   "B-Spline", "Cubic 1", "Cubic 2", "Lanczos3", "Mitchell", "Sinc", "Hermite", "Hanning",
   "Catrom" (CVX_GetCatalogueEntry(CVX_CATALOGUE_RESIZE, ...), `cvx --list resize`). Other
   names and sizes change nothing. The picture keeps its recorded size: until CVX_NewSize
   with the new width and height, the layers are not picture-sized, so the picture-sized
   reads (CVX_GetRGBA32 and the like) refuse them and return 0. */
CVX_API void CVX_CALL CVX_IPLResize(int32_t width, int32_t height, const char* method) CVX_NOEXCEPT;
/* Crops every layer to [left, right) x [top, bottom) inside the picture. */
CVX_API void CVX_CALL CVX_IPLCrop(int32_t left, int32_t top, int32_t right,
                                  int32_t bottom) CVX_NOEXCEPT;
/* Turns every layer a quarter turn counter-clockwise. */
CVX_API void CVX_CALL CVX_IPLRotateLeft(void) CVX_NOEXCEPT;
/* Turns every layer a quarter turn clockwise. */
CVX_API void CVX_CALL CVX_IPLRotateRight(void) CVX_NOEXCEPT;
/* Mirrors every layer left to right. */
CVX_API void CVX_CALL CVX_IPLFlipHorizontal(void) CVX_NOEXCEPT;
/* Mirrors every layer top to bottom. */
CVX_API void CVX_CALL CVX_IPLFlipVertical(void) CVX_NOEXCEPT;

/* ---- Fills, shapes, text, gradients, pan and warp ---- */
/* These draw into the picture-sized current layer and load the result back weighted by the
   selection and the texture, so the layer keeps only the high byte of each channel; none
   records undo. Colours use their low 8 bits; percentages are clamped to 0..100 (opacity:
   the single-precision percent x 0.01). The fills, shapes and gradients return 1 when they
   drew, 0 when nothing changed (no picture-sized current layer, no memory, a bad argument). */
/* Fill from the point (x, y) (outside the picture, negative included: nothing) with the
   colour distance dr^2 + dg^2 + db^2 <= trunc(tolerance x 0.01 x 195075) from the clicked
   colour (the layer's pixel there; white where its alpha is below 256). Modes, compared
   exactly: "Replace" (every matching pixel takes the colour, alpha kept), "Replace to Alpha"
   (they become transparent), "Flood" (the 4-connected matching area takes the colour, opaque),
   "Flood to Alpha" (the area becomes transparent; on layer 1 as "Flood"). Pixels made
   transparent take the lowest colour absent from the layer ((0, 0, 0) when none is). */
CVX_API int32_t CVX_CALL CVX_IPLFloodFill(int32_t red, int32_t green, int32_t blue, int32_t x,
                                          int32_t y, int32_t tolerance,
                                          const char* mode) CVX_NOEXCEPT;
/* Fills [min(x0, x1), max(x0, x1)) x [min(y0, y1), max(y0, y1)) at the opacity, laid over the
   layer's alpha. */
CVX_API int32_t CVX_CALL CVX_IPLRectangle(int32_t red, int32_t green, int32_t blue, int32_t x0,
                                          int32_t y0, int32_t x1, int32_t y1,
                                          int32_t opacity) CVX_NOEXCEPT;
/* An anti-aliased ellipse in the box (x0, y0)-(x1, y1), radii (max - min) / 2 but at least 1,
   centred at min + radius. The colour comes blue, green, red. */
CVX_API int32_t CVX_CALL CVX_IPLEllipse(int32_t blue, int32_t green, int32_t red, int32_t x0,
                                        int32_t y0, int32_t x1, int32_t y1,
                                        int32_t opacity) CVX_NOEXCEPT;
/* Anti-aliased text in DejaVu Sans, its top-left at (x, y): s1 the pixel size (1..1000), s2
   style bits (1 bold, 2 italic, 4 underline, 8 strike-through); lines break only at "\n";
   UTF-8, or Latin-1 where the bytes are not UTF-8. Coverage raises the alpha. reserved0 and
   reserved1 are ignored; NULL or "" draws nothing. Out of memory or no font:
   "IPLText Excpt". */
CVX_API void CVX_CALL CVX_IPLText(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y,
                                  int32_t s1, int32_t s2, int32_t reserved0, int32_t reserved1,
                                  const char* text) CVX_NOEXCEPT;
/* A gradient of n colours (0 and 1: colour 1 fading in from clear, or out to clear; 2 to 4:
   stops at k x (100 / (n - 1)) percent, so four stand at 0, 33, 66 and 99), laid over the
   layer's alpha. kind "Linear" runs from the centre of pixel (x0, y0) to that of (x1, y1),
   padded beyond; any other kind (NULL too) is radial about (x0, y0) with radius
   trunc(|(x1, y1) - (x0, y0)|). n outside 0..4, a zero axis or radius: nothing. */
CVX_API int32_t CVX_CALL CVX_IPLGradient(int32_t red1, int32_t green1, int32_t blue1, int32_t red2,
                                         int32_t green2, int32_t blue2, int32_t red3,
                                         int32_t green3, int32_t blue3, int32_t red4,
                                         int32_t green4, int32_t blue4, int32_t n, int32_t x0,
                                         int32_t y0, int32_t x1, int32_t y1,
                                         const char* kind) CVX_NOEXCEPT;
/* Loads the 32-bit source work buffer shifted by (dx, dy) into the current layer, not
   weighted (both 32-bit work buffers needed; the source is not refreshed, so the pans of one
   drag all start from it). Mode 0 leaves uncovered pixels (0, 0, 0, 0); 1 wraps round; 2
   repeats the edge pixels; any other fills them with the bytes f0, f1, f2, f3 (red, green,
   blue, alpha). */
CVX_API void CVX_CALL CVX_IPLPan(int32_t dx, int32_t dy, int32_t mode, int32_t f0, int32_t f1,
                                 int32_t f2, int32_t f3) CVX_NOEXCEPT;
/* Pushes the 32-bit source work buffer from (x0, y0) to (x1, y1) into the current layer,
   weighted: within 2|d| of (x1, y1), d = (x1 - x0, y1 - y0), a pixel reads the source
   bilinearly at itself - w d, w = (1 - (r / 2|d|)^2)^2; both 32-bit work buffers needed. */
CVX_API void CVX_CALL CVX_WarpPointToPoint(int32_t x0, int32_t y0, int32_t x1,
                                           int32_t y1) CVX_NOEXCEPT;

/* ---- Image effects ---- */

/* Runs the effect named exactly effectName (case included) on the current layer. The values
   value1 .. value6 are tenths (1000 is 100.0); number0 .. number2, the low bytes of flag1 and
   flag2 and the colour red, green, blue are passed where an effect uses them. Effects read the
   32-bit source work buffer and write back through the selection, keeping the layer's alpha
   where its lock is set. Needs the picture-sized current layer and both 32-bit work buffers
   (CVX_IPLAllocSrcBuffer32, CVX_IPLAllocDstBuffer32). Returns 1 when the name was run, 0 for
   an unknown or null name, a missing buffer or layer, or a failure ("IPLImageProc Excpt").
   The 24-bit work buffers are freed by every call. */
CVX_API int32_t CVX_CALL CVX_IPLImageProcess(int32_t reserved0, const char* effectName,
                                             int32_t number0, int32_t value1, int32_t value2,
                                             int32_t value3, int32_t value4, int32_t value5,
                                             int32_t value6, int32_t number1, int32_t number2,
                                             int32_t flag1, int32_t flag2, int32_t reserved1,
                                             int32_t reserved2, int32_t reserved3,
                                             int32_t reserved4, int32_t red, int32_t green,
                                             int32_t blue, const char* scriptPath) CVX_NOEXCEPT;

/* ---- Image files and the transfer image ---- */

/* Reads an image file (any supported format, recognised by content) into the transfer image;
   metafiles are rendered at the picture's size onto the brush colour. 1 on success, else 0.
   A TIFF gives its displayed picture (all eight orientations applied; orientations 5-8 swap
   width and height); a JPEG keeps its stored orientation (no EXIF rotation). */
CVX_API uint8_t CVX_CALL CVX_ReadFromFile(const char* path) CVX_NOEXCEPT;
/* Reads a file of exactly width x height into an RGB24 buffer; 1 when copied, else 0. */
CVX_API int32_t CVX_CALL CVX_ReadFromFileRGB24(uint8_t* dst, int32_t width, int32_t height,
                                               const char* path) CVX_NOEXCEPT;
/* Reads a file of exactly width x height into an RGBA32 buffer; 1 when copied, else 0. */
CVX_API int32_t CVX_CALL CVX_ReadFromFileRGBA32(uint8_t* dst, int32_t width, int32_t height,
                                                const char* path) CVX_NOEXCEPT;
/* Writes RGB24 pixels as ".bmp", ".png", ".jpg", ".gif", ".pcx", ".psd", ".emf" or ".wmf"
   (case ignored) at dpi (1..65535; else none stored); 1 written, 0 not (file unchanged).
   JPEG is written from RGB24 only: CVX_WriteToFileRGBA32 refuses ".jpg". The codec table is
   CVX_GetCatalogueEntry(CVX_CATALOGUE_FORMATS, ...), printed by `cvx --list formats`. */
CVX_API int32_t CVX_CALL CVX_WriteToFileRGB24(const uint8_t* src, int32_t width, int32_t height,
                                              const char* path, const char* ext,
                                              int32_t dpi) CVX_NOEXCEPT;
/* Writes RGBA32 pixels as ".png", ".tga" or ".tif" (JPEG only from RGB24: see
   CVX_WriteToFileRGB24); 1 written, 0 not (file unchanged). */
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

/* ---- Clipboard, screen capture and scanners ----
   The display is $DISPLAY; each call opens its own connection and fails at once without
   one. A copied picture is served as image/png and image/bmp by the corvex-clipd helper
   after the call returns, until another program takes the clipboard. */

/* Copies the current layer (alpha masked by the selection when the mask is enabled);
   nothing without a picture-sized current layer. */
CVX_API void CVX_CALL CVX_ToClipboard(void) CVX_NOEXCEPT;
/* Copies the rectangle between two corners, given either way round, clipped to the
   picture; nothing when empty. */
CVX_API void CVX_CALL CVX_ToClipboardRect(int32_t x0, int32_t y0, int32_t x1,
                                          int32_t y1) CVX_NOEXCEPT;
/* Copies a w x h RGBA32 image; with the mask enabled its alpha is masked in place where it
   overlaps the picture. */
CVX_API void CVX_CALL CVX_RGBA32ToClipboard(uint8_t* rgba, int32_t w, int32_t h) CVX_NOEXCEPT;
/* The clipboard's image into the transfer image: 1, or 0 with the transfer image kept. */
CVX_API uint8_t CVX_CALL CVX_FromClipboard(void) CVX_NOEXCEPT;
/* Pastes the clipboard's image onto the current layer by its alpha, weighted, its corner
   at (x, y) (its centre when centred is 1); the transfer image is deleted. 1 when pasted. */
CVX_API int32_t CVX_CALL CVX_FromClipboardInto(int32_t x, int32_t y, int32_t centred) CVX_NOEXCEPT;
/* The whole screen into the transfer image (alpha 255); 1 on success. */
CVX_API int32_t CVX_CALL CVX_ScreenCapture(void) CVX_NOEXCEPT;
/* The screen pasted onto the current layer at (0, 0) as CVX_FromClipboardInto does. */
CVX_API int32_t CVX_CALL CVX_ScreenCaptureInto(void) CVX_NOEXCEPT;
/* 1 when the scanner library lists at least one device. */
CVX_API int32_t CVX_CALL CVX_IsTwain(void) CVX_NOEXCEPT;
/* Checks the scanner device setting: an automatic one becomes the first device listed (1);
   a listed name gives 1; otherwise 0 and the setting stays. */
CVX_API int32_t CVX_CALL CVX_TwainSelectSource(void) CVX_NOEXCEPT;
/* Scans from the set device (or the first listed) with the set options into the transfer
   image; 1 on success, else 0 with the transfer image kept. The scan runs in a helper
   process, which is killed (and the call gives 0) when it sends nothing for
   CORVEX_SCAN_TIMEOUT seconds (environment, default 120). */
CVX_API int32_t CVX_CALL CVX_TwainAcquire(void) CVX_NOEXCEPT;
/* The scanner device to use (a copy is kept; NULL or "" = automatic); returns 1. */
CVX_API int32_t CVX_CALL CVX_SetScannerDevice(const char* name) CVX_NOEXCEPT;
/* The device setting, "" when automatic. */
CVX_API const char* CVX_CALL CVX_GetScannerDevice(void) CVX_NOEXCEPT;
/* Device options set before each scan: "name=value" items split at ';' ("mode=Color;
   resolution=100"); "" or NULL for the device's defaults. 1, or 0 with the old list kept
   when an item lacks '=' or a name. */
CVX_API int32_t CVX_CALL CVX_SetScannerOptions(const char* text) CVX_NOEXCEPT;
/* The device names, one per line (no newline after the last); "" if none. Valid until the
   next call. */
CVX_API const char* CVX_CALL CVX_GetScannerDevices(void) CVX_NOEXCEPT;

/* ---- Tablet ---- */

/* Opens the tablet context for the X window whose id `window` holds (closing an open one
   first): on the recording named by $CORVEX_TABLET_REPLAY when set, else on the first pen
   device under /dev/input. 1 when a context with a pressure axis opened, else 0. */
CVX_API int32_t CVX_CALL CVX_InitTablet(void* window) CVX_NOEXCEPT;
/* Positions become relative to the window's top-left corner on the screen; 1 on success,
   0 (origin kept) without a context, a window or a display. */
CVX_API int32_t CVX_CALL CVX_SetTabletOrigin(void) CVX_NOEXCEPT;
/* Closes the context: 1 if one was open, else 0. */
CVX_API int32_t CVX_CALL CVX_CloseTablet(void) CVX_NOEXCEPT;
/* Sets the last pressure to 10 and drops the packets that arrived; returns the count
   dropped (0 without a context). */
CVX_API int32_t CVX_CALL CVX_ResetTabletPressure(void) CVX_NOEXCEPT;
/* Fetches the next batch of up to 256 packets; returns its count. */
CVX_API int32_t CVX_CALL CVX_ReadTabletPackets(void) CVX_NOEXCEPT;
/* Pressure 1-100 of packet `index` of the last batch, which becomes the last pressure. For
   an index the batch does not hold: the last pressure, which then rises by 25 up to 100;
   without a context the last pressure (100 at first, 10 after a reset). */
CVX_API int32_t CVX_CALL CVX_ReadTabletPressure(uint32_t index) CVX_NOEXCEPT;
/* Pressure 0-100 of packet `index`, the last pressure unchanged; 0 if there is none. */
CVX_API int32_t CVX_CALL CVX_ReadRawTabletPressure(uint32_t index) CVX_NOEXCEPT;
/* 1 if packet `index` comes from the eraser end (status bit 4), else 0. */
CVX_API int32_t CVX_CALL CVX_IsPacketInvert(uint32_t index) CVX_NOEXCEPT;
/* The status word of packet `index` (16: eraser; 1: the pen left proximity), else 0. */
CVX_API uint32_t CVX_CALL CVX_PacketStatus(uint32_t index) CVX_NOEXCEPT;
/* Packet `index`'s screen x minus the origin's x; 0 if there is no such packet. */
CVX_API int32_t CVX_CALL CVX_ReadTabletX(uint32_t index) CVX_NOEXCEPT;
/* Packet `index`'s screen y (downward) minus the origin's y; 0 if there is no such packet. */
CVX_API int32_t CVX_CALL CVX_ReadTabletY(uint32_t index) CVX_NOEXCEPT;

/* ---- System services ---- */

/* The X resource corvex.background (class Corvex.Background) as red in bits 0-7, green in
   8-15, blue in 16-23; 0x00F0F0F0 when there is none. */
CVX_API uint32_t CVX_CALL CVX_GetWindowBackgroundColor(void) CVX_NOEXCEPT;
/* The X resource corvex.foreground (class Corvex.Foreground), same layout; 0 when none. */
CVX_API uint32_t CVX_CALL CVX_GetWindowTextColor(void) CVX_NOEXCEPT;
/* Memory figures in MiB (saturating at 4294967295; 0 when unreadable): physical memory,
   swap, and the process's address space (soft RLIMIT_AS or the user address space; the
   available part is that less the mapped size). */
CVX_API uint32_t CVX_CALL CVX_GetTotalPhyMemory(void) CVX_NOEXCEPT;
CVX_API uint32_t CVX_CALL CVX_GetAvailPhyMemory(void) CVX_NOEXCEPT;
CVX_API uint32_t CVX_CALL CVX_GetTotalPgMemory(void) CVX_NOEXCEPT;
CVX_API uint32_t CVX_CALL CVX_GetAvailPgMemory(void) CVX_NOEXCEPT;
CVX_API uint32_t CVX_CALL CVX_GetTotalVirMemory(void) CVX_NOEXCEPT;
CVX_API uint32_t CVX_CALL CVX_GetAvailVirMemory(void) CVX_NOEXCEPT;
/* "/usr/share", in an engine buffer that stays valid until the next call. */
CVX_API const char* CVX_CALL CVX_GetDirInfo(void) CVX_NOEXCEPT;
/* Renames oldPath to newPath unless newPath exists; 1 on success, else 0 with nothing
   moved (also across file systems). */
CVX_API int32_t CVX_CALL CVX_RenameFile(const char* oldPath, const char* newPath) CVX_NOEXCEPT;
/* Accepted and ignored. */
CVX_API void CVX_CALL CVX_SetGrid(int32_t value) CVX_NOEXCEPT;
/* Accepted and ignored. */
CVX_API void CVX_CALL CVX_SetGridSpacing(int32_t value) CVX_NOEXCEPT;
/* Runs the fixed Lua chunk "a = 1+1"; a failure is stored as the last error "Lua Script
   Error: " and the message. The argument is not read. */
CVX_API void CVX_CALL CVX_LuaFilter(int32_t value) CVX_NOEXCEPT;
/* ---- Video recording ---- */

/* Opens a new AVI recording at path with periodMs milliseconds per frame (frame rate
   1000 / periodMs) and makes it current; a recording that was current is completed as
   CVX_CloseAVI does. NULL, with no file touched and the current recording kept, for a period
   below 1, a NULL or empty path, or a file that cannot be created. */
CVX_API void* CVX_CALL CVX_CreateAVI(const char* path, int32_t periodMs) CVX_NOEXCEPT;
/* Adds the BMP file path (any bit depth) as the next frame, a key frame; the first frame
   fixes the size and opens the encoder set by CVX_SetAVICodec. 1 when written, else 0: a
   missing or malformed file or a frame of another size is skipped; an encoder that cannot
   open at the first frame's size or a failed write makes every later frame 0. */
CVX_API int32_t CVX_CALL CVX_WriteAVI(const char* path) CVX_NOEXCEPT;
/* Completes (index and final headers) and closes the current recording; returns 0. */
CVX_API int32_t CVX_CALL CVX_CloseAVI(void) CVX_NOEXCEPT;
/* Sets the encoder of the next recording by name ("rawvideo", the default, stores
   uncompressed 24-bit bitmap rows; "mjpeg", "png", "ffv1", "mpeg4", ...): 1 when it names a
   video encoder an AVI file can hold, else 0 with the setting kept. */
CVX_API int32_t CVX_CALL CVX_SetAVICodec(const char* name) CVX_NOEXCEPT;
/* The current encoder name; valid until the next successful CVX_SetAVICodec. */
CVX_API const char* CVX_CALL CVX_GetAVICodec(void) CVX_NOEXCEPT;

/* ---- PDF export ---- */

/* Empties the list of images and the slide-show setting; returns 1. */
CVX_API int32_t CVX_CALL CVX_I2PDF_Reset(void) CVX_NOEXCEPT;
/* Appends an image file (any readable format) as the next page; 1 when appended, 0 for a
   NULL or empty path, a missing file or one that is not a recognised image. */
CVX_API int32_t CVX_CALL CVX_I2PDF_AddImage(const char* path) CVX_NOEXCEPT;
/* Writes the listed images as one PDF at path, each a page at 96 dots per inch with a
   border of 20 in grey (196, 196, 196); 1 when written, else 0 (an existing file unchanged).
   The listed files are deleted only after success; the list is emptied either way. */
CVX_API int32_t CVX_CALL CVX_I2PDF_MakePDF(const char* path) CVX_NOEXCEPT;
/* As CVX_I2PDF_MakePDF, as a slide show: every page shown 4 s with a 1 s box-in transition,
   the document opening full screen. */
CVX_API int32_t CVX_CALL CVX_I2PDF_MakePDFSlideshow(const char* path) CVX_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_CORVEX_H */
