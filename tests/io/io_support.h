// Helpers for the io tests: a temporary directory, file bytes, the independent reader
// (pil_tool.py under /usr/bin/python3) and the shared fixtures.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvex/corvex.h"
#include "engine_fixture.h"
#include "transfer_contents.h"

namespace iotest {

using Bytes = std::vector<uint8_t>;

// Provides what the io tests share: a temporary directory, whole-file reads and writes, the Python
// decoder run as a child process, RGBA fixtures and a byte builder. A typical test puts bytes into
// the directory, loads them through readTransfer and compares the result with a fixture or with
// pilDecode. The engine holds one transfer image between calls, so IoTest clears it before and
// after each test. The directory is made when its object is constructed and deleted with all its
// contents when that object is destroyed.
class TempDir {
  public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/cvx-io-XXXXXX";
        // mkdtemp replaces the trailing X characters in place, so it needs a writable,
        // null-terminated copy of the template.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data())) std::abort();
        dir_ = buf.data();
    }
    ~TempDir() { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }
    // Names come in whatever order the directory yields them, so sort before comparing with a
    // list. A directory that cannot be opened gives an empty list.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir_.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }

  private:
    std::string dir_;
};

inline Bytes readBytes(const std::string& path) {
    // A missing file gives an empty result, the same as an empty file; use exists to tell them
    // apart.
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}
inline void writeBytes(const std::string& path, const Bytes& b) {
    // Replaces any earlier content. The stream closes on return, so the file can be read straight
    // afterwards.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
inline bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Runs pil_tool.py; the test fails (never skips) when the interpreter or PIL is missing.
inline std::string pil(const std::string& args) {
    // Standard error is merged into the output so that a Python traceback shows up in the failure
    // message. Anything printed there also becomes part of the text that callers parse.
    const std::string cmd = "/usr/bin/python3 '" PIL_TOOL "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    if (!p) {
        ADD_FAILURE() << "cannot run " << cmd;
        return out;
    }
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    // The loop above reads to the end of the output before the exit status is collected. A nonzero
    // status fails the test but does not stop it; the caller still gets the text.
    const int rc = pclose(p);
    EXPECT_EQ(rc, 0) << cmd << "\n" << out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

struct PilInfo {
    std::string format, mode;
    int w = 0, h = 0;
    std::string dpi;
};
inline PilInfo pilInfo(const std::string& path) {
    std::istringstream s(pil("info '" + path + "'"));
    PilInfo i;
    // Fields are split at white space in exactly the order the script prints them; the resolution
    // stays as text.
    s >> i.format >> i.mode >> i.w >> i.h >> i.dpi;
    return i;
}
// PIL's decode as RGBA (16-bit samples keep their high byte).
inline Bytes pilDecode(const std::string& path, int& w, int& h) {
    // Only the size comes back as text. The pixels travel through a file beside the source, which
    // is removed again so that it does not show up in later directory listings.
    const std::string raw = path + ".pil.raw";
    std::istringstream s(pil("decode '" + path + "' '" + raw + "'"));
    s >> w >> h;
    Bytes b = readBytes(raw);
    std::remove(raw.c_str());
    return b;
}

// The 7 x 5 RGBA32 fixture: distinct colours, alpha cycling 0, 1, 128, 254, 255 (colours
// under alpha 0 are not black).
inline Bytes fixtureRGBA(int w = 7, int h = 5) {
    static const uint8_t kAlpha[5] = {0, 1, 128, 254, 255};
    Bytes b(static_cast<std::size_t>(w) * h * 4);
    // Alpha follows the running index, not the column. In the default size pixel 8 is (1, 1), with
    // red 37 + 11 + 5 = 53 and alpha 254. In larger images the sums wrap at 256, so colours may
    // repeat.
    for (int i = 0; i < w * h; ++i) {
        const int x = i % w, y = i / w;
        b[4 * i] = static_cast<uint8_t>(x * 37 + y * 11 + 5);
        b[4 * i + 1] = static_cast<uint8_t>(x * 13 + y * 59 + 7);
        b[4 * i + 2] = static_cast<uint8_t>(x * 5 + y * 3 + 100);
        b[4 * i + 3] = kAlpha[i % 5];
    }
    return b;
}
// Alpha is discarded without blending, so colours under alpha 0 stay as they are.
inline Bytes dropAlpha(const Bytes& rgba) {
    Bytes b(rgba.size() / 4 * 3);
    for (std::size_t i = 0; i < rgba.size() / 4; ++i)
        for (int c = 0; c < 3; ++c)
            b[3 * i + c] = rgba[4 * i + c];
    return b;
}
inline Bytes addAlpha(const Bytes& rgb) {
    Bytes b(rgb.size() / 3 * 4);
    for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
        for (int c = 0; c < 3; ++c)
            b[4 * i + c] = rgb[3 * i + c];
        b[4 * i + 3] = 255;
    }
    return b;
}

// Reads a file through the transfer image; empty when the read fails.
inline Bytes readTransfer(const std::string& path, int& w, int& h) {
    // On failure `w` and `h` keep the caller's values, which is why tests set them to 0 first.
    if (!CVX_ReadFromFile(path.c_str())) return {};
    w = CVX_GetNewRGBAWidth();
    h = CVX_GetNewRGBAHeight();
    return cvxtest::transferRGBA32();
}

inline int maxDifference(const Bytes& a, const Bytes& b) {
    // Different sizes give 1048576, far above the largest byte difference of 255, so any sensible
    // tolerance fails. Two empty inputs give 0.
    if (a.size() != b.size()) return 1 << 20;
    int m = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}

// Little-endian byte builders for hand-made files.
struct Builder {
    Bytes b;
    Builder& u8(unsigned v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // u8 keeps only the low byte of its argument, so no masking is needed: 0x1234 is stored as
    // 0x34, 0x12.
    Builder& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Builder& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Builder& u16be(unsigned v) { return u8(v >> 8).u8(v); }
    Builder& u32be(uint32_t v) { return u16be(v >> 16).u16be(v & 0xFFFF); }
    // The length is explicit so that zero bytes inside a signature, as in the TIFF one, are kept.
    Builder& str(const char* s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) u8(static_cast<unsigned char>(s[i]));
        return *this;
    }
    Builder& bytes(const Bytes& x) {
        b.insert(b.end(), x.begin(), x.end());
        return *this;
    }
};

class IoTest : public cvxtest::EngineTest {
  protected:
    void SetUp() override {
        cvxtest::EngineTest::SetUp();
        CVX_DeleteNewRGBA();
    }
    void TearDown() override {
        CVX_DeleteNewRGBA();
        cvxtest::EngineTest::TearDown();
    }
    // As a member, the directory outlives TearDown, so a derived fixture can still read its files
    // there.
    TempDir tmp;
};

} // namespace iotest
