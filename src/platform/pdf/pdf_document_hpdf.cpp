// PDF documents over libharu. Its error handler only records the failure (it never throws or
// jumps), and every call's status is checked as well.
#include "platform/pdf/pdf_document.h"

#include <algorithm>
#include <new>

#include <hpdf.h>

namespace cvx::platform::pdf {

namespace {

constexpr double kMaxPageSide = HPDF_MAX_PAGE_SIZE; // points

void recordError(HPDF_STATUS, HPDF_STATUS, void* user) {
    *static_cast<bool*>(user) = true;
}

// `failed_` is sticky: once a library call fails, addPage and save refuse to go on, so a damaged
// document is never handed out. start() must have succeeded before either is called, as they use
// `doc_` without checking it.
class HpdfDocument final : public PdfDocument {
  public:
    HpdfDocument(const PageLayout& layout, const SlideShow& show) noexcept
        : layout_(layout), show_(show) {}
    ~HpdfDocument() override {
        if (doc_) HPDF_Free(doc_);
    }

    bool start() noexcept {
        // The library keeps the address of `failed_` for its handler, so this object must stay
        // where it is for as long as the document lives.
        doc_ = HPDF_New(recordError, &failed_);
        if (!doc_) return false;
        if (HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL) != HPDF_OK) failed_ = true;
        if (show_.enabled && HPDF_SetPageMode(doc_, HPDF_PAGE_MODE_FULL_SCREEN) != HPDF_OK)
            failed_ = true;
        return !failed_;
    }

    bool addPage(const uint8_t* rgb, int32_t width, int32_t height) noexcept override {
        // Unusable arguments are turned down without marking the document as failed, so further
        // pages can still be added.
        if (failed_ || !rgb || width < 1 || height < 1) return false;
        const double b = layout_.border;
        double unit = layout_.unitPoints;
        const double side = std::max(width + 2 * b, height + 2 * b) * unit;
        // Both sides shrink by the same factor. A 20000 unit wide image with border 20 at 0.75
        // points makes 20040 * 0.75 = 15030 points, so the unit becomes 0.75 * 14400 / 15030,
        // about 0.7186, and the side exactly 14400.
        if (side > kMaxPageSide) unit *= kMaxPageSide / side;
        const auto pageW = static_cast<HPDF_REAL>((width + 2 * b) * unit);
        const auto pageH = static_cast<HPDF_REAL>((height + 2 * b) * unit);

        HPDF_Image image =
            HPDF_LoadRawImageFromMem(doc_, rgb, static_cast<HPDF_UINT>(width),
                                     static_cast<HPDF_UINT>(height), HPDF_CS_DEVICE_RGB, 8);
        // The image is loaded first, so a failure there adds no empty page.
        HPDF_Page page = image ? HPDF_AddPage(doc_) : nullptr;
        if (!page) return fail();
        const HPDF_REAL r = layout_.borderColour[0] / 255.0f;
        const HPDF_REAL g = layout_.borderColour[1] / 255.0f;
        const HPDF_REAL bl = layout_.borderColour[2] / 255.0f;
        const auto inset = static_cast<HPDF_REAL>(b * unit);
        // The order matters: the fill colour is set before the rectangle is filled, and the image
        // is painted last because later painting covers earlier. The first failing call stops the
        // chain.
        bool ok =
            HPDF_Page_SetWidth(page, pageW) == HPDF_OK &&
            HPDF_Page_SetHeight(page, pageH) == HPDF_OK &&
            HPDF_Page_SetRGBFill(page, r, g, bl) == HPDF_OK &&
            HPDF_Page_Rectangle(page, 0, 0, pageW, pageH) == HPDF_OK &&
            HPDF_Page_Fill(page) == HPDF_OK &&
            HPDF_Page_DrawImage(page, image, inset, inset, static_cast<HPDF_REAL>(width * unit),
                                static_cast<HPDF_REAL>(height * unit)) == HPDF_OK;
        if (ok && show_.enabled)
            ok = HPDF_Page_SetSlideShow(page, HPDF_TS_BOX_IN,
                                        static_cast<HPDF_REAL>(show_.displaySeconds),
                                        static_cast<HPDF_REAL>(show_.transitionSeconds)) == HPDF_OK;
        // The handler may have recorded an error that no return status showed, so both are
        // checked.
        return ok && !failed_ ? true : fail();
    }

    bool save(std::vector<uint8_t>& out) noexcept override {
        out.clear();
        // Writes the document into the library's own memory stream, whose size is then known and
        // can be read back in one go.
        if (failed_ || HPDF_SaveToStream(doc_) != HPDF_OK) return fail();
        const HPDF_UINT32 size = HPDF_GetStreamSize(doc_);
        try {
            out.resize(size);
        } catch (...) {
            return fail();
        }
        // Passed in as the room in the buffer and returned as the bytes read; a short read counts
        // as failure.
        HPDF_UINT32 got = size;
        const HPDF_STATUS rc = HPDF_ReadFromStream(doc_, out.data(), &got);
        if ((rc != HPDF_OK && rc != HPDF_STREAM_EOF) || got != size || size == 0) {
            out.clear();
            return fail();
        }
        // Reaching the end of the stream is reported through the handler too; it is not an
        // error here.
        return true;
    }

  private:
    // Marks the document as failed and returns false, so callers can return its result directly.
    bool fail() noexcept {
        failed_ = true;
        return false;
    }

    PageLayout layout_;
    SlideShow show_;
    HPDF_Doc doc_ = nullptr;
    bool failed_ = false;
};

} // namespace

PendingDocument& pendingDocument() noexcept {
    // Built on the first call and shared by all later ones.
    static PendingDocument pending;
    return pending;
}

void clearPendingDocument() noexcept {
    PendingDocument& p = pendingDocument();
    p.paths.clear();
    p.slideShow = false;
}

bool appendPendingPath(const char* path) noexcept {
    if (!path) return false;
    try {
        // Both the string and the growing list may throw; emplace_back at the end then leaves the
        // list unchanged.
        pendingDocument().paths.emplace_back(path);
        return true;
    } catch (...) {
        return false;
    }
}

std::unique_ptr<PdfDocument> newPdfDocument(const PageLayout& layout,
                                            const SlideShow& show) noexcept {
    std::unique_ptr<HpdfDocument> doc(new (std::nothrow) HpdfDocument(layout, show));
    // Starting is separate from construction because the constructor has no way to report failure.
    // If it fails, the unique_ptr destroys the object, which frees any library document already
    // made.
    if (!doc || !doc->start()) return nullptr;
    return doc;
}

} // namespace cvx::platform::pdf
