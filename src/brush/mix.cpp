/*
 * Works out, for one pixel, the colour and alpha that a brush paints under each mix mode. A mode
 * function reads the paint and the effective destination from the pixel, and the banks, weights
 * and shift from a context that mixContextFromState copies out of the brush state. One table pairs
 * mode numbers with names and functions; the lookup array is built from it at compile time, so a
 * mode is added by adding a row. Most modes weigh their result against the plain paint colour and
 * pass the paint's alpha on.
 */
#include "brush/mix.h"

#include <array>
#include <cstddef>
#include <iterator>

#include "base/catalogue.h"
#include "brush/random.h"
#include "brush/settings.h"
#include "engine/blend_modes.h"
#include "engine/state.h"

namespace cvx::brush {
namespace {

// This is the lightness of the paint colour, not of the destination; the lightness modes all
// decide by it.
uint32_t lightness(const MixPixel& p) noexcept {
    return blend::lightness(p.c[0], p.c[1], p.c[2]);
}

// Weighted form: the mode's value f against the plain paint colour, by the amount.
uint32_t weigh(const MixContext& m, uint32_t f, uint32_t c) noexcept {
    // With amount 64 and rest 192, f = 40000 and c = 20000 give (2560000 + 3840000) >> 8 = 25000.
    // Weights adding up to 256 make a true average.
    return (f * m.amount + c * m.rest) >> 8;
}

// Puts out the destination's own colour and alpha. The mix amount has no part in it, unlike
// Pick::Dest, which is weighed against the paint and takes the paint's alpha.
void keep(MixPixel& p) noexcept {
    for (int i = 0; i < 3; ++i)
        p.o[i] = p.d[i];
    p.a = p.da;
}

// ---- plain paint and posterise (direct forms) ----

void mixNormal(const MixContext&, MixPixel& p) noexcept {
    for (int i = 0; i < 3; ++i)
        p.o[i] = p.c[i];
    p.a = p.ac;
}

void mixBitPosterise(const MixContext& m, MixPixel& p) noexcept {
    // The mask keeps the shift below 32, as shifting a 32-bit value further is undefined. A shift
    // of 12 clears the low 12 bits: 50000 becomes 49152.
    const uint32_t s = m.shift & 31u;
    for (int i = 0; i < 3; ++i)
        p.o[i] = (p.c[i] >> s) << s;
    p.a = p.ac;
}

// Sets the destination colour as well as the output to mid grey, so a later mix between the two
// stays grey at any ratio. The paint colour survives only as its lightness, in the alpha.
void mixGreyLightnessAlpha(const MixContext&, MixPixel& p) noexcept {
    const uint32_t l = lightness(p);
    for (int i = 0; i < 3; ++i)
        p.o[i] = p.d[i] = 32767;
    p.a = l;
}

// ---- arithmetic blends: the layer blend formulas, paint over the effective destination ----

template <int32_t kLayerMode> void mixBlend(const MixContext& m, MixPixel& p) noexcept {
    // The formula is fixed at compile time by its index in the layer mode table, so reordering
    // that table would change the brush modes too.
    constexpr blend::ColourFormula f = blend::kModes[kLayerMode].colour;
    const uint32_t l = lightness(p);
    for (int i = 0; i < 3; ++i)
        p.o[i] = weigh(m, f(p.c[i], p.d[i], l), p.c[i]);
    p.a = p.ac;
}

// Soft light of the brush: multiply (m) and screen (s) of paint and destination, mixed by
// the destination, (m + (s - m) * D) >> 16. The layer mode of that name mixes differently.
void mixSoftLight(const MixContext& m, MixPixel& p) noexcept {
    // Paint and destination both at 32768 give mul = 16384 and scr = 49152, hence f = 16384. The
    // screen value is never below the multiply value, so the unsigned difference cannot wrap.
    for (int i = 0; i < 3; ++i) {
        const uint64_t c = p.c[i], d = p.d[i];
        const uint64_t mul = (d * c) >> 16;
        const uint64_t scr = 65535 - (((65535 - d) * (65535 - c)) >> 16);
        const auto f = static_cast<uint32_t>((mul + (scr - mul) * d) >> 16);
        p.o[i] = weigh(m, f, p.c[i]);
    }
    p.a = p.ac;
}

// ---- modes that pick, by the paint colour's lightness, what the paint becomes ----

enum class Pick : uint8_t { Bank0, Bank1, Bank2, Bank3, Paint, Dest, Keep };
using Chooser = Pick (*)(uint32_t lightness);

// One choice is made per pixel, so all three channels come from the same source and a bank's
// colour is not split. Except for Keep, the choice is then weighed against the paint.
template <Chooser choose, bool kDraws = false>
void mixByLightness(const MixContext& m, MixPixel& p) noexcept {
    // The draw happens before the choice, whatever it will be. Without it, every later draw in the
    // random sequence would move by one.
    if constexpr (kDraws) (void)drawRandom(); // these modes take one draw and discard it
    const Pick pick = choose(lightness(p));
    if (pick == Pick::Keep) return keep(p);
    for (int i = 0; i < 3; ++i) {
        uint32_t f;
        switch (pick) {
        case Pick::Paint:
            f = p.c[i];
            break;
        case Pick::Dest:
            f = p.d[i];
            break;
        default:
            // The bank picks must stay the first enumerators, 0 to 3, because their value is the
            // bank index.
            f = m.banks[static_cast<int>(pick)][i];
            break;
        }
        p.o[i] = weigh(m, f, p.c[i]);
    }
    p.a = p.ac;
}

// The limit itself belongs to the upper bank: 32766 takes bank 0 and 32767 takes bank 1.
Pick twoBanks(uint32_t l) noexcept {
    return l < 32767 ? Pick::Bank0 : Pick::Bank1;
}
// The cuts lie at thirds of 65535, and each cut value belongs to the bank above it.
Pick threeBanks(uint32_t l) noexcept {
    return l < 21845 ? Pick::Bank0 : l < 43690 ? Pick::Bank1 : Pick::Bank2;
}
Pick fourBanks(uint32_t l) noexcept {
    return l < 16383   ? Pick::Bank0
           : l < 32767 ? Pick::Bank1
           : l < 49151 ? Pick::Bank2
                       : Pick::Bank3;
}
// Lighter paint yields the destination colour but still the paint's alpha. A lightness of exactly
// 32767 picks the destination here and in lightToBank0.
Pick darkToBank0(uint32_t l) noexcept {
    return l < 32767 ? Pick::Bank0 : Pick::Dest;
}
Pick lightToBank0(uint32_t l) noexcept {
    return l > 32767 ? Pick::Bank0 : Pick::Dest;
}
// Both limits, 20479 and 49151, belong to the middle and leave the paint colour as it is.
Pick darkAndLightToBanks(uint32_t l) noexcept {
    return l < 20479 ? Pick::Bank0 : l > 49151 ? Pick::Bank1 : Pick::Paint;
}
// Shares its limits with paintOnlyDark and paintOnlyMiddle; paint from 20479 to 49151 is painted
// by all three.
Pick paintOnlyLight(uint32_t l) noexcept {
    return l < 20479 ? Pick::Keep : Pick::Paint;
}
Pick paintOnlyDark(uint32_t l) noexcept {
    return l > 49151 ? Pick::Keep : Pick::Paint;
}
Pick paintOnlyMiddle(uint32_t l) noexcept {
    return (l < 20479 || l > 49151) ? Pick::Keep : Pick::Paint;
}
// Lightness 12287 still takes the bank; above it the pixel is kept, alpha included, where
// darkToBank0 would paint.
Pick darkToBank0Only(uint32_t l) noexcept {
    return l > 12287 ? Pick::Keep : Pick::Bank0;
}
Pick lightToBank0Only(uint32_t l) noexcept {
    return l >= 57343 ? Pick::Bank0 : Pick::Keep;
}

// Three-bank gradient along the lightness.
void mixThreeBankGradient(const MixContext& m, MixPixel& p) noexcept {
    const uint32_t l = lightness(p);
    const bool low = l < 32767;
    // t runs from 0 to 256 within each half. Lightness 16000 gives t = 125, so bank values 0 and
    // 51200 mix to 25000. At 32767 the upper half starts with t = 0, exactly bank 1, and 65535
    // reaches t = 256, exactly bank 2. The subtraction cannot wrap, since l is at least 32767
    // there.
    const uint32_t t = low ? (2 * l) >> 8 : (2 * l - 65534) >> 8;
    const uint32_t(&from)[3] = low ? m.banks[0] : m.banks[1];
    const uint32_t(&to)[3] = low ? m.banks[1] : m.banks[2];
    for (int i = 0; i < 3; ++i)
        p.o[i] = weigh(m, (to[i] * t + from[i] * (256 - t)) >> 8, p.c[i]);
    p.a = p.ac;
}

// ---- per-channel levels ----

uint32_t fourLevels(uint32_t c) noexcept {
    // The cuts lie about midway between the levels, so each value goes to its nearest one: 30000
    // becomes 21845.
    return c < 10922 ? 0 : c < 32767 ? 21845 : c < 54613 ? 43690 : 65535;
}
// The cuts are equal thirds rather than midpoints: 20000 becomes 0 although 32767 is nearer.
uint32_t threeLevels(uint32_t c) noexcept {
    return c < 21845 ? 0 : c < 43690 ? 32767 : 65535;
}

// Each channel is stepped on its own: with four levels, (30000, 50000, 10000) gives (21845, 43690,
// 0) before weighing.
template <uint32_t (*level)(uint32_t)> void mixLevels(const MixContext& m, MixPixel& p) noexcept {
    for (int i = 0; i < 3; ++i)
        p.o[i] = weigh(m, level(p.c[i]), p.c[i]);
    p.a = p.ac;
}

// Modes 33 to 48 use the layer formula numbered 32 lower, except 42, which has its own soft light.
constexpr MixRow kMixModes[] = {
    {32, "Normal", mixNormal},
    {33, "Multiply", mixBlend<1>},
    {34, "Screen", mixBlend<2>},
    {35, "Darken", mixBlend<3>},
    {36, "Lighten", mixBlend<4>},
    {37, "Difference", mixBlend<5>},
    {38, "Negation", mixBlend<6>},
    {39, "Exclusion", mixBlend<7>},
    {40, "Overlay", mixBlend<8>},
    {41, "Hard Light", mixBlend<9>},
    {42, "Soft Light", mixSoftLight},
    {43, "Dodge", mixBlend<11>},
    {44, "Burn", mixBlend<12>},
    {45, "Reflect", mixBlend<13>},
    {46, "Glow", mixBlend<14>},
    {47, "Add", mixBlend<15>},
    {48, "Subtract", mixBlend<16>},
    {249, "two banks by lightness", mixByLightness<twoBanks>},
    {250, "three banks by lightness", mixByLightness<threeBanks>},
    {251, "four banks by lightness", mixByLightness<fourBanks>},
    {252, "three-bank gradient", mixThreeBankGradient},
    {253, "dark to bank 0", mixByLightness<darkToBank0, true>},
    {254, "light to bank 0", mixByLightness<lightToBank0, true>},
    {255, "dark and light to banks", mixByLightness<darkAndLightToBanks>},
    {256, "paint only light", mixByLightness<paintOnlyLight>},
    {257, "paint only dark", mixByLightness<paintOnlyDark>},
    {258, "paint only middle", mixByLightness<paintOnlyMiddle>},
    {259, "dark to bank 0 only", mixByLightness<darkToBank0Only>},
    {260, "light to bank 0 only", mixByLightness<lightToBank0Only>},
    {261, "four levels per channel", mixLevels<fourLevels>},
    {262, "three levels per channel", mixLevels<threeLevels>},
    {295, "bit posterise", mixBitPosterise},
    {340, "grey with lightness alpha", mixGreyLightnessAlpha},
};

static_assert(catalogue::namesAreSound(kMixModes), "every mix mode needs its own name");
// A repeated number would let the later row replace the earlier in kByNumber, and a negative one
// would turn into a huge index there.
static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(kMixModes); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (kMixModes[i].mode == kMixModes[j].mode || kMixModes[i].mode < 0) return false;
        return true;
    }(),
    "every mix mode needs its own, non-negative number");

constexpr int32_t kMaxMode = [] {
    int32_t n = 0;
    for (const MixRow& r : kMixModes)
        n = r.mode > n ? r.mode : n;
    return n;
}();

// Numbers without a row stay null, which is how the lookups tell a gap from a mode.
constexpr std::array<MixFn, kMaxMode + 1> kByNumber = [] {
    std::array<MixFn, kMaxMode + 1> t{};
    for (const MixRow& r : kMixModes)
        t[static_cast<std::size_t>(r.mode)] = r.fn;
    return t;
}();

} // namespace

std::span<const MixRow> mixModes() noexcept {
    return kMixModes;
}

// An unknown number paints as Normal: 100 lies in a gap and gets mixNormal, while isMixMode(100)
// is false. The range is tested before the array is read.
MixFn mixFunction(int32_t mode) noexcept {
    if (mode < 0 || mode > kMaxMode || !kByNumber[static_cast<std::size_t>(mode)]) return mixNormal;
    return kByNumber[static_cast<std::size_t>(mode)];
}

bool isMixMode(int32_t mode) noexcept {
    return mode >= 0 && mode <= kMaxMode && kByNumber[static_cast<std::size_t>(mode)] != nullptr;
}

const char* mixModeName(int32_t mode) noexcept {
    if (!isMixMode(mode)) return nullptr;
    for (const MixRow& r : kMixModes)
        if (r.mode == mode) return r.name;
    return nullptr;
}

// The context is a copy, so later changes to the brush state do not reach it until a new one is
// made.
MixContext mixContextFromState() noexcept {
    const BrushState& b = brushState();
    MixContext m;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i)
            m.banks[k][i] = b.colorBanks[k][i];
    m.amount = static_cast<uint32_t>(b.mixAmount);
    m.rest = static_cast<uint32_t>(b.mixRest);
    m.shift = static_cast<uint32_t>(b.mixShift);
    return m;
}

} // namespace cvx::brush
