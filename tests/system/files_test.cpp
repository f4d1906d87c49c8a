// The data directory, renaming without replacing, and the grid setters.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "corvex/corvex.h"
#include "system/files.h"

namespace {

// Runs the exported rename and its fallback through one shared table of cases inside a fresh
// directory per test, then checks a move across file systems and a few simple calls. The fixture
// stores a marker as the last error before each test and expects to find it afterwards, so a call
// that stores a text fails the test even if its result is right.
class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "/rename_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Leftovers of an earlier run must go first, since mkdir fails on an existing directory.
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
        CVX_SetLastError("marker");
    }
    void TearDown() override {
        EXPECT_STREQ(CVX_GetLastError(), "marker"); // renaming never stores a text
        std::string cmd = "rm -rf '" + dir_ + "'";
        std::system(cmd.c_str());
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    static void write(const std::string& p, const char* text) { std::ofstream(p) << text; }
    static std::string contents(const std::string& p) {
        std::ifstream f(p);
        // A missing file gets its own text so that it can't be mistaken for an empty one.
        if (!f) return "(missing)";
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static bool exists(const std::string& p) {
        struct stat st;
        // lstat looks at the entry itself, so even a dangling symbolic link counts as existing.
        return lstat(p.c_str(), &st) == 0;
    }
    std::string dir_;
};

// The same table for the no-replace rename and for the fallback used where a file system
// refuses the flag.
void renameTable(const std::function<bool(const char*, const char*)>& rename, const std::string& a,
                 const std::string& b, const std::string& c, const std::string& d,
                 const std::string& e) {
    // On entry none of the five paths may exist: a and c are created here, while b, d and e serve
    // as free targets.
    std::ofstream(a) << "first";
    std::ofstream(c) << "third";
    EXPECT_TRUE(rename(a.c_str(), b.c_str()));  // success: the file moves
    // d is still free, so only the missing source can cause this refusal.
    EXPECT_FALSE(rename(a.c_str(), d.c_str())); // the source is gone now
    EXPECT_FALSE(rename(b.c_str(), c.c_str())); // an existing target stays
    EXPECT_FALSE(rename(nullptr, d.c_str()));
    EXPECT_FALSE(rename(b.c_str(), nullptr));
    EXPECT_FALSE(rename("", d.c_str()));
    EXPECT_FALSE(rename(b.c_str(), ""));
    // Read after the refused calls, to show that they changed neither the source nor the existing
    // target.
    std::ifstream fb(b), fc(c);
    std::string sb, sc;
    fb >> sb;
    fc >> sc;
    EXPECT_EQ(sb, "first");
    EXPECT_EQ(sc, "third");
    // Directories move as a whole, and not onto an existing directory.
    ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(e.c_str(), 0700), 0);
    std::ofstream(d + "/inner") << "x";
    // e is empty on purpose: plain rename() would replace an empty directory, so a refusal here
    // proves the no-replace rule.
    EXPECT_FALSE(rename(d.c_str(), e.c_str()));
    EXPECT_FALSE(rename(b.c_str(), e.c_str()));
    ASSERT_EQ(rmdir(e.c_str()), 0);
    // With e removed the same move succeeds, and the inner file must arrive with its directory.
    EXPECT_TRUE(rename(d.c_str(), e.c_str()));
    struct stat st;
    EXPECT_EQ(stat((e + "/inner").c_str(), &st), 0);
}

TEST_F(Files, RenameNeverReplaces) {
    renameTable([](const char* a, const char* b) { return CVX_RenameFile(a, b) == 1; }, path("a"),
                path("b"), path("c"), path("d"), path("e"));
    EXPECT_FALSE(exists(path("a")));
    EXPECT_EQ(contents(path("b")), "first");
    EXPECT_EQ(contents(path("c")), "third");
}

TEST_F(Files, FallbackWithoutTheNoReplaceFlag) {
    renameTable(cvx::system::renameByLink, path("a"), path("b"), path("c"), path("d"), path("e"));
    EXPECT_FALSE(exists(path("a")));
}

TEST_F(Files, AcrossFileSystemsNothingMoves) {
    const std::string other = "/dev/shm";
    struct stat here, there;
    // Equal device numbers mean one file system, where the rename could succeed and the test would
    // prove nothing.
    if (stat(dir_.c_str(), &here) != 0 || stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system";
    write(path("a"), "data");
    // The process id keeps runs at the same time from sharing a target in this common directory.
    const std::string target = other + "/corvex_rename_test_" + std::to_string(getpid());
    EXPECT_EQ(CVX_RenameFile(path("a").c_str(), target.c_str()), 0);
    EXPECT_EQ(contents(path("a")), "data");
    EXPECT_FALSE(exists(target));
}

TEST_F(Files, DataDirectoryAndGridSetters) {
    const char* dir = CVX_GetDirInfo();
    EXPECT_STREQ(dir, "/usr/share");
    // Compares the pointers, not the text.
    EXPECT_EQ(CVX_GetDirInfo(), dir); // one buffer
    // The setters have no checked result; the calls only have to return and leave the marker
    // alone, extreme values included.
    CVX_SetGrid(5);
    CVX_SetGridSpacing(5);
    CVX_SetGrid(INT32_MIN);
    CVX_SetGridSpacing(-1);
}

} // namespace
