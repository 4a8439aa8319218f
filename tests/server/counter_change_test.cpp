/*
 * Runs a table of cases through Changed and compares the whole counter it returns, or none, with
 * the expected one. Each case gives the stored counter, if there is one, and a change built by
 * Change; all share the time 100. States read count, window start, end of hold.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "server/core/counter_change.h"

namespace ludo::service {
namespace {

// The hold's end is 900 in every change, so a 900 in a result came from the change, while the 70
// that one case expects was kept from the stored counter.
CounterChange Change(std::int64_t add, std::optional<std::int64_t> restartBefore = {},
                     std::optional<std::int64_t> holdAt = {}, bool forget = false) {
    CounterChange c;
    c.key = "k";
    c.forget = forget;
    c.restartIfStartedBefore = restartBefore;
    c.add = add;
    c.holdAtCount = holdAt;
    c.holdUntil = 900;
    return c;
}

TEST(CounterChange, EachStepInOrder) {
    constexpr std::int64_t kNow = 100;
    struct Case {
        const char* what;
        std::optional<CounterState> stored;
        CounterChange change;
        std::optional<CounterState> expected;
    };
    // The restart test is strict: with 40 as the restart time, a window from 40 counts on to 3 and
    // one from 39 begins again at 1. Restarting also comes before the hold test: {2, 10, 0} plus 1
    // with a hold at 2 gives 1, where counting on to 3 would have held it.
    const std::vector<Case> cases{
        {"a first count makes the counter, its window from now", std::nullopt, Change(1), CounterState{1, kNow, 0}},
        {"a give-back makes no counter", std::nullopt, Change(-1), std::nullopt},
        {"nothing added makes no counter", std::nullopt, Change(0, {}, 1), std::nullopt},
        {"a count adds to the window it is in", CounterState{2, 40, 0}, Change(1, 40), CounterState{3, 40, 0}},
        {"a window that started before the restart time starts again", CounterState{2, 39, 0}, Change(1, 40),
         CounterState{1, kNow, 0}},
        {"a count never goes below 0", CounterState{0, 40, 0}, Change(-1), CounterState{0, 40, 0}},
        {"the count that reaches the hold holds it and starts again", CounterState{2, 40, 0}, Change(1, 40, 3),
         CounterState{0, kNow, 900}},
        {"a count below the hold keeps the old hold's end", CounterState{1, 40, 70}, Change(1, {}, 3),
         CounterState{2, 40, 70}},
        {"a restarted window is counted from 0 toward the hold", CounterState{2, 10, 0}, Change(1, 40, 2),
         CounterState{1, kNow, 0}},
        {"forgetting drops it, whatever else the change says", CounterState{2, 40, 950}, Change(5, {}, 1, true),
         std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Changed(c.stored, c.change, kNow), c.expected) << c.what;
}

}  // namespace
}  // namespace ludo::service
