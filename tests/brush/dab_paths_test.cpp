// The row kernels of plain paint against the general per-pixel path, on random pictures and
// brushes with boundary values: the results must agree bit for bit.
#include <random>
#include <vector>

#include "brush/dab.h"
#include "brush_fixture.h"
#include "cpu_levels.h"

namespace cvx::test {
namespace {

using DabPathsTest = BrushTest;

// Returns one of the specials in about one call out of four and otherwise a value spread evenly
// over 0 to 65535, so rounding and threshold cases come up far more often than chance would bring
// them. The list must not be empty, because size() - 1 would wrap around.
uint16_t pick(std::mt19937& rng, std::initializer_list<uint16_t> specials) {
    std::uniform_int_distribution<int> coin(0, 3);
    if (coin(rng) == 0) {
        std::uniform_int_distribution<std::size_t> which(0, specials.size() - 1);
        return *(specials.begin() + which(rng));
    }
    return static_cast<uint16_t>(std::uniform_int_distribution<int>(0, 65535)(rng));
}

// Each trial builds a random picture and brush, takes the result of brush::reference::drawDabGrit,
// then repeats the same dabs through CVX_DrawDabGrit at each level in cpuLevels(). The fixed seed
// gives the same trials on every run with the same standard library, so a reported trial number
// can be replayed.
TEST_F(DabPathsTest, PlainKernelsMatchTheGeneralPath) {
    std::mt19937 rng(20261222);
    auto chance = [&](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
    };
    auto range = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int trial = 0; trial < 250; ++trial) {
        // Drops what the last trial left behind. The texture, for one, is allocated in only some
        // trials and would otherwise carry over.
        resetEngine();
        const int32_t w = range(1, 40), h = range(1, 40), limit = range(1, 48);
        picture(w, h, limit);
        LayerRecord* layer = layerAt(1);
        for (std::size_t i = 0; i < layer->pixels.size(); ++i)
            layer->pixels[i] = pick(rng, {0, 1, 8191, 8192, 65534, 65535});
        CVX_SetSize(range(0, limit));
        CVX_SetTool(1.0f, chance(30) ? range(1, 4) : 0, range(0, 255), range(0, 255), range(0, 255),
                    chance(30) ? range(1, 300) : 0, range(-2, 3), 0, 0, 0, 0, chance(20), 0,
                    nullptr, nullptr, 0);
        if (chance(40)) CVX_SetScaleSize(range(0, 999));
        for (std::size_t i = 0; i < brush().dabMask.size(); ++i)
            if (chance(30)) brush().dabMask[i] = pick(rng, {0, 1, 65534, 65535});
        CVX_SetColor(range(0, 255), range(0, 255), range(0, 255));
        CVX_SetDensity(range(0, 256));
        CVX_SetAlpha(chance(50) ? 100 : range(-10, 120));
        CVX_SetSolidBrushMode(chance(15));
        CVX_SetColorLocked(chance(15));
        CVX_SetAlphaLocked(chance(15));
        CVX_SetBlobLocked(chance(25));
        CVX_SetAlphaLevel(chance(20) ? range(-5, 70000) : 0);
        CVX_SetMixMode(chance(80) ? 32 : range(0, 31), range(0, 255));
        layer->alphaLock = chance(15);
        state().selection.enabled = chance(70);
        for (std::size_t i = 0; i < state().selection.mask.size(); ++i)
            state().selection.mask[i] = chance(60) ? 65535 : pick(rng, {0, 1, 65534});
        if (chance(40)) {
            ASSERT_TRUE(state().brushResources.texture.allocate(static_cast<std::size_t>(w) * h));
            for (std::size_t i = 0; i < state().brushResources.texture.size(); ++i)
                state().brushResources.texture[i] =
                    static_cast<uint8_t>(chance(50) ? 255 : range(0, 255));
        }
        const std::vector<uint16_t> start(layer->pixels.data(),
                                          layer->pixels.data() + layer->pixels.size());
        // Centres lie up to 20 pixels beyond each edge, so dabs fall inside, across and wholly
        // outside the picture.
        std::vector<std::pair<int32_t, int32_t>> dabs;
        for (int k = 0, n = range(1, 4); k < n; ++k)
            dabs.emplace_back(range(-20, w + 20), range(-20, h + 20));
        const bool erase = chance(20);
        const GritPosition grit = brush().currentGrit;
        const int32_t length = brush().drawingLength;

        // Puts back the pixels, grit position, remaining length and random sequence before
        // drawing, since dabs change all four. Without this a second run would start from the
        // first one's output and the results could not be compared.
        auto run = [&](void (*dab)(int32_t, int32_t)) {
            std::copy(start.begin(), start.end(), layer->pixels.data());
            brush().currentGrit = grit;
            brush().drawingLength = length;
            CVX_SetRandomSeed(77);
            for (auto [x, y] : dabs) {
                // A dab switches erase mode off again, so it has to be set before each one.
                if (erase) CVX_SetEraseModeOn();
                dab(x, y);
            }
            return std::vector<uint16_t>(layer->pixels.data(),
                                         layer->pixels.data() + layer->pixels.size());
        };
        const std::vector<uint16_t> reference = run(brush::reference::drawDabGrit);
        for (const platform::cpu::Level level : cpuLevels()) {
            const ScopedCpuLevel scoped(level);
            ASSERT_EQ(run(CVX_DrawDabGrit), reference)
                << "trial " << trial << " (" << platform::cpu::levelName(level) << ")";
        }
    }
}

} // namespace
} // namespace cvx::test
