// Scanning through the SANE library's test backend (configured by the test, no device):
// the device list, the device setting, scans compared with scanimage's, and failures; then
// the helper's answers read against stand-in helpers that answer out of form or stall.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvex/corvex.h"
#include "engine/state.h"
#include "engine_fixture.h"
#include "host_signals.h"
#include "io/transfer_image.h"
#include "platform/scanner/scan_answer.h"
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

namespace scanner = cvx::platform::scanner;

// No child process is left: every helper was reaped.
bool noChildLeft() {
    errno = 0;
    return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

class Scanner : public cvxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        scanner::setScanHelperPath(SCAND_PATH);
        CVX_SetScannerDevice(nullptr);
        CVX_SetScannerOptions(nullptr);
        cvx::io::deleteNewRGBA();
    }
    void TearDown() override {
        CVX_SetScannerDevice(nullptr);
        CVX_SetScannerOptions(nullptr);
        cvx::io::deleteNewRGBA();
        scanner::setScanHelperPath("");
        EXPECT_TRUE(noChildLeft());
        EngineTest::TearDown();
    }
};

TEST_F(Scanner, DevicesAndTheDeviceSetting) {
    struct stat st {};
    EXPECT_EQ(stat("/usr/lib/" CVX_MULTIARCH "/sane/libsane-test.so.1", &st), 0)
        << "the SANE test backend is not installed";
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
    // A jammed device fails at once each time, also when the backend then hangs while it
    // cancels (its reader thread is cancelled asynchronously and now and then deadlocks).
    ASSERT_EQ(CVX_SetScannerOptions("resolution=25;read-return-value=SANE_STATUS_JAMMED"), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CVX_TwainAcquire(), 0);
        EXPECT_EQ(transferRGBA32(), kept);
    }
}

// Stand-in helpers: each writes a prepared answer on descriptor 3, then does what the case
// says. Answers out of form, cut short or never finished fail with nothing delivered.
class HelperAnswers : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cvx-scand-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("CORVEX_SCAN_TIMEOUT", "1", 1);
    }
    void TearDown() override {
        scanner::setScanHelperPath("");
        unsetenv("CORVEX_SCAN_TIMEOUT");
        std::system(("rm -rf '" + dir_ + "'").c_str());
        EXPECT_TRUE(noChildLeft());
    }
    // A helper that runs `first` (shell), writes `answer` and then runs `then`.
    void helper(const Bytes& answer, const std::string& then, const std::string& first = "") {
        const std::string data = dir_ + "/answer", script = dir_ + "/helper";
        std::ofstream(data, std::ios::binary)
            .write(reinterpret_cast<const char*>(answer.data()),
                   static_cast<std::streamsize>(answer.size()));
        std::ofstream(script) << "#!/bin/sh\n"
                              << first << "\ncat '" << data << "' >&3\n"
                              << then << "\n";
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
        scanner::setScanHelperPath(script);
    }
    std::string dir_;
};

Bytes answer(uint32_t kind, uint32_t a, uint32_t b, const Bytes& body = {},
             const char* magic = "CVXSCAN1") {
    scanner::AnswerHeader h{};
    std::memcpy(h.magic, magic, sizeof h.magic);
    h.kind = kind;
    h.a = a;
    h.b = b;
    Bytes out(sizeof h + body.size());
    std::memcpy(out.data(), &h, sizeof h);
    std::copy(body.begin(), body.end(), out.begin() + sizeof h);
    return out;
}

Bytes cut(Bytes b) {
    b.pop_back();
    return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One entry of a device list: the length field, then the text.
Bytes entry(const std::string& text, uint32_t length) {
    Bytes out(sizeof length + text.size());
    std::memcpy(out.data(), &length, sizeof length);
    std::copy(text.begin(), text.end(), out.begin() + sizeof length);
    return out;
}

struct Sink final : cvx::RGBASink {
    explicit Sink(bool refuses = false) : refuses(refuses) {}
    uint8_t* allocate(int32_t w, int32_t h) noexcept override {
        ++asked;
        if (refuses) return nullptr;
        pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
        return pixels.data();
    }
    bool refuses;
    int asked = 0;
    Bytes pixels;
};

TEST_F(HelperAnswers, Pictures) {
    using scanner::kAnswerPicture;
    const Bytes eight = {1, 2, 3, 255, 4, 5, 6, 255};
    const Bytes fifteen(15, 9);
    struct Case {
        const char* what;
        Bytes answer;
        const char* then;
        bool ok;
        int asked;
    } cases[] = {
        {"whole", answer(kAnswerPicture, 2, 1, eight), "", true, 1},
        {"whole, then hangs while closing", answer(kAnswerPicture, 2, 1, eight), "exec sleep 60",
         true, 1},
        // More than a pipe holds: the rest is never read, and the helper still ends.
        {"whole, then more than asked", answer(kAnswerPicture, 2, 1, eight) + Bytes(1 << 20, 7), "",
         true, 1},
        {"failure", answer(scanner::kAnswerFailed, 0, 0), "", false, 0},
        {"no answer", {}, "exit 0", false, 0},
        {"crashes", {}, "kill -SEGV $$", false, 0},
        {"header cut", cut(answer(kAnswerPicture, 2, 1)), "", false, 0},
        {"other magic", answer(kAnswerPicture, 2, 1, eight, "CVXSCAN2"), "", false, 0},
        {"device list instead", answer(scanner::kAnswerDevices, 0, 0), "", false, 0},
        {"unknown kind", answer(7, 2, 1, eight), "", false, 0},
        {"zero width", answer(kAnswerPicture, 0, 1), "", false, 0},
        {"zero height", answer(kAnswerPicture, 1, 0), "", false, 0},
        {"one pixel past the limit", answer(kAnswerPicture, 0x20000000, 1), "", false, 0},
        {"sides whose product wraps", answer(kAnswerPicture, 0x80000000u, 0x80000000u), "", false,
         0},
        {"row cut inside", answer(kAnswerPicture, 2, 2, fifteen), "", false, 1},
        {"stalls inside", answer(kAnswerPicture, 2, 2, fifteen), "exec sleep 60", false, 1},
        {"stalls before answering", {}, "exec sleep 60", false, 0},
    };
    for (const Case& k : cases) {
        helper(k.answer, k.then);
        Sink sink;
        EXPECT_EQ(scanner::scan("", {}, sink), k.ok) << k.what;
        EXPECT_EQ(sink.asked, k.asked) << k.what;
        if (k.ok) {
            EXPECT_EQ(sink.pixels, eight) << k.what;
        }
        EXPECT_TRUE(noChildLeft()) << k.what;
    }
    // The largest sides the answer may name reach the sink (which here refuses them); one
    // pixel more does not.
    struct Size {
        uint32_t w, h;
        int asked;
    } sizes[] = {
        {0x1FFFFFFF, 1, 1},
        {1, 0x1FFFFFFF, 1},
        {0x0FFFFFFF, 2, 1},
        {0x10000000, 2, 0},
    };
    for (const Size& k : sizes) {
        helper(answer(kAnswerPicture, k.w, k.h), "");
        Sink sink(true);
        EXPECT_FALSE(scanner::scan("", {}, sink)) << k.w << " x " << k.h;
        EXPECT_EQ(sink.asked, k.asked) << k.w << " x " << k.h;
    }
}

// The stall limit in seconds from CORVEX_SCAN_TIMEOUT, 1 to 86400; anything else is the
// default (120 s), here seen as the patience for a helper that answers after 1.5 s.
TEST_F(HelperAnswers, StallLimitSetting) {
    const Bytes eight = {1, 2, 3, 255, 4, 5, 6, 255};
    helper(answer(scanner::kAnswerPicture, 2, 1, eight), "", "sleep 1.5");
    struct Case {
        const char* value;
        bool ok;
    } cases[] = {{"1", false}, {"2", true}, {"0", true}, {"1s", true}};
    for (const Case& k : cases) {
        setenv("CORVEX_SCAN_TIMEOUT", k.value, 1);
        Sink sink;
        EXPECT_EQ(scanner::scan("", {}, sink), k.ok) << k.value;
    }
}

// A helper that answered, with a picture or a failure, finishes closing its device before the
// call returns; one whose answer broke off is not waited for.
TEST_F(HelperAnswers, AnsweredHelpersCloseTheirDevice) {
    using scanner::kAnswerPicture;
    const Bytes eight = {1, 2, 3, 255, 4, 5, 6, 255};
    const std::string closed = dir_ + "/closed";
    struct Case {
        const char* what;
        Bytes answer;
        bool ok, closes;
    } cases[] = {
        {"picture", answer(kAnswerPicture, 2, 1, eight), true, true},
        {"failure", answer(scanner::kAnswerFailed, 0, 0), false, true},
        {"cut short", answer(kAnswerPicture, 2, 1, cut(eight)), false, false},
    };
    for (const Case& k : cases) {
        unlink(closed.c_str());
        helper(k.answer, "exec 3>&-; sleep 0.3; touch '" + closed + "'");
        Sink sink;
        EXPECT_EQ(scanner::scan("", {}, sink), k.ok) << k.what;
        EXPECT_EQ(access(closed.c_str(), F_OK) == 0, k.closes) << k.what;
    }
}

// A host whose signals interrupt every wait (a timer every 5 ms, handled without restart)
// still reads a slow answer and waits out the helper's close.
TEST_F(HelperAnswers, InterruptedWaitsResume) {
    const Bytes eight = {1, 2, 3, 255, 4, 5, 6, 255};
    helper(answer(scanner::kAnswerPicture, 2, 1, eight), "sleep 0.3", "sleep 0.3");
    struct sigaction tick {};
    tick.sa_handler = [](int) {};
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGALRM, &tick, &old), 0);
    itimerval every{{0, 5000}, {0, 5000}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);
    Sink sink;
    const bool ok = scanner::scan("", {}, sink);
    every = {};
    setitimer(ITIMER_REAL, &every, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(sink.pixels, eight);
}

// The helper starts with none of the host's signal settings or inheritable descriptors (the
// stand-in gives no answer otherwise), and is reaped and ended alike in a host that ignores
// SIGCHLD.
TEST_F(HelperAnswers, HostSettingsStayWithTheHost) {
    using scanner::kAnswerPicture;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(dup2(ends[1], 50), 50);
    const cvxtest::HostSignals host(SIGCHLD);
    ASSERT_TRUE(host.ok());
    const std::string clean =
        std::string(cvxtest::kDefaultSignalsCheck) + "[ -e /proc/$$/fd/50 ] && exit 3\n";
    const Bytes eight = {1, 2, 3, 255, 4, 5, 6, 255};
    struct Case {
        const char* what;
        Bytes answer;
        const char* then;
        bool ok;
    } cases[] = {
        {"whole", answer(kAnswerPicture, 2, 1, eight), "", true},
        {"whole, then hangs while closing", answer(kAnswerPicture, 2, 1, eight), "exec sleep 60",
         true},
        {"crashes", {}, "kill -SEGV $$", false},
        {"stalls before answering", {}, "exec sleep 60", false},
    };
    for (const Case& k : cases) {
        helper(k.answer, k.then, clean);
        Sink sink;
        EXPECT_EQ(scanner::scan("", {}, sink), k.ok) << k.what;
        if (k.ok) {
            EXPECT_EQ(sink.pixels, eight) << k.what;
        }
        EXPECT_TRUE(noChildLeft()) << k.what;
    }
    close(50);
    close(ends[0]);
    close(ends[1]);
}

TEST_F(HelperAnswers, DeviceLists) {
    using scanner::kAnswerDevices, scanner::kMaxDeviceName;
    Bytes two = entry("a", 1);
    for (uint8_t b : entry("bc", 2))
        two.push_back(b);
    const std::string longest(kMaxDeviceName, 'n'), longer(kMaxDeviceName + 1, 'n');
    struct Case {
        const char* what;
        Bytes answer;
        bool ok;
        std::vector<std::string> names; // empty when refused
    } cases[] = {
        {"two", answer(kAnswerDevices, 2, 0, two), true, {"a", "bc"}},
        {"none", answer(kAnswerDevices, 0, 0), true, {}},
        {"the most devices",
         answer(kAnswerDevices, scanner::kMaxDevices, 0,
                Bytes(std::size_t{scanner::kMaxDevices} * sizeof(uint32_t), 0)),
         true, std::vector<std::string>(scanner::kMaxDevices)},
        {"the longest name",
         answer(kAnswerDevices, 1, 0, entry(longest, kMaxDeviceName)),
         true,
         {longest}},
        {"a name one longer",
         answer(kAnswerDevices, 1, 0, entry(longer, kMaxDeviceName + 1)),
         false,
         {}},
        {"one device more than the limit",
         answer(kAnswerDevices, scanner::kMaxDevices + 1, 0),
         false,
         {}},
        {"a name cut", answer(kAnswerDevices, 1, 0, entry("ab", 3)), false, {}},
        {"fewer names than counted", answer(kAnswerDevices, 3, 0, two), false, {}},
        {"failure", answer(scanner::kAnswerFailed, 0, 0), false, {}},
        {"a picture instead", answer(scanner::kAnswerPicture, 1, 1, {0, 0, 0, 255}), false, {}},
    };
    for (const Case& k : cases) {
        helper(k.answer, "");
        std::vector<std::string> out = {"old"};
        EXPECT_EQ(scanner::listDevices(out), k.ok) << k.what;
        EXPECT_EQ(out, k.names) << k.what;
    }
    // No helper where it is looked for.
    scanner::setScanHelperPath(dir_ + "/missing");
    std::vector<std::string> out = {"old"};
    EXPECT_FALSE(scanner::listDevices(out));
    EXPECT_TRUE(out.empty());
    Sink sink;
    EXPECT_FALSE(scanner::scan("", {}, sink));
    EXPECT_EQ(sink.asked, 0);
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
