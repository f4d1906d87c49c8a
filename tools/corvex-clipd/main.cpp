// corvex-clipd DISPLAY: serves one picture on the CLIPBOARD of DISPLAY until another client
// takes the selection, the server goes away or the process gets SIGTERM.
//
// Started by the library with the picture in a memory file on fd 3 (a header, then RGBA32
// pixels) and a pipe on fd 4. It forks the server and exits, so the server is adopted away
// from the host; the server leaves the host's working directory and descriptors behind,
// takes the selection, writes one byte to the pipe and serves. Each format is encoded when
// it is first asked for.
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/desktop/clip_offer.h"
#include "platform/desktop/x_connection.h"
#include "platform/desktop/x_selection.h"
#include "platform/imaging/codecs.h"

namespace {

using namespace cvx::platform;

struct Picture {
    const uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
};

bool encode(void* context, ImageFormat format, std::vector<uint8_t>& out) {
    const auto* p = static_cast<const Picture*>(context);
    const ConstImageView view{p->pixels, p->width, p->height, 4,
                              static_cast<std::ptrdiff_t>(p->width) * 4};
    return format == ImageFormat::PNG ? writePNG(view, 0, out) : writeBMP32(view, out);
}

void confirm(void*) {
    const char byte = 1;
    if (write(kOfferReadyFd, &byte, 1) != 1) {
    }
    close(kOfferReadyFd);
}

// Maps the picture the library left on fd 3; false when it is not one.
bool mapPicture(Picture& p) {
    struct stat st {};
    if (fstat(kOfferPixelsFd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(OfferHeader)))
        return false;
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, kOfferPixelsFd, 0);
    if (m == MAP_FAILED) return false;
    OfferHeader h;
    std::memcpy(&h, m, sizeof h);
    if (std::memcmp(h.magic, kOfferMagic, sizeof kOfferMagic) != 0 || h.width < 1 || h.height < 1 ||
        h.width > 1u << 30 || h.height > 1u << 30 || (size - sizeof h) / 4 / h.width < h.height)
        return false;
    p.pixels = static_cast<const uint8_t*>(m) + sizeof h;
    p.width = static_cast<int32_t>(h.width);
    p.height = static_cast<int32_t>(h.height);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !*argv[1]) return 2;
    const pid_t server = fork();
    if (server < 0) return 1;
    if (server > 0) return 0; // the library reaps this process; the server is adopted
    setsid();
    if (chdir("/") != 0) _exit(1);
    // Only the picture and the pipe stay open; the standard streams go to /dev/null.
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    close_range(kOfferReadyFd + 1, ~0u, 0);
    Picture picture;
    if (!mapPicture(picture)) _exit(1);
    close(kOfferPixelsFd);
    const XConnection x(argv[1]);
    if (!x) _exit(1);
    serveClipboardImage(x, &encode, &picture, &confirm, nullptr);
    _exit(0);
}
