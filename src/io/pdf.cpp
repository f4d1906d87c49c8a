// PDF export: every listed file decoded by content, composited over white, placed at 96 dots
// per inch (one unit a pixel, 0.75 points) and written through replaceFile.
#include "io/pdf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "io/replace_file.h"
#include "platform/imaging/codecs.h"
#include "platform/pdf/pdf_document.h"

namespace cvx::io {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// Document settings applied to every conversion.
constexpr double kPointsPerUnit = 72.0 / 96.0;
constexpr int32_t kBorder = 20;
constexpr uint8_t kBorderGrey = 196;
constexpr double kSlideSeconds = 4;
constexpr double kTransitionSeconds = 1;

uint8_t overWhite(uint8_t c, uint8_t a) noexcept {
    return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
}

// The file as RGB24: raster images with alpha composited over white, metafiles rendered at
// their own bounds on white. Empty when it cannot be read.
platform::OwnedImage decodePage(const std::string& path) noexcept {
    platform::ImageSource src;
    if (!src.openFile(path.c_str())) return {};
    const platform::Codec* codec = src.codec();
    if (!codec) return {};
    if (codec->render) return platform::readMetafile(src.bytes(), 0, 0, kWhite);
    const platform::OwnedImage rgba = platform::readImageToRGBA(src.bytes());
    if (rgba.empty()) return {};
    platform::OwnedImage rgb = platform::OwnedImage::allocate(rgba.width(), rgba.height(), 3);
    if (rgb.empty()) return {};
    const std::size_t n = static_cast<std::size_t>(rgba.width()) * rgba.height();
    const uint8_t* s = rgba.data();
    uint8_t* d = rgb.data();
    for (std::size_t i = 0; i < n; ++i, s += 4, d += 3) {
        d[0] = overWhite(s[0], s[3]);
        d[1] = overWhite(s[1], s[3]);
        d[2] = overWhite(s[2], s[3]);
    }
    return rgb;
}

bool sameFile(const struct stat& a, const struct stat& b) noexcept {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Builds and writes the document; false with nothing written on any failure.
bool writeDocument(const char* output, const std::vector<std::string>& paths,
                   bool slideShow) noexcept {
    platform::pdf::PageLayout layout;
    layout.unitPoints = kPointsPerUnit;
    layout.border = kBorder;
    layout.borderColour[0] = layout.borderColour[1] = layout.borderColour[2] = kBorderGrey;
    const platform::pdf::SlideShow show{slideShow, kSlideSeconds, kTransitionSeconds};
    const auto doc = platform::pdf::newPdfDocument(layout, show);
    if (!doc) return false;
    for (const std::string& path : paths) {
        const platform::OwnedImage page = decodePage(path);
        if (page.empty() || !doc->addPage(page.data(), page.width(), page.height())) return false;
    }
    std::vector<uint8_t> bytes;
    return doc->save(bytes) && replaceFile(output, bytes);
}

// Deletes the converted files, except any that is now the output itself.
void deleteSources(const char* output, const std::vector<std::string>& paths) noexcept {
    struct stat out {};
    const bool haveOut = ::stat(output, &out) == 0;
    for (const std::string& path : paths) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        if (haveOut && sameFile(st, out)) continue;
        ::unlink(path.c_str());
    }
}

} // namespace

int32_t pdfReset() noexcept {
    platform::pdf::clearPendingDocument();
    return 1;
}

int32_t pdfAddImage(const char* path) noexcept {
    if (!path || !*path) return 0;
    platform::ImageSource src;
    if (!src.openFile(path) || !src.codec()) return 0;
    return platform::pdf::appendPendingPath(path) ? 1 : 0;
}

int32_t pdfMake(const char* output, bool slideShow) noexcept {
    platform::pdf::PendingDocument& pending = platform::pdf::pendingDocument();
    const std::vector<std::string> paths = std::exchange(pending.paths, {});
    const bool show = slideShow || pending.slideShow;
    platform::pdf::clearPendingDocument();
    if (!output || !*output || paths.empty()) return 0;
    if (!writeDocument(output, paths, show)) return 0;
    deleteSources(output, paths);
    return 1;
}

} // namespace cvx::io
