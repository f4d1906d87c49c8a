// PDF export: image files gathered in page order into one document, as plain pages or as a
// slide show. Published header of io/.
#pragma once

#include <cstdint>

namespace cvx::io {

// Empties the list of images and the slide-show setting; returns 1.
int32_t pdfReset() noexcept;
// Appends the image file `path` as the next page: 1 when appended, 0 for a null or empty
// path, a missing file or one that is not a recognised image.
int32_t pdfAddImage(const char* path) noexcept;
// Writes the listed images as one document at `output` (each image one page at 96 dots per
// inch on a grey border of 20 on every side; as a slide show when `slideShow`): 1 when the
// document was written, else 0. The output is replaced only by a complete document; the
// listed files are deleted only after that (a listed file that is the output itself never).
// The list and the setting are cleared afterwards either way.
int32_t pdfMake(const char* output, bool slideShow) noexcept;

} // namespace cvx::io
