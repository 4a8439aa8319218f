#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testing_support {

// CI sets CI=true: there a missing service, display server or data set is a broken machine.
inline bool OnCi() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

}  // namespace testing_support

// Skips the test for want of something it needs; fails it instead when running on CI.
#define LUDO_SKIP_UNLESS_CI(reason)                   \
    do {                                              \
        if (::testing_support::OnCi()) {              \
            GTEST_FAIL() << (reason) << " (on CI)";   \
        } else {                                      \
            GTEST_SKIP() << (reason);                 \
        }                                             \
    } while (0)
