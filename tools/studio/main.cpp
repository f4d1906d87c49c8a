// cvx-studio: paint in the browser on the corvex engine.
//
//   cvx-studio [--host H] [--port P] [--size WxH] [--undo-mb MB] [--undo-levels N]
//              [--max-upload MB] [--stroke-timeout MS] [--web DIR] [--token T]
//
// Prints the page's address with its access token and serves until interrupted.
#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "server.h"
#include "studio.h"
#include "worker.h"

namespace {

// Starts the painting server from command-line options and takes it down in order. main fills one
// set of options for the server and one for the document, makes a temporary folder, and has the
// worker build the document before the server is given a reference to it. The server then runs on
// the main thread while a second thread waits for an interrupt to stop it. Afterwards the document
// is destroyed on the worker, the worker ends, and the folder is removed last.
void usage() {
    std::fprintf(stderr,
                 "usage: cvx-studio [--host H] [--port P] [--size WxH] [--undo-mb MB]\n"
                 "                  [--undo-levels N] [--max-upload MB] [--stroke-timeout MS]\n"
                 "                  [--web DIR] [--token T]\n");
}

// The end check refuses trailing text such as "80x". strtol clamps a number too big for long, and
// the range test then rejects it. out is written only on success.
bool number(const char* text, long lo, long hi, long& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Eight draws of eight hex digits give 64 characters. Digits are taken from the low end, so
// 0x1234abcd adds "dcba4321".
std::string newToken() {
    std::random_device device;
    std::string token;
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        unsigned v = device();
        for (int j = 0; j < 8; ++j, v >>= 4)
            token += digits[v & 15];
    }
    return token;
}

} // namespace

int main(int argc, char** argv) {
    studio::ServerOptions server;
    studio::Studio::Options doc;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        long n = 0;
        if (a == "--help" || a == "-h") {
            usage();
            return 0;
        }
        // Every option but help takes a value, so one standing last on the line is an error.
        if (!v) {
            usage();
            return 2;
        }
        ++i;
        if (a == "--host") {
            server.host = v;
        } else if (a == "--port" && number(v, 0, 65535, n)) {
            server.port = static_cast<int>(n);
        } else if (a == "--web") {
            server.webDir = v;
        } else if (a == "--token" && std::strlen(v) >= 16) {
            server.token = v;
        } else if (a == "--undo-mb" && number(v, 1, 1 << 20, n)) {
            doc.undoMB = static_cast<int32_t>(n);
        } else if (a == "--undo-levels" && number(v, 1, 500, n)) {
            doc.undoLevels = static_cast<int32_t>(n);
        } else if (a == "--max-upload" && number(v, 1, 4096, n)) {
            // Megabytes to bytes. The cast comes before the shift because 4096 << 20 is
            // 4294967296, too large for a 32-bit integer.
            server.maxUpload = static_cast<std::size_t>(n) << 20;
        } else if (a == "--stroke-timeout" && number(v, 10, 3600000, n)) {
            doc.strokeTimeout = std::chrono::milliseconds(n);
        } else if (a == "--size") {
            int w = 0, h = 0;
            char x = 0;
            if (std::sscanf(v, "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w < 1 || h < 1 ||
                w > studio::kMaxSide || h > studio::kMaxSide) {
                usage();
                return 2;
            }
            doc.width = w;
            doc.height = h;
        } else {
            // Besides unknown names, this catches values that failed their test above, such as
            // --port 70000 or a token under 16 characters.
            usage();
            return 2;
        }
    }
    if (server.token.empty()) server.token = newToken();
    if (server.host != "127.0.0.1" && server.host != "localhost")
        std::fprintf(stderr,
                     "cvx-studio: warning: serving on %s; anyone who can reach it and has the "
                     "token can paint and upload\n",
                     server.host.c_str());

    // Interrupts are taken by one thread that stops the server; all others block them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before any thread is started, since new threads inherit this mask. A signal that
    // arrives before the waiter exists stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the browser has closed would otherwise end the process.
    signal(SIGPIPE, SIG_IGN);

    std::string tmpl = (std::filesystem::temp_directory_path() / "cvx-studio-XXXXXX").string();
    // mkdtemp replaces the X's inside tmpl itself, so from here on tmpl is the real folder name.
    if (!mkdtemp(tmpl.data())) {
        std::perror("cvx-studio: temporary folder");
        return 1;
    }
    doc.tempDir = tmpl;

    int status = 0;
    {
        // Declared before the worker so that it outlives it: the idle callback refers to this
        // pointer and can run while it is still null.
        std::unique_ptr<studio::Studio> document;
        studio::Worker worker([&document] {
            if (document) document->idle();
        });
        try {
            worker.call([&] { document = std::make_unique<studio::Studio>(doc); });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cvx-studio: %s\n", e.what());
            // This return skips the clean-up at the end of main, so the folder is removed here.
            std::filesystem::remove_all(tmpl);
            return 1;
        }
        studio::Server http(server, worker, *document);
        int port = http.bind();
        if (port < 0) {
            std::fprintf(stderr, "cvx-studio: cannot listen on %s:%d\n", server.host.c_str(),
                         server.port);
            status = 1;
        } else {
            // Prints the port bind() returned, because --port accepts 0, which no browser could
            // open.
            std::printf("cvx-studio: http://%s:%d/?token=%s\n", server.host.c_str(), port,
                        server.token.c_str());
            std::fflush(stdout);
            // The thread refers to http, so it has to be joined before http goes out of scope.
            std::thread waiter([&http, signals] {
                int got = 0;
                sigwait(&signals, &got);
                http.stop();
            });
            http.run();
            // The server may also stop on its own; wake the waiter either way.
            pthread_kill(waiter.native_handle(), SIGTERM);
            waiter.join();
        }
        // Destroyed through the worker, as it was created, while the worker still runs. The
        // pointer is null afterwards, so a later idle call does nothing.
        worker.call([&] { document.reset(); });
    }
    std::filesystem::remove_all(tmpl);
    return status;
}
