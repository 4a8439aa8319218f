#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "match_fixture.h"

// Counts every allocation of the program, to show that a steady frame makes none.
namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Inlined into a caller of new, GCC sees free() given what new returned and takes it for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace match::testing {
namespace {

TEST(SteadyFrameTest, AFrameInWhichOnlyTheClockMovesAllocatesNothing) {
    for (std::int32_t mode : {2, 4, 5}) {
        MatchHarness h(mode);
        h.Frames(30);  // the match has started, the die waits for a tap (or the computer)
        const long before = allocations.load();
        for (int i = 0; i < 10; ++i) h.engine().RunFrame(kFrame);
        EXPECT_EQ(allocations.load() - before, 0) << "mode " << mode;
    }
}

class Pauser : public engine::Component {
public:
    engine::Routine Pause() { co_await engine::Wait(0.1); }
};

TEST(SteadyFrameTest, ARoutineStartedAfterOneOfItsKindEndedAllocatesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer every routine's frame is the allocator's own";
#endif
    MatchHarness h(4);
    auto& pauser = h.Find("diceRoll").AddComponent<Pauser>();
    auto pauseAndEnd = [&] {
        pauser.StartRoutine("pause", pauser.Pause());
        h.RunFor(0.2);
    };
    // The first run may allocate; the second must manage with what the first left behind.
    pauseAndEnd();
    const long before = allocations.load();
    pauseAndEnd();
    EXPECT_EQ(allocations.load() - before, 0);
}

TEST(SteadyFrameTest, TheCounterSeesAllocations) {
    const long before = allocations.load();
    auto* p = new std::string(100, 'x');
    delete p;
    EXPECT_GE(allocations.load() - before, 1);
}

}  // namespace
}  // namespace match::testing
