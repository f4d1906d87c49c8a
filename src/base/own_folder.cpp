// The folder of the loaded library, through the dynamic loader, and the programs shipped
// with it.
#include "base/own_folder.h"

#include <dlfcn.h>
#include <unistd.h>

#ifndef CVX_LIBEXEC_RELATIVE
#define CVX_LIBEXEC_RELATIVE "../libexec/corvex"
#endif

namespace cvx {

std::string ownFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownFolder), &info) || !info.dli_fname) return {};
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string shippedProgram(const char* name) {
    const std::string folder = ownFolder();
    if (folder.empty()) return {};
    const std::string beside = folder + "/" + name;
    if (access(beside.c_str(), X_OK) == 0) return beside;
    return folder + "/" CVX_LIBEXEC_RELATIVE "/" + name;
}

} // namespace cvx
