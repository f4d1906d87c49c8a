/*
 * Checks that cvx::guarded turns whatever its body throws into the failure value and stores the
 * given text as the last error, while a body that returns normally keeps its result and leaves the
 * text alone.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "api/guard.h"
#include "base/last_error.h"

namespace {

// Has no std::exception base, so a handler for that class alone would miss it.
struct NotAnException {
    int code;
};

enum class Throws { BadAlloc, Runtime, Int, Custom, Nothing };

int body(Throws what) {
    switch (what) {
    case Throws::BadAlloc:
        throw std::bad_alloc();
    case Throws::Runtime:
        throw std::runtime_error("boom");
    case Throws::Int:
        throw 7;
    case Throws::Custom:
        throw NotAnException{3};
    case Throws::Nothing:
        return 42;
    }
    // Reached only by a value outside the enumeration.
    return 0;
}

TEST(Guard, CatchesEverythingStoresTextAndReturnsFailure) {
    const struct {
        Throws what;
        int expected;
        const char* text;
    } cases[] = {
        {Throws::BadAlloc, -1, "Op Excpt"}, {Throws::Runtime, -1, "Op Excpt"},
        {Throws::Int, -1, "Op Excpt"},      {Throws::Custom, -1, "Op Excpt"},
        {Throws::Nothing, 42, "untouched"},
    };
    for (const auto& c : cases) {
        // A known text before each case shows whether the guard wrote one.
        cvx::setLastError("untouched");
        const int r = cvx::guarded("Op Excpt", -1, [&] { return body(c.what); });
        EXPECT_EQ(r, c.expected);
        EXPECT_STREQ(cvx::lastError(), c.text);
        // The next guarded call works normally.
        EXPECT_EQ(cvx::guarded("Other Excpt", -1, [] { return 5; }), 5);
        // The successful second call must not clear or replace the earlier text.
        EXPECT_STREQ(cvx::lastError(), c.text);
    }
}

TEST(Guard, ZeroFailureAndVoidForms) {
    cvx::setLastError("");
    // Without a failure value the guard returns 0.
    EXPECT_EQ(cvx::guarded("A Excpt", [] { return body(Throws::Int); }), 0);
    EXPECT_STREQ(cvx::lastError(), "A Excpt");
    // Shows that the body ran up to its throw, as the void form has no result to check.
    bool reached = false;
    cvx::guarded("B Excpt", [&] {
        reached = true;
        throw std::bad_alloc();
    });
    EXPECT_TRUE(reached);
    EXPECT_STREQ(cvx::lastError(), "B Excpt");
    cvx::guarded("C Excpt", [] {});
    EXPECT_STREQ(cvx::lastError(), "B Excpt");
}

} // namespace
