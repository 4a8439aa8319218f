#include "routine_frames.h"

#include <new>
#include <vector>

namespace engine::detail {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define LUDO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUDO_ASAN 1
#endif
#endif
#ifdef LUDO_ASAN
constexpr bool kKeepFrames = false;
#else
constexpr bool kKeepFrames = true;
#endif

// Enough for every routine a scene runs at once; beyond that, frames go back.
constexpr std::size_t kKeptPerSize = 64;

struct KeptFrames {
    struct OfSize {
        std::size_t size;
        std::vector<void*> frames;
    };
    std::vector<OfSize> bySize;

    ~KeptFrames();
    std::vector<void*>& Of(std::size_t size) {
        for (auto& s : bySize)
            if (s.size == size) return s.frames;
        bySize.push_back({size, {}});
        bySize.back().frames.reserve(kKeptPerSize);
        return bySize.back().frames;
    }
};

// Trivially destructible, so still readable by frames that end after the thread's kept
// frames were released (routines of objects destroyed late at exit).
thread_local bool released = false;
thread_local KeptFrames kept;

KeptFrames::~KeptFrames() {
    released = true;
    for (auto& s : bySize)
        for (void* f : s.frames) ::operator delete(f);
}

}  // namespace

void* TakeRoutineFrame(std::size_t size) {
    if (kKeepFrames && !released) {
        auto& frames = kept.Of(size);
        if (!frames.empty()) {
            void* f = frames.back();
            frames.pop_back();
            return f;
        }
    }
    return ::operator new(size);
}

void GiveRoutineFrame(void* frame, std::size_t size) noexcept {
    if (kKeepFrames && !released) {
        auto& frames = kept.Of(size);
        if (frames.size() < kKeptPerSize) {
            frames.push_back(frame);
            return;
        }
    }
    ::operator delete(frame);
}

}  // namespace engine::detail
