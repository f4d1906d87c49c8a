// Layer contents for tests that hold the fast paths to the per-pixel rule, and the thread
// count of the worker pool while a test runs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/state.h"
#include "platform/threads/pool.h"

namespace cvxtest {

// The three layer contents the renderer and the merges treat differently: a row pattern of
// transparent, opaque and mixed stretches; partial alpha everywhere; mostly transparent (a few
// painted rectangles, about a sixth of the layer). Transparent pixels keep random colours.
enum class Content { pattern, partial, sparse };

inline void fillContent(cvx::LayerRecord& l, Content content, std::mt19937& rng) {
    const int w = l.width, h = l.height;
    uint16_t* p = l.pixels.data();
    for (int i = 0; i < w * h * 4; ++i)
        p[i] = static_cast<uint16_t>(rng());
    const uint32_t seed = rng() % 3;
    std::vector<uint8_t> painted(static_cast<std::size_t>(w * h), 0);
    if (content == Content::sparse)
        for (int r = 0; r < 3; ++r) {
            const int x0 = static_cast<int>(rng() % w), y0 = static_cast<int>(rng() % h);
            const int x1 = std::min(w, x0 + w / 4), y1 = std::min(h, y0 + h / 4);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    painted[static_cast<std::size_t>(y * w + x)] = 1;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t& a = p[(y * w + x) * 4 + 3];
            switch (content) {
            case Content::pattern: {
                const uint32_t k = (static_cast<uint32_t>(x) * 3 / w + y + seed) % 3;
                if (k == 0) a = 0;
                if (k == 1) a = 65535;
                break;
            }
            case Content::partial:
                a = static_cast<uint16_t>(1 + rng() % 65534);
                break;
            case Content::sparse:
                if (!painted[static_cast<std::size_t>(y * w + x)])
                    a = 0;
                else if (rng() % 2)
                    a = 65535;
                break;
            }
        }
}

class ThreadCount {
  public:
    explicit ThreadCount(int n) { cvx::platform::threads::setThreadCount(n); }
    ~ThreadCount() { cvx::platform::threads::setThreadCount(0); }
};

} // namespace cvxtest
