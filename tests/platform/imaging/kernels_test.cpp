/*
 * Checks the resampling kernels through the method table: a row is looked up by name with
 * findResizeMethod, then its kind, support and kernel values are compared with constants. Filter
 * rows are sampled at four points and, where symmetric, at their mirror images; Bicubic is tested
 * apart because its kind differs. A sweep over kResizeMethods covers the ends of each support, and
 * the last test pins which lookups fail.
 */
#include <gtest/gtest.h>

#include "platform/imaging/imaging.h"

using namespace cvx::platform::imaging;

namespace {

struct KernelCase {
    const char* name;
    double support;
    double at[4]; // k(0), k(0.5), k(1), k(1.5)
};

// Values worked out by hand from each kernel's formula.
const KernelCase kKernelCases[] = {
    {"Box", 0.5, {1.0, 0.0, 0.0, 0.0}},
    {"Triangle", 1.0, {1.0, 0.5, 0.0, 0.0}},
    {"Hamming", 1.0, {1.0, 0.54, 0.0, 0.0}},
    {"Gaussian", 1.5, {1.0, 0.6065306597126334, 0.1353352832366127, 0.0}},
    {"Bell", 1.5, {0.75, 0.5, 0.125, 0.0}},
    {"B-Spline", 2.0, {2.0 / 3.0, 23.0 / 48.0, 1.0 / 6.0, 1.0 / 48.0}},
    {"Cubic 1", 2.0, {1.0, 0.625, 0.0, -0.125}},
    {"Cubic 2", 2.0, {1.0, 0.59375, 0.0, -0.09375}},
    {"Lanczos3", 3.0, {1.0, 0.6079271018540267, 0.0, -0.13509491152311703}},
    {"Mitchell", 2.0, {8.0 / 9.0, 77.0 / 144.0, 1.0 / 18.0, -5.0 / 144.0}},
    {"Sinc", 4.0, {1.0, 0.6366197723675814, 0.0, -0.2122065907891938}},
    {"Hermite", 1.0, {1.0, 0.5, 0.0, 0.0}},
    {"Hanning", 1.0, {1.0, 0.5, 0.0, 0.0}},
    {"Catrom", 2.0, {1.0, 0.5625, 0.0, -0.0625}},
};

// A failed lookup is recorded without ending the test, and the caller gets a row with a null
// kernel. That row is static so the returned reference stays valid.
const ResizeMethod& method(const char* name) {
    const ResizeMethod* m = findResizeMethod(name);
    EXPECT_NE(m, nullptr) << name;
    static const ResizeMethod none{"", ResizeKind::Filter, nullptr, 0.0};
    return m ? *m : none;
}

TEST(FilterKernels, ValuesAtQuarterSteps) {
    const double ts[4] = {0.0, 0.5, 1.0, 1.5};
    for (const auto& c : kKernelCases) {
        const ResizeMethod& m = method(c.name);
        ASSERT_NE(m.kernel, nullptr) << c.name;
        EXPECT_EQ(m.kind, ResizeKind::Filter) << c.name;
        EXPECT_DOUBLE_EQ(m.support, c.support) << c.name;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(m.kernel(ts[i]), c.at[i], 1e-12) << c.name << " t " << ts[i];
            // Box is 1 at -0.5 but 0 at 0.5, so the mirrored check would fail for it.
            if (m.kernel != kernel::box) { // symmetric kernels
                EXPECT_NEAR(m.kernel(-ts[i]), c.at[i], 1e-12);
            }
        }
    }
}

TEST(FilterKernels, BoxIsHalfOpenAndZeroBeyondSupport) {
    EXPECT_EQ(kernel::box(-0.5), 1.0);
    EXPECT_EQ(kernel::box(0.5), 0.0);
    for (const ResizeMethod& m : kResizeMethods) {
        if (!m.kernel) continue;
        EXPECT_EQ(m.kernel(m.support), 0.0) << m.name;
        // Sampled a quarter past the negative end because Box is still 1 at -support itself; here
        // it is read at -0.75.
        EXPECT_EQ(m.kernel(-m.support - 0.25), 0.0) << m.name;
    }
}

TEST(FilterKernels, BicubicIsKeysAtMinusOneHalf) {
    const ResizeMethod& m = method("Bicubic");
    EXPECT_EQ(m.kind, ResizeKind::Bicubic);
    EXPECT_DOUBLE_EQ(m.support, 2.0);
    // k(0) = 1, k(0.5) = 0.5625, k(1) = 0, k(1.5) = -0.0625.
    const double want[4] = {1.0, 0.5625, 0.0, -0.0625};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(m.kernel(0.5 * i), want[i], 1e-12);
        EXPECT_NEAR(m.kernel(-0.5 * i), want[i], 1e-12);
    }
}

// Names must match exactly: a change of case, an added space or a shortened name gives null, as
// does a null pointer.
TEST(FilterKernels, UnknownNames) {
    for (const char* name : {"", "lanczos3", "Lanczos 3", "Bilinear ", "Gauss"})
        EXPECT_EQ(findResizeMethod(name), nullptr) << name;
    EXPECT_EQ(findResizeMethod(nullptr), nullptr);
}

} // namespace
