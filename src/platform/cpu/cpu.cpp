/*
 * Holds one process-wide choice: the level in force and, per kernel family, the form that level
 * leads to. The first call to `choice()` detects the processor and reads the environment; later
 * queries only read the stored result. Level changes go through `assign`, which refills the whole
 * form table, so `current` and `form` agree.
 */
#include "platform/cpu/cpu.h"

#include <cstdlib>

#include "platform/cpu/detect.h"

namespace cvx::platform::cpu {
namespace {

// The forms each family has, one row per family in the order of `Family`.
struct FamilyRow {
    Family family;
    bool has[kLevelCount]; // portable, sse2, avx2
};
constexpr FamilyRow kFamilies[] = {
    {Family::compositing, {true, true, true}},   {Family::resampler, {true, false, true}},
    {Family::dabRows, {true, false, true}},      {Family::convolution, {true, false, true}},
    {Family::transferRows, {true, false, true}}, {Family::warpSpans, {true, false, true}},
};
constexpr int kFamilyCount = static_cast<int>(sizeof(kFamilies) / sizeof(kFamilies[0]));

// `assign` and `formOf` index the table by the family's number, so a row out of order would give a
// family another one's forms.
constexpr bool rowsInOrder() {
    for (int i = 0; i < kFamilyCount; ++i)
        if (static_cast<int>(kFamilies[i].family) != i || !kFamilies[i].has[0]) return false;
    return true;
}
static_assert(rowsInOrder(), "one row per family, in enum order, each with a portable form");

Level detectMachineLevel() noexcept {
#if CVX_HAVE_X86
    return detectX86Level();
#else
    return Level::portable;
#endif
}

struct Choice {
    Level machine;
    Level atLoad;
    Level current;
    Level form[kFamilyCount];
};

// With avx2 wanted on an sse2 machine, `current` becomes sse2: compositing runs its sse2 form,
// while the resampler has none and drops to portable.
void assign(Choice& c, Level wanted) noexcept {
    c.current = wanted > c.machine ? c.machine : wanted;
    for (int f = 0; f < kFamilyCount; ++f) {
        int l = static_cast<int>(c.current);
        // Stops at index 0 at the latest, because `rowsInOrder` demands a portable form in every
        // row.
        while (!kFamilies[f].has[l])
            --l;
        c.form[f] = static_cast<Level>(l);
    }
}

Choice decide() noexcept {
    Choice c{};
    c.machine = detectMachineLevel();
    Level wanted = c.machine;
    Level forced;
    if (parseLevel(std::getenv("CORVEX_CPU"), forced)) wanted = forced;
    assign(c, wanted);
    // Taken after the lowering, so `restoreLoadLevel` returns to a level the machine has.
    c.atLoad = c.current;
    return c;
}

// A local static, so a caller running during another file's static initialisation still finds the
// decision made.
Choice& choice() noexcept {
    static Choice c = decide();
    return c;
}

// Decided while the library loads, before any export can run.
[[maybe_unused]] const bool g_decidedAtLoad = (choice(), true);

constexpr const char* kNames[kLevelCount] = {"portable", "sse2", "avx2"};

// A shorter `text` stops at its own terminator: "avx" fails against '2', and "avx22" fails the
// final test.
bool sameName(const char* text, const char* name) noexcept {
    for (; *name; ++text, ++name) {
        const char c =
            (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *name) return false;
    }
    return *text == '\0';
}

} // namespace

Level machineLevel() noexcept {
    return choice().machine;
}

Level level() noexcept {
    return choice().current;
}

Level formOf(Family family) noexcept {
    return choice().form[static_cast<int>(family)];
}

const char* levelName(Level l) noexcept {
    const int i = static_cast<int>(l);
    return i >= 0 && i < kLevelCount ? kNames[i] : "";
}

bool parseLevel(const char* text, Level& out) noexcept {
    if (!text) return false;
    for (int i = 0; i < kLevelCount; ++i)
        if (sameName(text, kNames[i])) {
            out = static_cast<Level>(i);
            return true;
        }
    return false;
}

Level setLevel(Level wanted) noexcept {
    assign(choice(), wanted);
    return choice().current;
}

void restoreLoadLevel() noexcept {
    assign(choice(), choice().atLoad);
}

} // namespace cvx::platform::cpu
