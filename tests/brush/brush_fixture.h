// Shared set-up for the brush tests: a fresh engine, a picture with one layer of a known
// colour made current, and small readers of layer pixels and brush state.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "corvex/corvex.h"
#include "engine/alloc.h"
#include "engine/picture.h"
#include "engine/state.h"

namespace cvx::test {

using Px = std::array<uint16_t, 4>;

class BrushTest : public ::testing::Test {
  protected:
    void SetUp() override { resetEngine(); }
    void TearDown() override { resetEngine(); }

    static void resetEngine() {
        alloc::disarm();
        CVX_DeleteImage();
        state().brush = BrushState();
        state().brushResources = BrushResources(); // the image brush outlives pictures
        state().picture = PictureState();
    }

    // A w x h picture with dab limit `limit`, layer 1 filled with `fill`, current; full
    // brush alpha.
    static void picture(int32_t w, int32_t h, int32_t limit, Px fill = {0, 0, 0, 0}) {
        CVX_CreateImage(nullptr, w, h, limit, 0);
        ASSERT_EQ(CVX_CreateLayer(1, w, h), 1);
        fillLayer(1, fill);
        CVX_SetLayer(1);
        CVX_SetAlpha(100);
    }

    static void fillLayer(int32_t layer, Px fill) {
        LayerRecord* l = layerAt(layer);
        for (std::size_t i = 0; i < l->pixels.size(); i += 4)
            for (int c = 0; c < 4; ++c)
                l->pixels[i + c] = fill[c];
    }

    static Px pixel(int32_t layer, int32_t x, int32_t y) {
        const LayerRecord* l = layer < 0 ? &state().layers.paint : layerAt(layer);
        const std::size_t i = static_cast<std::size_t>(y) * l->stride + x * 4;
        return {l->pixels[i], l->pixels[i + 1], l->pixels[i + 2], l->pixels[i + 3]};
    }

    static void setPixel(int32_t layer, int32_t x, int32_t y, Px v) {
        LayerRecord* l = layerAt(layer);
        const std::size_t i = static_cast<std::size_t>(y) * l->stride + x * 4;
        for (int c = 0; c < 4; ++c)
            l->pixels[i + c] = v[c];
    }

    static BrushState& brush() { return state().brush; }
    static int32_t limit() { return state().picture.dabLimit; }

    // A plain tool: no grit, hard disc of full opacity, no blending.
    static void plainTool(float opacity = 1.0f, int32_t softness = 0, int32_t invert = 0) {
        CVX_SetTool(opacity, 0, 0, 0, softness, 0, 0, 0, 0, 0, 0, invert, 0, nullptr, nullptr, 0);
    }

    // Makes every pixel of the dab mask `value` (size x size square).
    static void flatMask(uint16_t value) {
        const int32_t w = limit();
        for (int32_t r = 0; r < brush().size; ++r)
            for (int32_t c = 0; c < brush().size; ++c)
                brush().dabMask[static_cast<std::size_t>(r) * w + c] = value;
    }
};

} // namespace cvx::test
