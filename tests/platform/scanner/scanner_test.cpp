// Scanning through the SANE library's test backend (configured by the test, no device):
// the device list, the device setting, scans compared with scanimage's, and failures.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvex/corvex.h"
#include "engine/state.h"
#include "engine_fixture.h"
#include "io/transfer_image.h"
#include "platform/scanner/scanner.h"
#include "transfer_contents.h"

namespace {

using Bytes = std::vector<uint8_t>;
using cvxtest::transferRGBA32;

// The backend's own defaults, spelled out (without this file it scans 1 x 1).
const char* kTestConf = R"(number_of_devices 2
mode Gray
depth 8
hand-scanner false
three-pass false
three-pass-order RGB
resolution_min 1.0
resolution_max 1200.0
resolution_quant 1.0
resolution 50.0
test-picture "Solid black"
invert-endianess false
read-limit false
read-limit-size 1
read-delay false
read-delay-duration 1000
read-status-code "Default"
fuzzy-parameters false
ppl-loss 0
non-blocking false
select-fd false
enable-test-options false
geometry_min 0.0
geometry_max 200.0
geometry_quant 1.0
tl_x 0.0
tl_y 0.0
br_x 80.0
br_y 100.0
)";

// The configuration folder named by SANE_CONFIG_DIR. The library reads that variable once
// per process, so every test of this program uses the same folder and only rewrites its
// files; it is removed when the program ends.
class SaneConfig {
  public:
    explicit SaneConfig(bool withDevices) {
        std::ofstream(folder() + "/dll.conf") << (withDevices ? "test\n" : "");
        std::ofstream(folder() + "/test.conf") << kTestConf;
    }

  private:
    static const std::string& folder() {
        static const std::string dir = [] {
            char tmpl[] = "/tmp/cvx-sane-XXXXXX";
            std::string d = mkdtemp(tmpl);
            setenv("SANE_CONFIG_DIR", d.c_str(), 1);
            static std::string removal = d;
            std::atexit([] { std::system(("rm -rf '" + removal + "'").c_str()); });
            return d;
        }();
        return dir;
    }
};

// scanimage's PNM output for the same options as RGBA32; w and h its size.
Bytes reference(const std::string& device, const std::string& options, int& w, int& h) {
    std::string args;
    std::stringstream items(options);
    std::string item;
    while (std::getline(items, item, ';'))
        if (!item.empty()) args += " '--" + item + "'";
    // scanimage now and then stalls on a loaded machine: a stalled run is ended after 10 s and
    // tried again, at most three times.
    const std::string cmd = "timeout 10 scanimage -d " + device + " --format=pnm" + args;
    Bytes pnm;
    int status = -1;
    for (int attempt = 0; attempt < 3 && status != 0; ++attempt) {
        pnm.clear();
        FILE* p = popen(cmd.c_str(), "r");
        char buf[65536];
        std::size_t n;
        while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
            pnm.insert(pnm.end(), buf, buf + n);
        status = p ? pclose(p) : -1;
    }
    EXPECT_EQ(status, 0) << cmd;
    if (status != 0) {
        w = h = 0;
        return {};
    }
    // Header: magic, width, height, maxval (not for P4), comments skipped.
    std::size_t at = 0;
    auto token = [&] {
        std::string t;
        while (at < pnm.size()) {
            const char c = static_cast<char>(pnm[at]);
            if (c == '#') {
                while (at < pnm.size() && pnm[at] != '\n')
                    ++at;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++at;
                if (!t.empty()) return t;
            } else {
                t += c;
                ++at;
            }
        }
        return t;
    };
    const std::string magic = token();
    w = std::stoi(token());
    h = std::stoi(token());
    const int maxval = magic == "P4" ? 1 : std::stoi(token());
    const uint8_t* d = pnm.data() + at;
    Bytes out(static_cast<std::size_t>(w) * h * 4, 255);
    const int bytes = maxval > 255 ? 2 : 1;
    // scanimage writes every byte of a line, also those past the pixels: rows are the data's
    // length over the height apart.
    const std::size_t stride = (pnm.size() - at) / static_cast<std::size_t>(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* o = &out[(static_cast<std::size_t>(y) * w + x) * 4];
            if (magic == "P4") {
                const std::size_t row = (static_cast<std::size_t>(w) + 7) / 8;
                const bool black = (d[y * row + x / 8] >> (7 - x % 8)) & 1;
                o[0] = o[1] = o[2] = black ? 0 : 255;
            } else if (magic == "P5") {
                o[0] = o[1] = o[2] = d[y * stride + static_cast<std::size_t>(x) * bytes];
            } else {
                for (int c = 0; c < 3; ++c)
                    o[c] = d[y * stride + (static_cast<std::size_t>(x) * 3 + c) * bytes];
            }
        }
    return out;
}

class Scanner : public cvxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        CVX_SetScannerDevice(nullptr);
        CVX_SetScannerOptions(nullptr);
        cvx::io::deleteNewRGBA();
    }
    void TearDown() override {
        CVX_SetScannerDevice(nullptr);
        CVX_SetScannerOptions(nullptr);
        cvx::io::deleteNewRGBA();
        EngineTest::TearDown();
    }
};

// The SANE test backend keeps a few allocations past sane_exit and is unloaded there; kept
// loaded, the leak checker can name it (lsan.supp lets that module's leftovers pass).
const bool kBackendKept = dlopen("/usr/lib/" CVX_MULTIARCH "/sane/libsane-test.so.1",
                                 RTLD_NOW | RTLD_NODELETE) != nullptr;

TEST_F(Scanner, DevicesAndTheDeviceSetting) {
    EXPECT_TRUE(kBackendKept) << "the SANE test backend is not installed";
    const SaneConfig config(true);
    EXPECT_STREQ(CVX_GetScannerDevices(), "test:0\ntest:1");
    EXPECT_EQ(CVX_IsTwain(), 1);
    EXPECT_STREQ(CVX_GetScannerDevice(), "");
    EXPECT_EQ(CVX_TwainSelectSource(), 1);
    EXPECT_STREQ(CVX_GetScannerDevice(), "test:0");
    EXPECT_EQ(CVX_SetScannerDevice("test:1"), 1);
    EXPECT_EQ(CVX_TwainSelectSource(), 1);
    EXPECT_STREQ(CVX_GetScannerDevice(), "test:1");
    EXPECT_EQ(CVX_SetScannerDevice("nope:0"), 1);
    EXPECT_EQ(CVX_TwainSelectSource(), 0);
    EXPECT_STREQ(CVX_GetScannerDevice(), "nope:0");
    EXPECT_EQ(CVX_TwainAcquire(), 0);
    EXPECT_EQ(CVX_SetScannerDevice(""), 1);
    EXPECT_STREQ(CVX_GetScannerDevice(), "");
}

TEST_F(Scanner, NoDevices) {
    const SaneConfig config(false);
    for (const char* device : {"", "test:0"}) {
        CVX_SetScannerDevice(device);
        EXPECT_STREQ(CVX_GetScannerDevices(), "");
        EXPECT_EQ(CVX_IsTwain(), 0);
        EXPECT_EQ(CVX_TwainSelectSource(), 0);
        EXPECT_EQ(CVX_TwainAcquire(), 0);
        EXPECT_STREQ(CVX_GetScannerDevice(), device);
    }
}

TEST_F(Scanner, ScansEqualScanimage) {
    const SaneConfig config(true);
    struct Case {
        const char* options;
        int w, h; // 0: whatever scanimage gives
    } cases[] = {
        {"", 157, 196},
        {"mode=Color;resolution=25;test-picture=Solid white", 78, 98},
        {"test-picture=Color pattern;depth=1", 0, 0},
        {"test-picture=Color pattern;depth=8", 0, 0},
        {"test-picture=Color pattern;depth=16", 0, 0},
        {"mode=Color;test-picture=Color pattern;depth=8", 0, 0},
        {"mode=Color;test-picture=Color pattern;depth=16", 0, 0},
        {"mode=Color;test-picture=Color pattern;three-pass=yes;three-pass-order=GBR", 0, 0},
        {"hand-scanner=yes;test-picture=Color pattern", 0, 0},
        {"ppl-loss=5;test-picture=Color pattern", 0, 0},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(CVX_SetScannerOptions(k.options), 1) << k.options;
        ASSERT_EQ(CVX_TwainAcquire(), 1) << k.options;
        int w = 0, h = 0;
        const Bytes want = reference("test:0", k.options, w, h);
        if (k.w) {
            EXPECT_EQ(w, k.w) << k.options;
            EXPECT_EQ(h, k.h) << k.options;
        }
        EXPECT_EQ(CVX_GetNewRGBAWidth(), w) << k.options;
        EXPECT_EQ(CVX_GetNewRGBAHeight(), h) << k.options;
        EXPECT_TRUE(transferRGBA32() == want) << k.options;
    }
    // Three passes give what one pass gives.
    CVX_SetScannerOptions("mode=Color;test-picture=Color pattern");
    ASSERT_EQ(CVX_TwainAcquire(), 1);
    const Bytes one = transferRGBA32();
    CVX_SetScannerOptions(
        "mode=Color;test-picture=Color pattern;three-pass=yes;three-pass-order=BRG");
    ASSERT_EQ(CVX_TwainAcquire(), 1);
    EXPECT_TRUE(transferRGBA32() == one);
    // Colour at depth 1 (which scanimage cannot write): a set bit is full.
    CVX_SetScannerOptions("mode=Color;depth=1;test-picture=Solid white");
    ASSERT_EQ(CVX_TwainAcquire(), 1);
    EXPECT_EQ(transferRGBA32(), Bytes(static_cast<std::size_t>(157) * 196 * 4, 255));
}

TEST_F(Scanner, FailuresKeepTheTransferImage) {
    const SaneConfig config(true);
    ASSERT_EQ(CVX_SetScannerOptions("resolution=25"), 1);
    ASSERT_EQ(CVX_TwainAcquire(), 1);
    const Bytes kept = transferRGBA32();
    for (const char* options :
         {"nope=1", "mode=Purple", "three-pass=yes", "resolution=abc", "hand-scanner=maybe"}) {
        ASSERT_EQ(CVX_SetScannerOptions(options), 1) << options;
        EXPECT_EQ(CVX_TwainAcquire(), 0) << options;
        EXPECT_EQ(transferRGBA32(), kept) << options;
    }
    // A jammed device: the backend's reader thread is cancelled asynchronously and now and
    // then stalls on a loaded machine, so the scan runs in a child with a time limit, tried
    // at most three times.
    bool refused = false;
    for (int attempt = 0; attempt < 3 && !refused; ++attempt) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(10);
            CVX_SetScannerOptions("resolution=25;read-return-value=SANE_STATUS_JAMMED");
            const bool ok = CVX_TwainAcquire() == 0 && transferRGBA32() == kept;
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "a jammed scan was kept";
        refused = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    EXPECT_TRUE(refused) << "every jammed scan stalled";
}

TEST(ScannerOptions, Parser) {
    struct Case {
        const char* text;
        int result;
        std::size_t items;
    } cases[] = {
        {"a=1;;b=2;", 1, 2}, {"", 1, 0},   {nullptr, 1, 0}, {"mode", 0, 0},  {"=x", 0, 0},
        {"a=", 1, 1},        {";;", 1, 0}, {"a=1;b", 0, 0}, {"x=a=b", 1, 1},
    };
    for (const Case& k : cases) {
        std::vector<cvx::platform::scanner::Option> out = {{"old", "kept"}};
        EXPECT_EQ(cvx::platform::scanner::parseOptions(k.text, out), k.result == 1)
            << (k.text ? k.text : "NULL");
        if (k.result)
            EXPECT_EQ(out.size(), k.items) << k.text;
        else
            EXPECT_EQ(out.size(), 1u) << k.text;
    }
    std::vector<cvx::platform::scanner::Option> out;
    ASSERT_TRUE(cvx::platform::scanner::parseOptions("x=a=b;mode=Color", out));
    EXPECT_EQ(out[0].name, "x");
    EXPECT_EQ(out[0].value, "a=b");
    EXPECT_EQ(out[1].value, "Color");
    // The export keeps the old list when the new one is refused.
    EXPECT_EQ(CVX_SetScannerOptions("mode=Color"), 1);
    EXPECT_EQ(CVX_SetScannerOptions("mode"), 0);
    EXPECT_EQ(cvx::state().scanner.options, "mode=Color");
    CVX_SetScannerOptions(nullptr);
}

} // namespace
