// Loads the shared library into this process at run time, as a host does, and checks the
// last-error text through the exported functions.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>

namespace {

using SetFn = const char* (*)(const char*);
using GetFn = const char* (*)();

struct Library {
    void* handle = dlopen(CVX_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    SetFn set = handle ? reinterpret_cast<SetFn>(dlsym(handle, "CVX_SetLastError")) : nullptr;
    GetFn get = handle ? reinterpret_cast<GetFn>(dlsym(handle, "CVX_GetLastError")) : nullptr;
};

Library& lib() {
    static Library l;
    return l;
}

TEST(LastError, EmptyAfterLoad) {
    ASSERT_NE(lib().handle, nullptr) << dlerror();
    ASSERT_NE(lib().set, nullptr);
    ASSERT_NE(lib().get, nullptr);
    EXPECT_STREQ(lib().get(), "");
}

TEST(LastError, StoresAtMost511Characters) {
    ASSERT_NE(lib().set, nullptr);
    const std::string s511(511, 'a'), s512(512, 'b'), s600(600, 'c');
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {s511.c_str(), s511},
        {s512.c_str(), s512.substr(0, 511)},
        {s600.c_str(), s600.substr(0, 511)},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        const char* r = lib().set(c.in);
        EXPECT_EQ(r, lib().get());
        EXPECT_EQ(std::string(lib().get()), c.out);
    }
    // A long text, then a short one: the short one is stored whole and terminated.
    lib().set(s600.c_str());
    lib().set("abc");
    EXPECT_STREQ(lib().get(), "abc");
}

TEST(LastError, TextOverlappingTheStoredOneCopiesCorrectly) {
    ASSERT_NE(lib().set, nullptr);
    lib().set("0123456789");
    lib().set(lib().get() + 4);
    EXPECT_STREQ(lib().get(), "456789");
}

} // namespace
