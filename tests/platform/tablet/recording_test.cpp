// The recorded-packet format: batches, numbers and the recordings that are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/tablet/recording.h"

using namespace cvx::platform::tablet;

namespace {

TEST(Recording, BatchesEndAtEndLines) {
    Recording r;
    ASSERT_TRUE(parseRecording("# a comment\n"
                               "pressure -5 1023   # axis\n"
                               "\n"
                               "packet 0 1 2 3\n"
                               "\tpacket  16  -4 -2147483648 4294967295 \r\n"
                               "end\n"
                               "end\n"
                               "packet 0xFFFFFFEF 2147483647 0 0x10\n",
                               r));
    EXPECT_EQ(r.axis.min, -5);
    EXPECT_EQ(r.axis.max, 1023);
    ASSERT_EQ(r.batches.size(), 3u); // two packets, an empty batch, the packet after the end
    ASSERT_EQ(r.batches[0].size(), 2u);
    EXPECT_TRUE(r.batches[1].empty());
    ASSERT_EQ(r.batches[2].size(), 1u);
    const Packet& p = r.batches[0][1];
    EXPECT_EQ(p.status, 16u);
    EXPECT_EQ(p.x, -4);
    EXPECT_EQ(p.y, INT32_MIN);
    EXPECT_EQ(p.pressure, UINT32_MAX);
    EXPECT_EQ(r.batches[2][0].status, 0xFFFFFFEFu);
    EXPECT_EQ(r.batches[2][0].x, INT32_MAX);
    EXPECT_EQ(r.batches[2][0].pressure, 16u);

    // A recording that ends with `end` has no trailing empty batch; no packets is allowed.
    ASSERT_TRUE(parseRecording("pressure 0 1\npacket 0 0 0 0\nend\n", r));
    EXPECT_EQ(r.batches.size(), 1u);
    ASSERT_TRUE(parseRecording("pressure 0 1", r));
    EXPECT_TRUE(r.batches.empty());
}

TEST(Recording, RefusedRecordings) {
    const char* bad[] = {
        "",                                          // no pressure line
        "# only a comment\nend\n",                   // no pressure line
        "packet 0 0 0 0\npressure 0 10\n",           // a packet before the axis
        "pressure 0 0\n",                            // max = min
        "pressure 10 0\n",                           // max < min
        "pressure 0 10\npressure 0 20\n",            // a second axis
        "pressure 0 10\nstroke 0 0 0 0\n",           // unknown word
        "pressure 0 10\nPacket 0 0 0 0\n",           // words are case-sensitive
        "pressure 0\n",                              // missing field
        "pressure 0 10 20\n",                        // extra field
        "pressure 0 10\npacket 0 0 0\n",             // missing field
        "pressure 0 10\npacket 0 0 0 0 0\n",         // extra field
        "pressure 0 10\nend now\n",                  // extra field
        "pressure 0 10\npacket -1 0 0 0\n",          // negative status
        "pressure 0 10\npacket 4294967296 0 0 0\n",  // status beyond 32 bits
        "pressure 0 10\npacket 0 2147483648 0 0\n",  // x beyond int32
        "pressure 0 10\npacket 0 0 -2147483649 0\n", // y beyond int32
        "pressure 0 10\npacket 0 0x10 0 0\n",        // hexadecimal only for unsigned fields
        "pressure 0 10\npacket 0 1.5 0 0\n",         // not an integer
        "pressure 0 10\npacket 0 0 0 0x\n",          // no digits
        "pressure 0 10\npacket 0 - 0 0\n",           // no digits
        "pressure 2147483648 0\n",                   // axis beyond int32
    };
    for (const char* text : bad) {
        Recording r;
        r.batches.resize(3);
        EXPECT_FALSE(parseRecording(text, r)) << text;
        EXPECT_TRUE(r.batches.empty()) << text;
    }
}

TEST(Recording, SourceTakesOneBatchPerFetchOrDiscard) {
    const std::string path = ::testing::TempDir() + "/recording_source.rec";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("pressure 0 100\n", f);
    for (int i = 0; i < 300; ++i)
        std::fprintf(f, "packet 0 %d 0 0\n", i);
    std::fputs("end\npacket 0 7 0 0\nend\npacket 0 8 0 0\n", f);
    std::fclose(f);

    auto dev = openRecording(path.c_str());
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->pressureAxis().max, 100);
    Packet out[256];
    EXPECT_EQ(dev->fetch(out, 256), 256u); // the first 256 of 300
    EXPECT_EQ(out[255].x, 255);
    EXPECT_EQ(dev->discard(1000), 1u);
    EXPECT_EQ(dev->fetch(out, 256), 1u);
    EXPECT_EQ(out[0].x, 8);
    EXPECT_EQ(dev->fetch(out, 256), 0u); // past the last batch
    EXPECT_EQ(dev->discard(1000), 0u);

    EXPECT_EQ(openRecording((::testing::TempDir() + "/no-such.rec").c_str()), nullptr);
    EXPECT_EQ(openRecording(::testing::TempDir().c_str()), nullptr); // a directory
    EXPECT_EQ(openRecording(""), nullptr);
    EXPECT_EQ(openRecording(nullptr), nullptr);
}

} // namespace
