// Exports: PDF export.
#include "corvex/corvex.h"
#include "io/pdf.h"

using namespace cvx;

extern "C" {

int32_t CVX_I2PDF_Reset(void) noexcept {
    return io::pdfReset();
}
int32_t CVX_I2PDF_AddImage(const char* path) noexcept {
    return io::pdfAddImage(path);
}
// False selects the plain form; CVX_I2PDF_MakePDFSlideshow goes through the same pdfMake with
// true, so a change there reaches both exports.
int32_t CVX_I2PDF_MakePDF(const char* path) noexcept {
    return io::pdfMake(path, false);
}
int32_t CVX_I2PDF_MakePDFSlideshow(const char* path) noexcept {
    return io::pdfMake(path, true);
}

} // extern "C"
