// Gaussian blur of byte planes through OpenCV's imgproc.
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/imaging.h"
#include "platform/imaging/pixel_size.h"

namespace cvx::platform::imaging {

bool blurImage(const ConstImageView& src, const ImageView& dst, int32_t strength) noexcept {
    if (!detail::validPair(src, dst) || src.bytesPerPixel != 1) return false;
    if (src.width != dst.width || src.height != dst.height || strength < 1) return false;
    const double sigma = static_cast<double>(strength) / 50.0;
    const double reach = std::ceil(3.0 * sigma);
    if (reach > 16384.0) return false; // a kernel no plane could need
    const int taps = 2 * static_cast<int>(reach) + 1;
    try {
        // Headers over the caller's memory: OpenCV writes dst in place and allocates only
        // its own row buffers.
        const cv::Mat in(src.height, src.width, CV_8UC1, const_cast<uint8_t*>(src.pixels),
                         static_cast<std::size_t>(src.stride));
        cv::Mat out(dst.height, dst.width, CV_8UC1, dst.pixels,
                    static_cast<std::size_t>(dst.stride));
        cv::GaussianBlur(in, out, cv::Size(taps, taps), sigma, sigma, cv::BORDER_REPLICATE);
        return out.data == dst.pixels;
    } catch (...) {
        return false;
    }
}

} // namespace cvx::platform::imaging
