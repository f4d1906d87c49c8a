// PDF documents of image pages, and the list of image files waiting for the next document.
//
// Every page holds one RGB image on a filled border; sizes are given in layout units, which
// `unitPoints` maps onto PDF points. Pages whose side would pass the largest page a PDF
// reader must accept (14400 points) are scaled down uniformly to fit. A slide show shows each
// page for a fixed time with a box-in transition and opens full screen. Nothing here throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cvx::platform::pdf {

// The image files of the next document in page order, and whether it is a slide show.
struct PendingDocument {
    std::vector<std::string> paths;
    bool slideShow = false;
};
// The one pending document of the process (owner: this component).
PendingDocument& pendingDocument() noexcept;
// Empties the list and clears the slide-show flag.
void clearPendingDocument() noexcept;
// Appends `path`; false when memory runs out (the list as it was).
bool appendPendingPath(const char* path) noexcept;

struct PageLayout {
    double unitPoints = 0.75;                  // points per layout unit
    int32_t border = 20;                       // units on each of the four sides
    uint8_t borderColour[3] = {196, 196, 196}; // red, green, blue
};

struct SlideShow {
    bool enabled = false;
    double displaySeconds = 4;
    double transitionSeconds = 1;
};

class PdfDocument {
  public:
    virtual ~PdfDocument() = default;
    // Appends a page of (width + 2 border) x (height + 2 border) units filled with the
    // border colour, with `rgb` (RGB24, rows top to bottom, packed) drawn width x height units
    // at border units from each edge, embedded losslessly (8-bit DeviceRGB, Flate).
    virtual bool addPage(const uint8_t* rgb, int32_t width, int32_t height) noexcept = 0;
    // The whole document as bytes; false (out emptied) when any step failed.
    virtual bool save(std::vector<uint8_t>& out) noexcept = 0;
};

// A new empty document; null when the library cannot start.
std::unique_ptr<PdfDocument> newPdfDocument(const PageLayout& layout,
                                            const SlideShow& show) noexcept;

} // namespace cvx::platform::pdf
