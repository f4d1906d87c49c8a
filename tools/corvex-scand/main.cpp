// corvex-scand list | corvex-scand scan DEVICE [NAME VALUE]...
//
// The library's scanner helper: runs SANE in its own process, so a backend that hangs or
// crashes cannot take the host with it. Writes one answer on descriptor 3 (the form is in
// platform/scanner/scan_answer.h) and exits; the library kills it when it stalls.
//
// It ends with _exit once SANE is closed: backends keep allocations past sane_exit and are
// unloaded there, and nothing is left for exit handlers to do.
#include <string>
#include <unistd.h>
#include <vector>

#include "sane_source.h"

int main(int argc, char** argv) {
    using namespace cvx;
    if (argc < 2) return 2;
    const std::string verb = argv[1];
    scand::Answer answer;
    if (verb == "list" && argc == 2) {
        scand::listDevices(answer);
        _exit(0);
    }
    if (verb == "scan" && argc >= 3 && (argc - 3) % 2 == 0) {
        std::vector<platform::scanner::Option> options;
        for (int i = 3; i < argc; i += 2)
            options.push_back({argv[i], argv[i + 1]});
        scand::scan(argv[2], options, answer);
        _exit(0);
    }
    return 2;
}
