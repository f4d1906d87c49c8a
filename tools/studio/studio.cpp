/*
 * Keeps its own record of the picture, its layers and its strokes beside the engine's, and carries
 * out operations as CVX_ calls. Those calls take no picture handle and work on shared engine
 * state, so record and engine must change together and calls must come one at a time. A stroke
 * runs from beginStroke through strokePoints, which sets dabs along the path, to closeStroke,
 * which merges the paint layer and saves the undo step. Operations that edit layers, step through
 * history or replace or save the picture close an open stroke first. Errors leave as Failure with
 * an HTTP status.
 */
#include "studio.h"

#include <corvex/corvex.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace studio {

namespace {

// Longest path a single request may paint, counted in dabs; beyond it the request is refused
// before any dab is drawn.
constexpr double kMaxDabsPerRequest = 200000;
// Largest view a request may ask for, in output pixels.
constexpr int64_t kMaxViewPixels = int64_t{4096} * 4096;
// Strokes that were closed early and may still receive points.
constexpr std::size_t kRecentStrokes = 32;

// The text stays until it is replaced, so code that judges or reports a particular call clears it
// with CVX_SetLastError("") beforehand.
std::string lastError() {
    const char* text = CVX_GetLastError();
    return text ? text : "";
}

std::string withEngineError(std::string message) {
    std::string e = lastError();
    if (!e.empty()) message += ": " + e;
    return message;
}

} // namespace

// Grows this rectangle to the smallest one holding both. {10, 10, 5, 5} with {20, 12, 10, 10}
// becomes {10, 10, 20, 12}. An empty rectangle adds nothing; without that test its position would
// stretch the result.
void Rect::add(const Rect& r) {
    if (r.empty()) return;
    if (empty()) {
        *this = r;
        return;
    }
    // The far edges must be worked out before x and y change, because w and h are measured from
    // the old corner.
    int32_t x1 = std::max(x + w, r.x + r.w), y1 = std::max(y + h, r.y + r.h);
    x = std::min(x, r.x);
    y = std::min(y, r.y);
    w = x1 - x;
    h = y1 - y;
}

// The part inside a picture of the given size: {-5, 0, 20, 10} in 100 by 100 gives {0, 0, 15, 10}.
// A rectangle wholly outside gives the empty one.
Rect Rect::clipped(int32_t width, int32_t height) const {
    int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    // Added in 64 bits, as x + w may exceed int32_t; the minimum with the picture's side brings it
    // back into range.
    int32_t x1 = std::min<int64_t>(int64_t{x} + w, width),
            y1 = std::min<int64_t>(int64_t{y} + h, height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

nlohmann::json Rect::json() const {
    // Empty becomes null, which clients can tell from a real area; otherwise the result is an
    // array of four numbers.
    if (empty()) return nullptr;
    return {x, y, w, h};
}

Studio::Studio(const Options& options) : options_(options) {
    CVX_IPLInit(0);
    // The engine's catalogues are read here, on the engine thread, before anyone serves them.
    blendModes();
    mixModes();
    resizeMethods();
    CVX_SetUndoLevels(options_.undoLevels);
    CVX_SetUndoMB(options_.undoMB);
    createPicture(options_.width, options_.height);
}

Studio::~Studio() {
    CVX_DeletePaintLayer();
    CVX_DeleteImage();
    CVX_IPLExit();
}

// ---- picture and layers ----

void Studio::createPicture(int32_t width, int32_t height) {
    // Strokes of the previous picture are forgotten, recent ones too, so late points for them get
    // a 404 instead of landing on the new picture. The caller must already have deleted the old
    // image.
    stroke_.reset();
    recent_.clear();
    for (auto& l : layers_)
        l.reset();
    CVX_CreateImage(nullptr, width, height, options_.dabLimit, 0);
    width_ = width;
    height_ = height;
    if (!CVX_CreateLayer(1, width, height) || !CVX_CreateLayer(2, width, height)) {
        CVX_DeleteImage();
        throw Failure(507, withEngineError("not enough memory for the picture"));
    }
    // CVX_Clear works on the selected layer, so slot 1, the background, has to be selected before
    // it is filled with opaque white.
    CVX_SetLayer(1);
    CVX_Clear(255, 255, 255, 255);
    layers_[1] = Layer{"Background"};
    layers_[2] = Layer{"Layer 1"};
    // "Layer 1" is already taken, so the next addLayer() makes "Layer 2".
    layerCounter_ = 1;
    pushOptions(1);
    pushOptions(2);
    select(2);
    // Comes last, so that undo cannot go back into the set-up of the picture.
    CVX_ClearUndo();
}

// Sends the recorded options to the engine, so the record must be changed first. The slot must
// exist, since the entry is used without a check.
void Studio::pushOptions(int32_t slot) {
    const Layer& l = *layers_[slot];
    CVX_SetLayerOptions(slot, l.visible, l.alphaLock, l.opacity, l.blend.c_str());
}

void Studio::requireLayer(int32_t slot) const {
    if (!exists(slot)) throw Failure(404, "no layer in slot " + std::to_string(slot));
}

// The nearest existing slot underneath: with slots 1, 2 and 5 in use, below(5) is 2. Slot 1 is a
// sure fallback because deleteLayer and mergeDown refuse to remove it.
int32_t Studio::below(int32_t slot) const {
    for (int32_t i = slot - 1; i >= 1; --i)
        if (exists(i)) return i;
    return 1;
}

int32_t Studio::above(int32_t slot) const {
    for (int32_t i = slot + 1; i < kLayerSlots; ++i)
        if (exists(i)) return i;
    return -1;
}

// The engine's layer and current_ change together; otherwise painting would go to one layer while
// state() reports another.
void Studio::select(int32_t slot) {
    CVX_SetLayer(slot);
    current_ = slot;
}

void Studio::addLayer() {
    closeStroke();
    // A new layer goes above the topmost one: with slots 1, 2 and 5 in use it gets 6. Only when
    // that would pass the last slot is the lowest gap from 2 upwards taken.
    int32_t top = 1;
    for (int32_t i = 1; i < kLayerSlots; ++i)
        if (exists(i)) top = i;
    int32_t slot = top + 1;
    if (slot >= kLayerSlots) {
        slot = -1;
        for (int32_t i = 2; i < kLayerSlots && slot < 0; ++i)
            if (!exists(i)) slot = i;
    }
    if (slot < 0)
        throw Failure(409, "all " + std::to_string(kLayerSlots - 2) + " layer slots are in use");
    if (!CVX_CreateLayer(slot, width_, height_))
        throw Failure(507, withEngineError("not enough memory for a layer"));
    // The counter goes up only after the engine has created the layer, and deleting does not lower
    // it, so a removed layer's default name is not given out again in the same picture.
    layers_[slot] = Layer{"Layer " + std::to_string(++layerCounter_)};
    pushOptions(slot);
    select(slot);
}

void Studio::deleteLayer(int32_t slot) {
    closeStroke();
    requireLayer(slot);
    if (slot == 1) throw Failure(400, "the background cannot be deleted");
    // Selection moves down before the layer goes, so that the engine is not left with a deleted
    // layer as its current one.
    if (slot == current_) select(below(slot));
    CVX_DeleteLayer(slot);
    layers_[slot].reset();
    pushOptions(current_); // recomputes the engine's top layer
    CVX_ClearUndo();       // entries name layer slots
}

void Studio::selectLayer(int32_t slot) {
    closeStroke();
    requireLayer(slot);
    select(slot);
}

void Studio::swapLayers(int32_t a, int32_t b) {
    closeStroke();
    requireLayer(a);
    requireLayer(b);
    if (a == 1 || b == 1) throw Failure(400, "the background stays at the bottom");
    if (a == b) return;
    CVX_SwapLayers(a, b);
    // Name and options travel with the pixels.
    std::swap(layers_[a], layers_[b]);
    // The selection follows the layer, not the slot: if a was current, b is now.
    select(current_ == a ? b : current_ == b ? a : current_);
    pushOptions(a);
    CVX_ClearUndo();
}

void Studio::setLayerOptions(int32_t slot, const LayerOptions& o) {
    closeStroke();
    requireLayer(slot);
    // Unset options keep the recorded value; pushOptions then sends the full set, as the engine
    // call takes them together.
    Layer& l = *layers_[slot];
    if (o.visible) l.visible = *o.visible;
    if (o.alphaLock) l.alphaLock = *o.alphaLock;
    if (o.opacity) l.opacity = *o.opacity;
    if (o.blend) l.blend = *o.blend;
    if (o.name) l.name = *o.name;
    pushOptions(slot);
}

void Studio::mergeDown(int32_t slot) {
    closeStroke();
    requireLayer(slot);
    if (slot == 1) throw Failure(400, "there is no layer below the background");
    int32_t lower = below(slot);
    CVX_SetLastError("");
    // The upper slot is freed only after the engine reports success, so a refused merge leaves
    // both layers in place.
    if (CVX_MergeLayer(slot, lower) == 0)
        throw Failure(409, withEngineError("the merge was refused"));
    CVX_DeleteLayer(slot);
    layers_[slot].reset();
    select(lower);
    pushOptions(lower);
    CVX_ClearUndo();
}

void Studio::newPicture(int32_t width, int32_t height) {
    closeStroke();
    CVX_DeletePaintLayer();
    CVX_DeleteImage();
    createPicture(width, height);
}

// ---- strokes ----

void Studio::applyBrush(Stroke& s) {
    // Loads the brush into the engine's shared tool settings. openStroke calls it for each stroke,
    // so nothing is left over from the one before.
    const Brush& b = s.brush;
    const GritPreset& grit = gritPresets()[static_cast<std::size_t>(b.grit)];
    CVX_SetSize(b.size);
    CVX_SetColor(b.red, b.green, b.blue);
    // Takes one channel out of a packed bank: 0xff8000 gives 255 at shift 16, 128 at shift 8 and 0
    // at shift 0.
    auto bank = [&](int i, int shift) { return (b.banks[i] >> shift) & 255; };
    CVX_SetColorBanks(bank(0, 16), bank(0, 8), bank(0, 0), bank(1, 16), bank(1, 8), bank(1, 0),
                      bank(2, 16), bank(2, 8), bank(2, 0), bank(3, 16), bank(3, 8), bank(3, 0));
    // The first grit preset, index 0, sends a grit size of 0, so the brush's own gritSize has no
    // effect with it.
    CVX_SetTool(1.0f, b.grit > 0 ? b.gritSize : 0, grit.cellLevel, grit.pixelLevel, b.softness,
                b.colorVary, 6, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0);
    CVX_SetDensity(b.density);
    CVX_SetPixColorVary(0);
    CVX_SetPixLumVary(b.lumVary);
    CVX_SetMixMode(b.mixMode, b.mixAmount);
    CVX_SetAlphaLevel(0);
    CVX_SetAlphaLocked(0);
    CVX_SetColorLocked(0);
    CVX_SetBlobLocked(0);
    CVX_SetSolidBrushMode(0);
    CVX_SetImageBrushMode(0);
    CVX_SetRotateBrushMode(0, 0);
    // An even-opacity stroke paints full-strength dabs into the paint layer, which is shown
    // at the brush alpha above the current layer and merged into it when the stroke ends.
    s.paintLayer = b.glaze && !b.eraser && b.mixMode == 32;
    if (s.paintLayer) {
        CVX_CreatePaintLayer(b.alpha, "Normal");
        CVX_ClearPaintLayer();
    } else {
        CVX_DeletePaintLayer();
    }
    // drawnAlpha and drawnSize record what the engine is set to, so that dab() calls it only for a
    // change. The size is the one CVX_SetScaleSize returns.
    s.drawnAlpha = s.paintLayer ? 100 : b.alpha;
    CVX_SetAlpha(s.drawnAlpha);
    s.drawnSize = CVX_SetScaleSize(b.size);
}

// Serves new and continued strokes alike. Id, brush, last point and carry come over from s, while
// painted and bounds start afresh, so a continued stroke gets an undo step of its own.
void Studio::openStroke(const Stroke& s) {
    stroke_ = s;
    stroke_->painted = false;
    stroke_->bounds = {};
    stroke_->touched = std::chrono::steady_clock::now();
    applyBrush(*stroke_);
}

// Ends the open stroke, if there is one, and returns the area it touched. The paint layer must be
// merged before the undo buffer is saved, so that the step holds the finished layer. A stroke
// without a dab saves no step.
Rect Studio::closeStroke() {
    if (!stroke_) return {};
    Stroke s = *stroke_;
    stroke_.reset();
    if (s.paintLayer) mergePaintLayer(s.bounds.clipped(width_, height_));
    if (s.painted) CVX_SaveUndoBuffer();
    recent_[s.id] = s;
    // Points for a stroke that has dropped out of this list are answered with 404.
    while (recent_.size() > kRecentStrokes)
        recent_.erase(recent_.begin());
    return s.bounds.clipped(width_, height_);
}

// The engine merges the paint layer over the whole picture, and even its untouched
// (transparent) pixels round the layer below down by a unit. Only the stroke's own rectangle
// is kept from the merge, so the rest of the layer stays exactly as it was and the undo step,
// which holds that rectangle, restores the layer exactly.
void Studio::mergePaintLayer(const Rect& keep) {
    // Four 16-bit channels per pixel: a picture 100 wide has 400 values in a row, which are the
    // 800 bytes passed as the row length below.
    std::size_t stride = std::size_t(width_) * 4;
    std::vector<uint16_t> before(stride * height_), merged;
    // Must be read before the merge, as it is the copy from which the surroundings are restored.
    bool saved = CVX_GetRGBA64Layer(before.data(), width_ * 8, current_) != 0;
    CVX_MergePaintLayer(current_);
    CVX_DeletePaintLayer();
    if (!saved || keep.empty()) return;
    merged.resize(before.size());
    if (!CVX_GetRGBA64Layer(merged.data(), width_ * 8, current_)) return;
    // Copies the merged rows of the rectangle into the earlier copy, which is then written back
    // whole. keep must lie inside the picture; closeStroke passes it clipped.
    for (int32_t y = keep.y; y < keep.y + keep.h; ++y)
        std::copy_n(merged.data() + y * stride + std::size_t(keep.x) * 4, std::size_t(keep.w) * 4,
                    before.data() + y * stride + std::size_t(keep.x) * 4);
    CVX_SetRGBA64Layer(before.data(), width_ * 8, current_);
}

// Only one stroke is open at a time, so a previous one is closed here, though its id stays usable
// through recent_. Nothing is painted until points arrive.
int64_t Studio::beginStroke(const Brush& brush) {
    closeStroke();
    Stroke s;
    s.id = nextStroke_++;
    s.brush = brush;
    openStroke(s);
    return s.id;
}

void Studio::dab(Stroke& s, double x, double y, double pressure, Rect& changed) {
    const Brush& b = s.brush;
    int32_t size = b.size;
    // Size 40 at pressure 0.25 gives a dab of 10; even at pressure 0 the size stays at least 1.
    if (b.pressure == Pressure::Size)
        size = std::max<int32_t>(1, static_cast<int32_t>(std::lround(b.size * pressure)));
    if (size != s.drawnSize) s.drawnSize = CVX_SetScaleSize(size);
    // With a paint layer the dabs are drawn at 100, because the brush alpha is already applied by
    // the layer.
    int32_t alpha = s.paintLayer ? 100 : b.alpha;
    if (b.pressure == Pressure::Alpha)
        alpha = std::max<int32_t>(1, static_cast<int32_t>(std::lround(alpha * pressure)));
    if (alpha != s.drawnAlpha) {
        CVX_SetAlpha(alpha);
        s.drawnAlpha = alpha;
    }
    if (b.eraser) CVX_SetEraseModeOn();
    CVX_DecDrawingLength();
    auto ix = static_cast<int32_t>(std::lround(x)), iy = static_cast<int32_t>(std::lround(y));
    CVX_DrawDabGrit(ix, iy);
    // A square around the centre: size 10 at (50, 50) adds {45, 45, 10, 10}. It may reach outside
    // the picture; callers clip it.
    changed.add({ix - s.drawnSize / 2, iy - s.drawnSize / 2, s.drawnSize, s.drawnSize});
    s.painted = true;
}

// Sets dabs at even distances along the path, across segments and requests. The stroke keeps the
// last point and, in carry, the distance still to go until the next dab, so it does not matter how
// the client splits its points.
Rect Studio::strokePoints(int64_t id, const std::vector<Point>& points) {
    if (!stroke_ || stroke_->id != id) {
        auto it = recent_.find(id);
        if (it == recent_.end()) throw Failure(404, "unknown stroke " + std::to_string(id));
        // A stroke closed early is reopened from its record. The entry is copied and removed
        // before closeStroke(), which itself adds to recent_ and may drop entries from it.
        Stroke continued = it->second;
        recent_.erase(it);
        closeStroke();
        openStroke(continued);
    }
    Stroke& s = *stroke_;
    const Brush& b = s.brush;
    auto stepAt = [&](double pressure) {
        double side = b.pressure == Pressure::Size ? std::max(1.0, b.size * pressure) : b.size;
        // Size 40 with spacing 25 gives a step of 10, or 5 when pressure 0.5 halves the side. The
        // minimum of 1 makes sure that the loop below advances.
        return std::max(1.0, side * b.spacing / 100.0);
    };
    // Refuse paths that would take unreasonably many dabs before painting any of them.
    double length = 0, lx = s.lastX, ly = s.lastY;
    bool has = s.hasLast;
    for (const Point& p : points) {
        if (has) length += std::hypot(p.x - lx, p.y - ly);
        lx = p.x;
        ly = p.y;
        has = true;
    }
    // With size pressure the side may shrink to 1, so the smallest possible step is assumed. At
    // size 40 and spacing 25, a path may be 2000000 pixels long with a fixed size, but 200000 with
    // size pressure.
    double minStep = b.pressure == Pressure::Size ? std::max(1.0, b.spacing / 100.0) : stepAt(1);
    if (length / minStep > kMaxDabsPerRequest)
        throw Failure(400, "the stroke segment is too long for one request");

    Rect changed;
    for (const Point& p : points) {
        if (!s.hasLast) {
            // The first point gets a dab at once, so a single click leaves a mark.
            dab(s, p.x, p.y, p.pressure, changed);
            s.carry = stepAt(p.pressure);
        } else {
            double dx = p.x - s.lastX, dy = p.y - s.lastY, len = std::hypot(dx, dy);
            // A repeated point sets no dab, and skipping it avoids dividing by zero. Its pressure
            // is still taken over below.
            if (len > 0) {
                // With a step of 10 and a carry of 10, a segment of length 25 gets dabs at 10 and
                // 20. d ends at 30, so carry becomes 5 and the next segment's first dab falls 5
                // pixels in.
                double d = s.carry;
                while (d <= len) {
                    double t = d / len;
                    double pressure = s.lastPressure + (p.pressure - s.lastPressure) * t;
                    dab(s, s.lastX + dx * t, s.lastY + dy * t, pressure, changed);
                    d += stepAt(pressure);
                }
                s.carry = d - len;
            }
        }
        s.hasLast = true;
        s.lastX = p.x;
        s.lastY = p.y;
        s.lastPressure = p.pressure;
    }
    s.touched = std::chrono::steady_clock::now();
    // The stroke's bounds gather the area of each request for the merge at the end; the return
    // value covers this request alone.
    s.bounds.add(changed);
    return changed.clipped(width_, height_);
}

Rect Studio::endStroke(int64_t id) {
    // Merging the paint layer may change the look slightly: the whole stroke is redrawn.
    if (stroke_ && stroke_->id == id) return closeStroke();
    // Already closed by another operation or by idle(): the work is done, so this is no error and
    // there is nothing to redraw.
    if (recent_.count(id)) return {};
    throw Failure(404, "unknown stroke " + std::to_string(id));
}

void Studio::idle() {
    // Closing a stroke that has gone quiet merges it and saves its undo step. Points that come
    // later can still reopen it through recent_.
    if (stroke_ && std::chrono::steady_clock::now() - stroke_->touched > options_.strokeTimeout)
        closeStroke();
}

// ---- view and history ----

std::string Studio::renderBGR(const Rect& rect, const Zoom& zoom, int32_t width, int32_t height) {
    // Scale and view size are engine settings and must be in place before the render call. The
    // result has three bytes per pixel and rows without padding.
    CVX_SetScale(zoom.enlarge, zoom.reduce);
    CVX_SetViewSize(width, height);
    std::string bgr(static_cast<std::size_t>(width) * height * 3, '\0');
    CVX_Render(reinterpret_cast<uint8_t*>(bgr.data()), width * 3, rect.x, rect.y, rect.w, rect.h);
    return bgr;
}

Pixels Studio::view(const Rect& rect, const Zoom& zoom) {
    Pixels out;
    out.rect = rect.clipped(width_, height_);
    if (out.rect.empty()) return out;
    // Computed in 64 bits so that the product can be tested before anything is allocated.
    // Enlarging 100 pixels by 2 gives 200; reducing 101 by 4 gives 25, as the division drops the
    // rest.
    int64_t w = zoom.enlarge > 1 ? int64_t{out.rect.w} * zoom.enlarge : out.rect.w / zoom.reduce;
    int64_t h = zoom.enlarge > 1 ? int64_t{out.rect.h} * zoom.enlarge : out.rect.h / zoom.reduce;
    if (w * h > kMaxViewPixels) throw Failure(400, "the view is too large");
    // A strip of 3 pixels reduced by 4 has no output pixel; the answer then has its rectangle but
    // no image data.
    if (w == 0 || h == 0) return out;
    out.width = static_cast<int32_t>(w);
    out.height = static_cast<int32_t>(h);
    const std::string bgr = renderBGR(out.rect, zoom, out.width, out.height);
    out.rgba.resize(static_cast<std::size_t>(w * h * 4));
    const auto* src = reinterpret_cast<const uint8_t*>(bgr.data());
    auto* dst = reinterpret_cast<uint8_t*>(out.rgba.data());
    for (int64_t i = 0, n = w * h; i < n; ++i, src += 3, dst += 4) {
        // Turns the engine's blue, green, red order round and adds full opacity.
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = 255;
    }
    return out;
}

Rect Studio::undo() {
    return stepHistory(CVX_CanUndo, CVX_Undo);
}

Rect Studio::redo() {
    return stepHistory(CVX_CanRedo, CVX_Redo);
}

// One step back or forward; the step may land on another layer, which becomes the current one.
Rect Studio::stepHistory(int32_t (*can)(), int32_t (*step)()) {
    // Closing comes first, so an open stroke is saved as a step and undo can take it back. With
    // nothing to step to, the result is an empty area, not an error.
    closeStroke();
    if (!can()) return {};
    step();
    current_ = CVX_GetLayerNum();
    return whole();
}

// ---- files and the image menu ----

std::string Studio::tempPath(const char* name) const {
    return options_.tempDir + "/" + name;
}

void Studio::open(const std::string& bytes, bool asLayer) {
    closeStroke();
    // The name is fixed, so two uploads must not be handled at the same time.
    std::string path = tempPath("upload");
    {
        // The enclosing block closes the stream, so the bytes are on file before the engine reads
        // it.
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) throw Failure(507, "the upload could not be stored");
    }
    CVX_SetLastError("");
    uint8_t read = CVX_ReadFromFile(path.c_str());
    // Removed before the result is tested, so an unreadable upload leaves no file behind either.
    std::remove(path.c_str());
    if (!read) throw Failure(415, withEngineError("the file is not a readable image"));
    // Frees the engine's decoded image on each way out from here, including the exceptions below.
    struct Release {
        ~Release() { CVX_DeleteNewRGBA(); }
    } release;
    int32_t w = CVX_GetNewRGBAWidth(), h = CVX_GetNewRGBAHeight();
    // Tested before the old picture is deleted, so an image of unsuitable size leaves the current
    // work as it is.
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        throw Failure(415, "the image size is outside 1.." + std::to_string(kMaxSide));
    if (asLayer) {
        // addLayer() also selects the new layer, which is where CVX_SetInNewRGBA then puts the
        // image.
        addLayer();
        CVX_SetInNewRGBA();
        CVX_SaveUndoBuffer();
    } else {
        CVX_DeletePaintLayer();
        CVX_DeleteImage();
        createPicture(w, h);
        // The image goes into the background. Layer 2 is selected again afterwards, as in a new
        // picture, and the cleared history keeps undo from removing the image.
        select(1);
        CVX_SetInNewRGBA();
        select(2);
        CVX_ClearUndo();
    }
}

std::string Studio::save(const std::string& format) {
    closeStroke();
    const char* ext = format == "png" ? ".png" : format == "jpeg" ? ".jpg" : nullptr;
    if (!ext) throw Failure(400, "unknown format " + format);
    // The whole picture at full size, whatever the largest view is.
    std::string rgb = renderBGR(whole(), Zoom{}, width_, height_);
    // Swaps blue and red in place, because the writer takes RGB.
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        std::swap(rgb[i], rgb[i + 2]);
    std::string path = tempPath(format == "png" ? "save.png" : "save.jpg");
    CVX_SetLastError("");
    int32_t ok = CVX_WriteToFileRGB24(reinterpret_cast<const uint8_t*>(rgb.data()), width_, height_,
                                      path.c_str(), ext, 72);
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    f.close();
    std::remove(path.c_str());
    // Tested only after the temporary file has been read and removed, so a failed save leaves none
    // behind.
    if (!ok || bytes.empty())
        throw Failure(500, withEngineError("the picture could not be written"));
    return bytes;
}

void Studio::runMenu(const MenuEntry& entry, const MenuArgs& args) {
    closeStroke();
    CVX_DeletePaintLayer();
    CVX_SetLastError("");
    int32_t w = width_, h = height_;
    entry.run(args, w, h);
    // The error text is the only sign of failure looked at, which is why it is cleared before the
    // run.
    std::string error = lastError();
    if (!error.empty()) throw Failure(500, error);
    // run works on copies of the size. If it changed them, engine and members must both follow,
    // since clipping, views and buffer sizes depend on them.
    if (w != width_ || h != height_) {
        CVX_NewSize(nullptr, w, h, options_.dabLimit, 0);
        width_ = w;
        height_ = h;
    }
    select(current_);
    pushOptions(current_);
    CVX_ClearUndo();
}

// Does not close an open stroke, so dabs still in the paint layer are missing from these pixels
// until closeStroke merges them.
std::string Studio::layerPixels(int32_t slot) {
    requireLayer(slot);
    std::string rgba(std::size_t(width_) * height_ * 4, '\0');
    if (!CVX_GetRGBA32Layer(reinterpret_cast<uint8_t*>(rgba.data()), width_ * 4, slot))
        throw Failure(409, withEngineError("the layer could not be read"));
    return rgba;
}

// ---- state ----

nlohmann::json Studio::state() const {
    nlohmann::json layers = nlohmann::json::array();
    // Rising slot order lists the layers from the bottom up.
    for (int32_t i = 1; i < kLayerSlots; ++i) {
        if (!exists(i)) continue;
        const Layer& l = *layers_[i];
        layers.push_back({{"slot", i},
                          {"name", l.name},
                          {"visible", l.visible},
                          {"alphaLock", l.alphaLock},
                          {"opacity", l.opacity},
                          {"blend", l.blend}});
    }
    return {{"width", width_},
            {"height", height_},
            {"current", current_},
            {"layers", layers},
            {"canUndo", CVX_CanUndo() == 1},
            {"canRedo", CVX_CanRedo() == 1},
            {"undoMB", CVX_GetCurrentUndoMemory()},
            {"undoBudgetMB", CVX_GetTotalUndoMemory()},
            {"stroke", stroke_ ? nlohmann::json(stroke_->id) : nlohmann::json(nullptr)}};
}

// Static, with the dab limit passed in, so it can be called without touching the Studio object.
nlohmann::json Studio::catalogue(int32_t dabLimit) {
    nlohmann::json mix = nlohmann::json::array();
    for (const MixMode& m : mixModes())
        mix.push_back({{"number", m.number}, {"name", m.name}});
    nlohmann::json grit = nlohmann::json::array();
    for (const GritPreset& g : gritPresets())
        grit.push_back(g.name);
    nlohmann::json menu = nlohmann::json::array();
    for (const MenuEntry& e : imageMenu()) {
        nlohmann::json params = nlohmann::json::array();
        for (const MenuParam& p : e.params) {
            nlohmann::json row = {{"name", p.name}, {"kind", p.kind}};
            // Integer rows carry their range, other rows their choices and the preselected one;
            // parseMenuArgs in the server tells them apart in the same way.
            if (p.kind == "int") {
                row["min"] = p.min;
                row["max"] = p.max;
            } else {
                row["choices"] = p.choices();
                row["default"] = p.defaultChoice;
            }
            params.push_back(row);
        }
        menu.push_back({{"id", e.id}, {"label", e.label}, {"params", params}});
    }
    nlohmann::json zooms = nlohmann::json::array();
    // Written as "1/4" for reducing and "2" for enlarging.
    for (const Zoom& z : zoomLevels())
        zooms.push_back(z.reduce > 1 ? "1/" + std::to_string(z.reduce) : std::to_string(z.enlarge));
    return {{"blendModes", blendModes()}, {"mixModes", mix},
            {"gritPresets", grit},        {"menu", menu},
            {"zoomLevels", zooms},        {"maxBrushSize", dabLimit},
            {"maxSide", kMaxSide}};
}

} // namespace studio
