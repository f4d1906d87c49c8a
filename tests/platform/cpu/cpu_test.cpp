// The processor dispatch: level names, the level chosen at load, forced levels lowered to the
// machine's, and each family's form at every level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "cpu_levels.h"
#include "platform/cpu/cpu.h"

namespace {

using cvx::platform::cpu::Family;
using cvx::platform::cpu::Level;
namespace cpu = cvx::platform::cpu;

Level lowered(Level l) {
    return l > cpu::machineLevel() ? cpu::machineLevel() : l;
}

TEST(CpuDispatch, LevelNamesReadBack) {
    struct Case {
        const char* text;
        bool ok;
        Level level;
    };
    const Case cases[] = {
        {"portable", true, Level::portable}, {"sse2", true, Level::sse2},
        {"avx2", true, Level::avx2},         {"AVX2", true, Level::avx2},
        {"Portable", true, Level::portable}, {"", false, Level::portable},
        {"avx", false, Level::portable},     {"avx2 ", false, Level::portable},
        {"avx512", false, Level::portable},  {nullptr, false, Level::portable},
    };
    for (const Case& c : cases) {
        Level got = Level::portable;
        EXPECT_EQ(cpu::parseLevel(c.text, got), c.ok) << (c.text ? c.text : "null");
        if (c.ok) {
            EXPECT_EQ(got, c.level) << c.text;
        }
    }
    for (Level l : {Level::portable, Level::sse2, Level::avx2}) {
        Level back = Level::portable;
        ASSERT_TRUE(cpu::parseLevel(cpu::levelName(l), back));
        EXPECT_EQ(back, l);
    }
}

TEST(CpuDispatch, LevelAtLoadFollowsTheEnvironment) {
    Level wanted = cpu::machineLevel();
    const char* env = std::getenv("CORVEX_CPU");
    Level forced;
    if (cpu::parseLevel(env, forced)) wanted = lowered(forced);
    EXPECT_EQ(cpu::level(), wanted) << (env ? env : "(unset)");
}

TEST(CpuDispatch, ForcedLevelsAreLoweredToTheMachineAndRestored) {
    const Level atLoad = cpu::level();
    for (Level l : {Level::portable, Level::sse2, Level::avx2}) {
        EXPECT_EQ(cpu::setLevel(l), lowered(l));
        EXPECT_EQ(cpu::level(), lowered(l));
    }
    cpu::restoreLoadLevel();
    EXPECT_EQ(cpu::level(), atLoad);
}

// Compositing has all three forms; the resampler, the dab rows, the convolution and the transfer
// rows have no SSE2 form of their own, so an SSE2 level runs their portable (baseline) form.
TEST(CpuDispatch, EachFamilyRunsItsHighestFormAtOrBelowTheLevel) {
    struct Case {
        Level level;
        Level compositing, resampler, dabRows, convolution, transferRows;
    };
    const Case cases[] = {
        {Level::portable, Level::portable, Level::portable, Level::portable, Level::portable,
         Level::portable},
        {Level::sse2, Level::sse2, Level::portable, Level::portable, Level::portable,
         Level::portable},
        {Level::avx2, Level::avx2, Level::avx2, Level::avx2, Level::avx2, Level::avx2},
    };
    for (const Case& c : cases) {
        if (c.level > cpu::machineLevel()) continue;
        const cvx::test::ScopedCpuLevel scoped(c.level);
        EXPECT_EQ(cpu::formOf(Family::compositing), c.compositing) << cpu::levelName(c.level);
        EXPECT_EQ(cpu::formOf(Family::resampler), c.resampler) << cpu::levelName(c.level);
        EXPECT_EQ(cpu::formOf(Family::dabRows), c.dabRows) << cpu::levelName(c.level);
        EXPECT_EQ(cpu::formOf(Family::convolution), c.convolution) << cpu::levelName(c.level);
        EXPECT_EQ(cpu::formOf(Family::transferRows), c.transferRows) << cpu::levelName(c.level);
    }
}

// Code for x86 alone lives only in the files the build compiles for x86-64 alone (named
// *_x86.cpp, *_sse2.cpp, *_avx2.cpp), so the rest builds for any processor.
TEST(CpuDispatch, X86CodeOnlyInX86Files) {
    const char* markers[] = {"mmintrin.h",     "__m128",    "__m256",       "__m512",
                             "_mm_",           "_mm256_",   "_mm512_",      "__builtin_ia32",
                             "__builtin_cpu_", "target(\"", "target_clones"};
    const std::regex x86File(".*_(x86|sse2|avx2)\\.cpp$");
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(CVX_SOURCE_DIR)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        if (std::regex_match(path, x86File)) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string body = text.str();
        ++files;
        for (const char* m : markers)
            EXPECT_EQ(body.find(m), std::string::npos) << path << " holds " << m;
    }
    EXPECT_GT(files, 50);
}

} // namespace
