#include <gtest/gtest.h>

#include "platform/imaging/imaging.h"

using namespace cvx::platform::imaging;

namespace {

struct KernelCase {
    int32_t code;
    double support;
    double at[4]; // k(0), k(0.5), k(1), k(1.5)
};

// Values worked out by hand from each kernel's formula.
const KernelCase kKernelCases[] = {
    {kFilterBox, 0.5, {1.0, 0.0, 0.0, 0.0}},
    {kFilterTriangle, 1.0, {1.0, 0.5, 0.0, 0.0}},
    {kFilterHamming, 1.0, {1.0, 0.54, 0.0, 0.0}},
    {kFilterGaussian, 1.5, {1.0, 0.6065306597126334, 0.1353352832366127, 0.0}},
    {kFilterBell, 1.5, {0.75, 0.5, 0.125, 0.0}},
    {kFilterBSpline, 2.0, {2.0 / 3.0, 23.0 / 48.0, 1.0 / 6.0, 1.0 / 48.0}},
    {kFilterCubic1, 2.0, {1.0, 0.625, 0.0, -0.125}},
    {kFilterCubic2, 2.0, {1.0, 0.59375, 0.0, -0.09375}},
    {kFilterLanczos3, 3.0, {1.0, 0.6079271018540267, 0.0, -0.13509491152311703}},
    {kFilterMitchell, 2.0, {8.0 / 9.0, 77.0 / 144.0, 1.0 / 18.0, -5.0 / 144.0}},
    {kFilterSinc, 4.0, {1.0, 0.6366197723675814, 0.0, -0.2122065907891938}},
    {kFilterHermite, 1.0, {1.0, 0.5, 0.0, 0.0}},
    {kFilterHanning, 1.0, {1.0, 0.5, 0.0, 0.0}},
    {kFilterCatrom, 2.0, {1.0, 0.5625, 0.0, -0.0625}},
};

TEST(FilterKernels, ValuesAtQuarterSteps) {
    const double ts[4] = {0.0, 0.5, 1.0, 1.5};
    for (const auto& c : kKernelCases) {
        EXPECT_DOUBLE_EQ(filterSupport(c.code), c.support) << "code " << c.code;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(filterKernel(c.code, ts[i]), c.at[i], 1e-12)
                << "code " << c.code << " t " << ts[i];
            if (c.code != kFilterBox) { // symmetric kernels
                EXPECT_NEAR(filterKernel(c.code, -ts[i]), c.at[i], 1e-12);
            }
        }
    }
}

TEST(FilterKernels, BoxIsHalfOpenAndZeroBeyondSupport) {
    EXPECT_EQ(filterKernel(kFilterBox, -0.5), 1.0);
    EXPECT_EQ(filterKernel(kFilterBox, 0.5), 0.0);
    for (int32_t code = 0; code < kFilterCount; ++code) {
        EXPECT_EQ(filterKernel(code, filterSupport(code)), 0.0) << code;
        EXPECT_EQ(filterKernel(code, -filterSupport(code) - 0.25), 0.0) << code;
    }
}

TEST(FilterKernels, UnknownCodes) {
    for (int32_t code : {-1, kFilterCount, 1000}) {
        EXPECT_EQ(filterKernel(code, 0.0), 0.0);
        EXPECT_EQ(filterSupport(code), 0.0);
    }
}

} // namespace
