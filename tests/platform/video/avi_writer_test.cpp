// The AVI writer on its own: encoder names, plain file names, and files never begun.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/video/avi_writer.h"

namespace {

using namespace cvx::platform::video;

struct Dir {
    Dir() {
        char t[] = "/tmp/cvx-avi-XXXXXX";
        path = mkdtemp(t);
    }
    ~Dir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

off_t fileSize(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(AviWriter, EncoderNamesAreTheLibrarysOwn) {
    const char* raw = aviEncoderName("rawvideo");
    ASSERT_NE(raw, nullptr);
    EXPECT_STREQ(raw, kRawEncoder);
    EXPECT_EQ(aviEncoderName("rawvideo"), raw); // the same string every time
    EXPECT_EQ(aviEncoderName("flac"), nullptr);
    EXPECT_EQ(aviEncoderName("gif"), nullptr);
    EXPECT_EQ(aviEncoderName(nullptr), nullptr);
}

TEST(AviWriter, PathsArePlainFileNames) {
    Dir d;
    ASSERT_EQ(chdir(d.path.c_str()), 0);
    // Names the codec library would otherwise take as protocols.
    for (const char* name : {"pipe:1", "file:x.avi", "data:abc"}) {
        auto w = openAviFile(name, 40);
        ASSERT_NE(w, nullptr) << name;
        const uint8_t rgb[4 * 2 * 3] = {};
        ASSERT_TRUE(w->begin(kRawEncoder, 4, 2));
        ASSERT_TRUE(w->writeFrame(Frame{rgb, 4, 2, 12}));
        EXPECT_TRUE(w->finish());
        EXPECT_GT(fileSize(d.path + "/" + name), 0) << name;
    }
    ASSERT_EQ(chdir("/"), 0);
}

TEST(AviWriter, FramesAndBeginsOutOfOrderAreRefused) {
    Dir d;
    const std::string p = d.path + "/x.avi";
    EXPECT_EQ(openAviFile(p.c_str(), 0), nullptr);
    EXPECT_EQ(fileSize(p), -1);
    auto w = openAviFile(p.c_str(), 40);
    ASSERT_NE(w, nullptr);
    const uint8_t rgb[6 * 4 * 3] = {};
    EXPECT_FALSE(w->writeFrame(Frame{rgb, 6, 4, 18})); // before begin
    ASSERT_TRUE(w->begin("ffv1", 6, 4));
    EXPECT_FALSE(w->begin("ffv1", 6, 4));              // once only
    EXPECT_FALSE(w->writeFrame(Frame{rgb, 5, 4, 18})); // another size
    EXPECT_FALSE(w->writeFrame(Frame{rgb, 6, 4, 17})); // stride shorter than a row
    EXPECT_TRUE(w->writeFrame(Frame{rgb, 6, 4, 18}));
    EXPECT_TRUE(w->finish());

    auto never = openAviFile(p.c_str(), 40); // truncates
    ASSERT_NE(never, nullptr);
    EXPECT_TRUE(never->finish());
    EXPECT_EQ(fileSize(p), 0); // nothing began: an empty file
}

} // namespace
