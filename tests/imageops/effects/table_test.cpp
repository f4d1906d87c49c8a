// Every built effect on the fixture: its change (exact where the arithmetic is fixed, identity
// at its neutral values), the alpha lock honoured and a protected half left bit-identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "effects_fixture.h"
#include "imageops/effects/catalogue.h"
#include "platform/script/script_file.h"

using namespace cvxtest;

namespace {

using Check = std::function<void(const Rgba& before, const Rgba& after)>;

// One name may have several cases, typically one at neutral settings and one that moves pixels.
// The alpha lock and protection tests run the same calls but ignore the check.
struct Case {
    const char* name;
    Call call;
    Check check;
};

Call v(std::array<int32_t, 6> values, int32_t flag1 = 0) {
    Call c;
    c.v = values;
    c.flag1 = flag1;
    return c;
}

// Checks take the picture before first and the one after second. This one compares all four
// channels, so a neutral setting may not disturb alpha either.
void identity(const Rgba& b, const Rgba& a) {
    EXPECT_EQ(a, b);
}

// The weakest check: one differing byte anywhere, alpha included, is enough. It serves rows whose
// exact result is not computed here.
void changed(const Rgba& b, const Rgba& a) {
    EXPECT_NE(a, b);
}

// Colour channels follow f, alpha stays.
Check perColour(std::function<int(int)> f) {
    // The function is captured by value because the returned check outlives this call. Its result
    // is compared as an int with a byte, so f must clamp for itself, as the brightness case does
    // with its min.
    return [f](const Rgba& b, const Rgba& a) {
        for (size_t i = 0; i < b.size(); ++i)
            EXPECT_EQ(a[i], i % 4 == 3 ? b[i] : f(b[i])) << "byte " << i;
    };
}

// Every pixel's colour is grey (R = G = B); `binary` allows only 0 and 255; not uniform.
Check grey(bool binary = false) {
    return [binary](const Rgba& b, const Rgba& a) {
        std::set<int> levels;
        for (size_t i = 0; i < a.size(); i += 4) {
            EXPECT_EQ(a[i], a[i + 1]);
            EXPECT_EQ(a[i], a[i + 2]);
            EXPECT_EQ(a[i + 3], b[i + 3]);
            levels.insert(a[i]);
            if (binary) {
                EXPECT_TRUE(a[i] == 0 || a[i] == 255);
            }
        }
        // A grey result with only one level would satisfy the loop above even if the row had wiped
        // the picture, so at least two levels are required.
        EXPECT_GT(levels.size(), 1u);
    };
}

// Window statistic of radius 1 per channel, edges replicated.
Check window(std::function<double(const std::vector<int>&)> stat, int tolerance = 0) {
    return [stat, tolerance](const Rgba& b, const Rgba& a) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                for (int c = 0; c < 4; ++c) {
                    std::vector<int> w;
                    // Clamping repeats edge pixels, so the window has nine samples everywhere. At
                    // the corner (0, 0) the corner pixel itself is counted four times.
                    for (int j = -1; j <= 1; ++j)
                        for (int i = -1; i <= 1; ++i)
                            w.push_back(at(b, std::clamp(x + i, 0, kW - 1),
                                           std::clamp(y + j, 0, kH - 1), c));
                    // Half values round up, so 43.5 becomes 44. The tolerance is for statistics
                    // built on logarithms or reciprocals, where a small floating-point difference
                    // can tip the rounding.
                    const int want = static_cast<int>(std::floor(stat(w) + 0.5));
                    EXPECT_NEAR(at(a, x, y, c), want, tolerance) << x << "," << y << " c" << c;
                }
    };
}

double mean(const std::vector<int>& w) {
    double s = 0;
    for (int v : w)
        s += v;
    return s / w.size();
}

// The picture moved: after(x, y) = before(map(x, y)), or `fill` where map gives nothing.
Check moved(std::function<bool(int, int, int&, int&)> map,
            std::array<int, 4> fill = {255, 0, 0, 0}) {
    // The default fill is the default colour of Call, red 255 with no green or blue, at alpha 0.
    return [map, fill](const Rgba& b, const Rgba& a) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Starting from the pixel's own position lets a map change one coordinate only.
                // When it returns true, both must lie inside the picture, because at() does no
                // range check.
                int sx = x, sy = y;
                const bool inside = map(x, y, sx, sy);
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(at(a, x, y, c), inside ? at(b, sx, sy, c) : fill[c])
                        << x << "," << y << " c" << c;
            }
    };
}

// Texture scripts for the table, written once into the test's temporary directory: a flat
// colour (red 200, green 60, blue 30) and a flat grey 128.
const char* textureScript(bool grey) {
    // The paths are static because a Case keeps only a raw pointer to the text; the strings must
    // stay alive and unchanged as long as the table does.
    static const std::string dir = testing::TempDir();
    static std::string paths[2];
    std::string& path = paths[grey];
    if (path.empty()) {
        cvx::platform::script::ScriptFile s;
        s.width = 3;
        s.height = 2;
        // The bytes are stored blue first, so 30, 60, 200 is the red 200, green 60, blue 30 that
        // flatColour() looks for. The flag picks the row: false the colour, true the grey.
        const uint8_t bgra[2][4] = {{30, 60, 200, 255}, {128, 128, 128, 255}};
        std::memcpy(s.start, bgra[grey], 4);
        path =
            dir + "/cvx-table-" + std::to_string(::getpid()) + (grey ? "-grey.isf" : "-colour.isf");
        // An EXPECT is used because a gtest ASSERT cannot stand in a function that returns a
        // value. The path is already set by now, so a failed write is reported once and not tried
        // again.
        EXPECT_TRUE(cvx::platform::script::writeScriptFile(path.c_str(), s));
    }
    return path.c_str();
}

Call tex(std::array<int32_t, 6> values, bool grey = false, int32_t flag1 = 0) {
    Call c = v(values, flag1);
    c.script = textureScript(grey);
    return c;
}

// Every pixel's colour is (200, 60, 30).
void flatColour(const Rgba&, const Rgba& a) {
    // Alpha is left out of the check, since the "Backgrounds" rows make the layer opaque and so do
    // not keep the fixture's alpha.
    for (size_t i = 0; i < a.size(); i += 4) {
        EXPECT_EQ(a[i], 200);
        EXPECT_EQ(a[i + 1], 60);
        EXPECT_EQ(a[i + 2], 30);
    }
}

const std::vector<Case>& cases() {
    // Built on the first call, which comes from inside a test. The tex() entries need that,
    // because they write files to the test's temporary directory and report failures through
    // gtest.
    static const std::vector<Case> all = {
        {"Brightness and Contrast", v({500, 500}), identity},
        {"Brightness and Contrast", v({700, 500}),
         perColour([](int x) { return std::min(255, x + 102); })},
        {"Brightness Histogram Equalize", v({0, 1000}), changed},
        {"Brightness Histogram Stretch", v({0, 1000}), changed},
        {"Brightness Histogram Stretch HSL", v({0, 1000}), changed},
        {"Gamma", v({500}), identity},
        {"Gamma", v({250}),
         perColour([](int x) { return int(std::floor(255 * std::pow(x / 255.0, 2.0) + 0.5)); })},
        {"Histogram Equalize", v({0, 1000}), changed},
        {"Histogram Stretch", v({0, 1000}), changed},
        {"Colorize", v({500, 1000, 500}), changed},
        {"Adjust HSV", v({0, 500, 500}), identity},
        {"Adjust HSV", v({500, 500, 500}), changed},
        {"Duotone", v({2550, 1280, 0}),
         [](const Rgba& b, const Rgba& a) {
             for (size_t i = 0; i < b.size(); i += 4) {
                 // The weights add up to 256, so white stays at 255 after the shift. The sum is
                 // cut off, not rounded, and the check depends on it.
                 const int lum = (77 * b[i] + 150 * b[i + 1] + 29 * b[i + 2]) >> 8;
                 EXPECT_EQ(a[i], lum);
                 // Each channel is the luminance scaled by its target colour. Red at 255 keeps it,
                 // blue at 0 removes it, and green at 128 turns 200 into (25600 + 127) / 255 =
                 // 100.
                 EXPECT_EQ(a[i + 1], (lum * 128 + 127) / 255);
                 EXPECT_EQ(a[i + 2], 0);
                 EXPECT_EQ(a[i + 3], b[i + 3]);
             }
         }},
        {"Grayscale", Call{},
         [](const Rgba& b, const Rgba& a) {
             for (size_t i = 0; i < b.size(); i += 4) {
                 // For the first pixel, 40, 60, 100, the sum is 3080 + 9000 + 2900 = 14980, and
                 // the shift gives 58.
                 const int g = (77 * b[i] + 150 * b[i + 1] + 29 * b[i + 2]) >> 8;
                 EXPECT_EQ(a[i], g);
                 EXPECT_EQ(a[i + 1], g);
                 EXPECT_EQ(a[i + 2], g);
                 EXPECT_EQ(a[i + 3], b[i + 3]);
             }
         }},
        {"Negative", Call{}, perColour([](int x) { return 255 - x; })},
        {"Posterize", Call{},
         perColour([](int x) { return 85 * int(std::floor(3.0 * x / 255 + 0.5)); })},
        {"Solarize", Call{}, perColour([](int x) { return x >= 128 ? 255 - x : x; })},
        {"Threshold", v({300, 800}),
         [](const Rgba& b, const Rgba& a) {
             // The settings 300 and 800 become 76 and 204, both inclusive. Alpha is thresholded
             // like the colours: the first pixel's 255 lies above the band and turns to 0.
             for (size_t i = 0; i < b.size(); ++i)
                 EXPECT_EQ(a[i], (b[i] >= 76 && b[i] <= 204) ? 255 : 0);
         }},
        {"Tint", v({500}), identity},
        {"Tint", v({1000}), changed},
        {"Watercolor Tint", v({0}), identity},
        {"Watercolor Tint", v({500}), changed},
        {"Blur", v({0}), identity},
        {"Blur", v({1000}), changed},
        {"Blur More", v({50, 1000}), window(mean)},
        {"Gaussian Blur", v({100}), changed},
        {"Motion Blur", v({500, 200, 1000}), changed},
        {"Radial Blur", v({200, 1000}), changed},
        {"Zoom Blur", v({200, 1000}), changed},
        {"Sharpen", v({0}), identity},
        {"Sharpen", v({50}), changed},
        {"Sharpen More", v({10, 500}), changed},
        {"Unsharp Mask", v({1000, 1000, 0, 0}), changed},
        {"Despeckle", Call{},
         [](const Rgba& b, const Rgba& a) {
             // The speck stands alone and must change. (6, 2) has only pixels of its own colour
             // around it, so a speck filter has no reason to touch it.
             EXPECT_NE(at(a, kSpeckX, kSpeckY, 0), at(b, kSpeckX, kSpeckY, 0));
             EXPECT_EQ(at(a, 6, 2, 0), at(b, 6, 2, 0));
         }},
        {"Dust and Scratches", v({10, 1000, 1000}),
         [](const Rgba& b, const Rgba& a) {
             // The speck's red is 250 while its neighbours in columns 0 to 2 have 40, 60 and 80,
             // so a value below 150 means the speck was replaced from its surroundings.
             EXPECT_LT(at(a, kSpeckX, kSpeckY, 0), 150);
             EXPECT_EQ(at(a, 6, 2, 0), at(b, 6, 2, 0));
         }},
        {"Add Gaussian Noise", v({0}), identity},
        {"Add Gaussian Noise", v({50}), changed},
        {"Add Negative Exponential Noise", v({0}), identity},
        {"Add Negative Exponential Noise", v({50}), changed},
        {"Add Rayleigh Noise", v({0}), identity},
        {"Add Rayleigh Noise", v({50}), changed},
        {"Add Uniform Noise", v({0}), identity},
        {"Add Uniform Noise", v({50}), changed},
        {"Color Noise", v({1000}),
         [](const Rgba& b, const Rgba& a) {
             // At the full setting the noise replaces the colour completely, here by the default
             // red of Call, and leaves alpha as it was.
             for (size_t i = 0; i < b.size(); i += 4) {
                 EXPECT_EQ(a[i], 255);
                 EXPECT_EQ(a[i + 1], 0);
                 EXPECT_EQ(a[i + 2], 0);
                 EXPECT_EQ(a[i + 3], b[i + 3]);
             }
         }},
        {"Hugo Noise", v({500, 500, 500}), grey()},
        {"Perlin Noise", v({500}), grey()},
        {"Edge2", v({0, 0, 0}), grey(true)},
        {"Arithmetic Mean", v({50}), window(mean)},
        {"Geometric Mean", v({50}),
         window(
             [](const std::vector<int>& w) {
                 // The mean is taken over logarithms, which avoids a product of nine bytes. One
                 // zero makes the product zero, so it returns at once without asking for the
                 // logarithm of 0.
                 double s = 0;
                 for (int x : w) {
                     if (x == 0) return 0.0;
                     s += std::log(double(x));
                 }
                 return std::exp(s / w.size());
             },
             1)},
        {"Harmonic Mean", v({50}),
         window(
             [](const std::vector<int>& w) {
                 // Nine divided by the sum of the reciprocals. A zero sample leaves early with 0,
                 // the limit of the harmonic mean, and so avoids dividing by zero.
                 double s = 0;
                 for (int x : w) {
                     if (x == 0) return 0.0;
                     s += 1.0 / x;
                 }
                 return w.size() / s;
             },
             1)},
        {"Maximum2", v({50}), window([](const std::vector<int>& w) {
             return double(*std::max_element(w.begin(), w.end()));
         })},
        {"Minimum2", v({50}), window([](const std::vector<int>& w) {
             return double(*std::min_element(w.begin(), w.end()));
         })},
        {"Midpoint", v({50}), window([](const std::vector<int>& w) {
             // Dividing by 2.0 keeps the half for the rounding in window(): extremes of 10 and 77
             // give 43.5 and then 44, where integer division would give 43.
             return (*std::max_element(w.begin(), w.end()) +
                     *std::min_element(w.begin(), w.end())) /
                    2.0;
         })},
        {"Median", v({50}), window([](const std::vector<int>& w) {
             // Sorted in a copy, because the window arrives as a constant. With nine samples the
             // index is 4, the true middle.
             std::vector<int> s = w;
             std::sort(s.begin(), s.end());
             return double(s[s.size() / 2]);
         })},
        {"Deinterlace", v({}, 1),
         [](const Rgba& b, const Rgba& a) {
             for (int y = 0; y < kH; ++y)
                 for (int x = 0; x < kW; ++x)
                     for (int c = 0; c < 4; ++c) {
                         int want = at(b, x, y, c);
                         // Even rows stay and odd rows are rebuilt from the even rows around them,
                         // alpha included. In column 0, green 60 and 90 give (150 + 1) / 2 = 75 in
                         // row 1. Row 7 has nothing below it, so it copies row 6.
                         if (y % 2 == 1)
                             want = y + 1 < kH ? (at(b, x, y - 1, c) + at(b, x, y + 1, c) + 1) / 2
                                               : at(b, x, y - 1, c);
                         EXPECT_EQ(at(a, x, y, c), want);
                     }
         }},
        {"Edge", v({1000}),
         [](const Rgba& b, const Rgba& a) {
             EXPECT_EQ(at(a, 7, 1, 0), 0);   // flat
             EXPECT_GT(at(a, 4, 1, 0), 100); // beside the step
             EXPECT_EQ(at(a, 4, 1, 3), at(b, 4, 1, 3));
         }},
        {"Maximum", v({0}),
         [](const Rgba& b, const Rgba& a) {
             // Only the three colours are compared here, whereas "Maximum2" goes through window(),
             // which takes the maximum of alpha as well.
             for (int y = 0; y < kH; ++y)
                 for (int x = 0; x < kW; ++x)
                     for (int c = 0; c < 3; ++c) {
                         int m = 0;
                         for (int j = -1; j <= 1; ++j)
                             for (int i = -1; i <= 1; ++i)
                                 m = std::max<int>(m, at(b, std::clamp(x + i, 0, kW - 1),
                                                         std::clamp(y + j, 0, kH - 1), c));
                         EXPECT_EQ(at(a, x, y, c), m);
                     }
         }},
        {"Minimum", v({0}),
         [](const Rgba& b, const Rgba& a) {
             // Red rises by 20 for each column on the left, so the 100 at column 3 becomes the 80
             // of column 2. Alpha also varies here but must not be filtered.
             EXPECT_EQ(at(a, 3, 1, 0), at(b, 2, 1, 0)); // the gradient's smaller neighbour
             EXPECT_EQ(at(a, 3, 1, 3), at(b, 3, 1, 3));
         }},
        {"Oil Paint", v({0, 500}), identity},
        {"Oil Paint", v({1000, 500}), changed},
        {"Stipple", v({800}), changed},
        {"Halftone", v({80}), changed},
        {"Mosaic", v({0}), identity},
        {"Mosaic", v({40}),
         [](const Rgba& b, const Rgba& a) {
             for (int y = 0; y < kH; ++y)
                 for (int x = 0; x < kW; ++x)
                     for (int c = 0; c < 4; ++c) {
                         // A setting of 40 gives cells of 2 x 2. Clearing the lowest bit finds the
                         // cell's first pixel, so column 5 belongs to the cell that starts at 4.
                         const int x0 = x & ~1, y0 = y & ~1;
                         const int sum = at(b, x0, y0, c) + at(b, x0 + 1, y0, c) +
                                         at(b, x0, y0 + 1, c) + at(b, x0 + 1, y0 + 1, c);
                         // Adding 2 rounds the average of four to nearest. The first cell's reds
                         // 40, 60, 40, 60 give 202 / 4 = 50. Alpha keeps its value in each pixel.
                         EXPECT_EQ(at(a, x, y, c), c == 3 ? at(b, x, y, c) : (sum + 2) / 4);
                     }
         }},
        {"Bevel", v({20, 500, 500}), changed},
        {"Crackle", v({40}), changed},
        {"Drop Shadow", v({20, 0, 250}), changed},
        {"Emboss", v({375, 250, 800}), changed},
        {"Fingerprint", v({40, 50}), grey()},
        {"Gausy", v({500, 0, 0}), changed},
        {"Scribble", v({30}), changed},
        {"Bump", v({600, 200, 500}), changed},
        {"Emboss2", v({500, 375, 250, 0}), changed},

        // Distortions: neutral settings reproduce the source exactly; 75 % settings move it.
        {"Elliptical", v({750, 750}), changed},
        {"Lens", v({0}), identity},
        {"Lens", v({750}), changed},
        {"Marble", v({750, 750, 750}), changed},
        {"Offset", v({500, 500}), identity},
        {"Offset", v({750, 750}), moved([](int x, int y, int& sx, int& sy) {
             // 500 means no shift and 750 means half the picture, which is 4 pixels. (4, 4) reads
             // (0, 0), and the first four rows and columns have no source and take the fill.
             sx = x - 4;
             sy = y - 4;
             return sx >= 0 && sy >= 0;
         })},
        {"Perspective", v({1000, 1000, 1000, 1000}), identity},
        {"Perspective", v({750, 750, 750, 750}), changed},
        {"Warp", v({1000, 1000, 1000, 1000}), identity},
        {"Warp", v({750, 750, 750, 750}), changed},
        {"Pinch", v({750, 0, 500, 500}), identity},
        {"Pinch", v({750, 750, 500, 500}), changed},
        {"Ripple", v({750, 0, 100, 500, 500}), identity},
        {"Ripple", v({750, 20, 30, 500, 500}), changed},
        {"Spin", v({750, 500, 500, 500}), identity},
        {"Spin", v({750, 750, 500, 500}), changed},
        {"Spin Wave", v({750, 500, 200, 500, 500}), identity},
        {"Spin Wave", v({750, 750, 200, 500, 500}), changed},
        {"Wave", v({0, 40}), identity},
        {"Wave", v({750, 40}), changed},
        {"Wow", v({0}), identity},
        {"Wow", v({750}), changed},
        {"Zig Zag", v({0, 40}), identity},
        {"Zig Zag", v({750, 40}), changed},
        {"Twirl", v({500, 500, 500}), identity},
        {"Twirl", v({750, 1000, 500}), changed},
        {"Sine Distortion", v({0, 0, 500, 500, 0, 0}), identity},
        {"Sine Distortion", v({750, 750, 750, 750, 0, 0}), changed},
        {"Kaleidoscope", v({0, 0, 0}), identity},
        {"Kaleidoscope", v({750, 750, 750}), changed},
        {"Scratch", v({0, 500, 500}), identity},
        {"Scratch", v({750, 750, 750}), changed},
        {"Waves", v({500, 0, 500}), identity},
        {"Waves", v({750, 750, 750}), changed},
        {"Divider", v({10, 10}), identity},
        {"Divider", v({20, 20}),
         [](const Rgba& b, const Rgba& a) {
             // Two shrunk copies each way: each copy's corners are the picture's.
             for (int c = 0; c < 4; ++c)
                 for (int oy = 0; oy < kH; oy += 4)
                     for (int ox = 0; ox < kW; ox += 4) {
                         // Each copy is 4 x 4, so its first pixel must be the picture's (0, 0) and
                         // its last, three further on, the picture's (7, 7). The pixels between
                         // depend on the resampling and are not checked.
                         EXPECT_EQ(at(a, ox, oy, c), at(b, 0, 0, c));
                         EXPECT_EQ(at(a, ox + 3, oy + 3, c), at(b, kW - 1, kH - 1, c));
                     }
         }},
        {"Carpet", v({0, 0}), identity},
        {"Carpet", v({8, 8}), moved([](int x, int y, int& sx, int& sy) {
             // Every second tile of 4 is mirrored, so columns 0 to 7 read 0, 1, 2, 3, 3, 2, 1, 0.
             // Both axes do this, and only the top left quarter of the picture is used.
             sx = x % 8 < 4 ? x % 4 : 3 - x % 4;
             sy = y % 8 < 4 ? y % 4 : 3 - y % 4;
             return true;
         })},
        {"Glass", v({0, 500}), identity},
        {"Glass", v({750, 750}), changed},
        {"Voxel", v({0}), moved([](int x, int y, int& sx, int& sy) {
             // Each block of 4 takes the colour of the pixel at offset 2 in it, so columns 4 to 7
             // all read column 6.
             sx = x / 4 * 4 + 2;
             sy = y / 4 * 4 + 2;
             return true;
         })},
        {"Zoom", v({99, 500, 500}), identity},
        {"Zoom", v({750, 750, 750}), changed},
        {"Rotate", v({500, 99}), identity},
        {"Rotate", v({750, 99}), moved([](int x, int y, int& sx, int& sy) {
             // 500 is no turn and 750 a half turn, which lands exactly on pixel positions, so the
             // result can be compared without a tolerance.
             sx = kW - 1 - x;
             sy = kH - 1 - y;
             return true;
         })},
        {"Horizontal Flip", Call{}, moved([](int x, int y, int& sx, int& sy) {
             sx = kW - 1 - x;
             sy = y;
             return true;
         })},
        {"Vertical Flip", Call{}, moved([](int x, int y, int& sx, int& sy) {
             sx = x;
             sy = kH - 1 - y;
             return true;
         })},
        {"Tilt", v({500, 500}), identity},
        {"Tilt", v({750, 750}), changed},
        {"Seamless", v({0}), identity},
        {"Seamless", v({750}), changed},
        {"Frosted Glass", v({0}), identity},
        {"Frosted Glass", v({750}), changed},

        // Charcoal from the shipped script; textures from the table's flat scripts.
        {"Charcoal", v({400, 1000, 0}), changed},
        {"Backgrounds Material", tex({500}), flatColour},
        {"Backgrounds Nature", tex({500}), flatColour},
        {"Backgrounds Surface", tex({500}), flatColour},
        {"Backgrounds Other", tex({500}), flatColour},
        {"Texturize Emboss Material", tex({375, 250, 800}), changed},
        {"Texturize Emboss Nature", tex({375, 250, 800}), changed},
        {"Texturize Emboss Surface", tex({375, 250, 800}), changed},
        {"Texturize Emboss Other", tex({375, 250, 800}), changed},
        {"Texturize Bump Material", tex({500, 500, 500, 1000}), changed},
        {"Texturize Bump Nature", tex({500, 500, 500, 1000}, false, 1), changed},
        {"Texturize Bump Surface", tex({500, 500, 500, 1000}), changed},
        {"Texturize Bump Other", tex({500, 500, 500, 1000}), changed},
        {"Displacement Bump Material", tex({1000}, true), identity},
        {"Displacement Bump Nature", tex({750}), changed},
        {"Displacement Bump Surface", tex({750}), changed},
        {"Displacement Bump Other", tex({750}), changed},

        // Generators at 50 % settings draw something.
        {"Lines", v({500, 500, 500, 500, 500, 500}), changed},
        {"Points", v({500, 500, 500, 500, 500, 500}), changed},
        {"Circles", v({500, 500, 500, 500, 500, 500}), changed},
        {"Rectangles", v({500, 500, 500, 500, 500, 500}), changed},
        {"Splines", v({500, 500, 500, 500, 500, 500}), changed},
        {"Worms", v({500, 500, 500, 500, 500, 500}), changed},
        {"Fibers", v({500, 500, 500, 500, 500, 500}), changed},
        {"Trees", v({500, 500, 500, 500, 500, 500}), changed},
        {"Generate Noise", v({500, 500, 500, 500, 500, 500}), changed},
        {"Blobs", v({500, 500, 500, 500, 500, 500}), changed},
        {"Plasma", v({500, 500, 500, 500, 500, 500}), changed},
        {"Sine Plasma", v({500, 500, 500, 500, 500, 500}), changed},
        {"Fractal Plasma", v({500, 500, 500, 500, 500, 500}), changed},
        {"Generate Perlin Noise", v({500, 500, 500, 500, 500, 500}), changed},
        {"Pattern", v({500, 500, 500, 500, 500, 500}), changed},
    };
    return all;
}

class EffectTable : public EffectsTest {};

TEST_F(EffectTable, CoversEveryBuiltRow) {
    std::set<std::string> named;
    // The set folds several cases of one effect into a single name, so its size can be compared
    // with the number of rows.
    for (const Case& c : cases())
        named.insert(c.name);
    size_t built = 0;
    for (const auto& row : cvx::imageops::effects::effectRows()) {
        if (!row.run) continue;
        ++built;
        // An EXPECT rather than an ASSERT, so one run lists every effect that lacks a case.
        EXPECT_TRUE(named.count(row.name)) << row.name << " has no case";
    }
    EXPECT_EQ(built, 121u);
    // With each row known to have a case, an equal count also catches a case whose name is in no
    // row: a misspelt extra name would make 122. A new effect needs a case here and all three
    // counts raised.
    EXPECT_EQ(named.size(), 121u);
    EXPECT_EQ(cvx::imageops::effects::effectRows().size(), 121u);
}

TEST_F(EffectTable, EachRowMakesItsChange) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        load(fixtureImage());
        // Loading changes the layer, but some rows read the source buffer as it stands. Without
        // this refresh they would work on what the previous case left there.
        ASSERT_EQ(CVX_IPLUpdateSrcBuffer32(), kH);
        const Rgba before = layerImage();
        ASSERT_EQ(process(c.name, c.call), 1);
        c.check(before, layerImage());
    }
}

TEST_F(EffectTable, AlphaLockKeepsAlpha) {
    // Differs from the options in SetUp() only in the third argument, 1 instead of 0, which turns
    // the alpha lock on for all cases.
    CVX_SetLayerOptions(kLayer, 1, 1, 100, "Normal");
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        load(fixtureImage());
        ASSERT_EQ(CVX_IPLUpdateSrcBuffer32(), kH);
        const Rgba before = layerImage();
        ASSERT_EQ(process(c.name, c.call), 1);
        const Rgba after = layerImage();
        // This holds even for rows that otherwise rewrite alpha, such as "Threshold", "Offset" or
        // the flips.
        for (size_t i = 3; i < before.size(); i += 4)
            ASSERT_EQ(after[i], before[i]) << "pixel " << i / 4;
    }
}

TEST_F(EffectTable, ProtectedHalfStaysBitIdentical) {
    protectLeftHalf();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        load(fixtureImage());
        ASSERT_EQ(CVX_IPLUpdateSrcBuffer32(), kH);
        const cvx::LayerRecord* l = cvx::layerAt(kLayer);
        // The layer's own 16-bit values are compared, since a read through layerImage() gives 8
        // bits and could miss a small change in a protected pixel.
        const std::vector<uint16_t> before(l->pixels.data(), l->pixels.data() + kW * kH * 4);
        ASSERT_EQ(process(c.name, c.call), 1);
        // "Backgrounds" makes the whole layer opaque, selected or not; "Texturize Bump"
        // protects through its texture's alpha, within the compositing rounding.
        const std::string name = c.name;
        // rfind with position 0 can match only at the start, so these two lines test for a name
        // prefix. The tolerance of 2 is in 16-bit units, far below one 8-bit step.
        const bool allAlpha = name.rfind("Backgrounds", 0) == 0;
        const int tolerance = name.rfind("Texturize Bump", 0) == 0 ? 2 : 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW / 2; ++x)
                for (int ch = 0; ch < (allAlpha ? 3 : 4); ++ch)
                    ASSERT_NEAR(l->pixels[(y * kW + x) * 4 + ch], before[(y * kW + x) * 4 + ch],
                                tolerance)
                        << x << "," << y;
    }
}

} // namespace
