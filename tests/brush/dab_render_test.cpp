// Dabs then the display: the dab path runs on the calling thread (its random draws keep
// their order) and the render after it gives the same bytes at 1, 2 and 7 threads.
#include <cstdint>
#include <vector>

#include "brush_fixture.h"
#include "layer_contents.h"

namespace cvx::test {
namespace {

class DabRender : public BrushTest {};

TEST_F(DabRender, DabsThenRenderAreTheSameAtEveryThreadCount) {
    constexpr int32_t w = 160, h = 140;
    std::vector<uint8_t> one;
    for (const int threads : {1, 2, 7}) {
        const cvxtest::ThreadCount count(threads);
        resetEngine();
        picture(w, h, 32, {20000, 30000, 40000, 65535});
        ASSERT_EQ(CVX_CreateLayer(2, w, h), 1);
        CVX_SetLayerOptions(2, 1, 0, 80, "Normal");
        CVX_SetLayer(2);
        CVX_SetSize(24);
        plainTool(0.7f, 40);
        CVX_SetColor(200, 100, 50);
        CVX_SetPixColorVary(60);
        CVX_SetRandomSeed(3);
        brush().drawingLength = 100000;
        for (int i = 0; i < 40; ++i)
            CVX_DrawDabGrit(5 + (i * 37) % (w - 10), 5 + (i * 53) % (h - 10));
        CVX_SetViewSize(w, h);
        std::vector<uint8_t> out(static_cast<std::size_t>(w) * h * 3);
        CVX_Render(out.data(), w * 3, 0, 0, w, h);
        if (threads == 1) {
            one = out;
            bool painted = false;
            for (std::size_t i = 0; i < out.size(); i += 3)
                painted = painted || out[i] != 40000 >> 8;
            EXPECT_TRUE(painted);
        } else {
            EXPECT_EQ(out, one) << threads << " threads";
        }
    }
}

} // namespace
} // namespace cvx::test
