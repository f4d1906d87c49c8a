/*
 * Converts colours between RGB and HSV or HSL, with hue in degrees and the other values expected
 * in 0..1. The HSL pair is built on the HSV pair, so both share one definition of hue.
 */
#include <algorithm>
#include <cmath>

#include "platform/script/filter_support.h"

namespace cvx::platform::script::detail {

void rgbToHsv(double r, double g, double b, double& h, double& s, double& v) noexcept {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    v = mx;
    s = mx > 0 ? d / mx : 0;
    // Grey has no hue and would divide by zero below. The added 6 keeps the red sector positive: r
    // 1, g 0, b 0.5 gives 5.5, so 330 degrees.
    if (d <= 0)
        h = 0;
    else if (mx == r)
        h = 60 * std::fmod((g - b) / d + 6, 6.0);
    else if (mx == g)
        h = 60 * ((b - r) / d + 2);
    else
        h = 60 * ((r - g) / d + 4);
}

void hsvToRgb(double h, double s, double v, double& r, double& g, double& b) noexcept {
    h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0) / 60.0;
    const int sector = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
}

void rgbToHsl(double r, double g, double b, double& h, double& s, double& l) noexcept {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    l = (mx + mn) / 2;
    double sv;
    // Lends s as a place for the unwanted HSV value; it is overwritten straight after.
    rgbToHsv(r, g, b, h, sv, s);
    s = d <= 0 ? 0 : d / (1 - std::fabs(2 * l - 1));
}

void hslToRgb(double h, double s, double l, double& r, double& g, double& b) noexcept {
    const double c = (1 - std::fabs(2 * l - 1)) * s;
    // l 0.25 with s 1 gives c 0.5 and v 0.5, so an HSV saturation of 1.
    const double v = l + c / 2;
    hsvToRgb(h, v > 0 ? c / v : 0, v, r, g, b);
}

} // namespace cvx::platform::script::detail
