#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "coroutine.h"
#include "routine_frames.h"

namespace engine {

// A resumable routine: a C++20 coroutine that the engine resumes once per frame, after
// the components' updates, whenever the condition it waits on holds. Routine bodies take
// their parameters by value and are never capturing lambdas: references would dangle
// across a suspension.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // What a suspended routine waits for. Seconds are turned into a deadline by the
    // runner, which knows the frame's time.
    struct Wake {
        enum class Kind { NextFrame, Seconds, Deadline, Until } kind = Kind::NextFrame;
        double seconds = 0;
        double deadline = 0;
        std::function<bool()> until;
    };

    struct promise_type {
        Wake wake;
        std::exception_ptr error;

        static void* operator new(std::size_t size) { return detail::TakeRoutineFrame(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { detail::GiveRoutineFrame(frame, size); }

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    Handle handle() const { return handle_; }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }

    Handle handle_;
};

namespace detail {
// g++ 12 destroys some temporaries of a co_await expression twice. The awaiter is therefore
// trivially destructible (the predicate travels on the heap until the routine suspends), and
// WaitUntil takes only predicates that are trivially destructible themselves: they capture
// plain pointers and values, never owners such as shared pointers.
struct WakeAwaiter {
    Routine::Wake::Kind kind = Routine::Wake::Kind::NextFrame;
    double seconds = 0;
    std::function<bool()>* until = nullptr;  // owned until await_suspend hands it over

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) {
        auto& wake = handle.promise().wake;
        wake.kind = kind;
        wake.seconds = seconds;
        wake.until = until ? std::move(*until) : std::function<bool()>();
        delete until;
        until = nullptr;
    }
    void await_resume() const noexcept {}
};
static_assert(std::is_trivially_destructible_v<WakeAwaiter>);
}  // namespace detail

// co_await Wait(0.25): go on in the first frame at least that many seconds later.
inline detail::WakeAwaiter Wait(double seconds) { return {Routine::Wake::Kind::Seconds, seconds, nullptr}; }

// co_await WaitUntil(pred): go on in the first frame in which pred() holds.
template <class Pred>
    requires std::is_trivially_destructible_v<Pred> && std::is_invocable_r_v<bool, Pred&>
detail::WakeAwaiter WaitUntil(Pred pred) {
    return {Routine::Wake::Kind::Until, 0, new std::function<bool()>(pred)};
}

// co_await NextFrame(): go on in the next frame.
inline detail::WakeAwaiter NextFrame() { return {}; }

// Runs the routines of one owner (a scene). Starting a routine runs its first segment at
// once; later segments run in Resume(), one pass per frame. Destroying the runner, or
// CancelAll(), ends every routine, running the destructors of their locals.
class RoutineRunner {
public:
    using ErrorSink = std::function<void(const std::string& routine, const std::string& what)>;

    explicit RoutineRunner(ErrorSink onError = {}) : onError_(std::move(onError)) {}
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    void Start(std::string_view name, Routine routine, double now);
    void Resume(double now);
    void CancelAll() { entries_.clear(); }
    std::size_t running() const { return entries_.size(); }
    bool IsRunning(std::string_view name) const;
    // The earliest deadline that a routine waits for, +infinity when none runs; nullopt when
    // one waits for the next frame or a condition, which any frame may fulfil.
    std::optional<double> NextDeadline() const;
    // Whether a routine waiting for `deadline` goes on in a frame at `now`. The virtual clock
    // advances by a thirtieth of a second, which no binary fraction holds exactly; a wait of
    // 0.8 s must still end on frame 24, not 25.
    static bool DeadlineReached(double deadline, double now) { return now + kTimeEpsilon >= deadline; }

private:
    static constexpr double kTimeEpsilon = 1e-6;
    struct Entry {
        const std::string* name;  // one of names_
        Routine routine;
    };
    // Resumes one routine; false once it has ended.
    bool Step(Entry& entry, double now);

    std::vector<Entry> entries_;
    // Every name a routine was started by, each once: a scene starts the same few all the time.
    std::deque<std::string> names_;
    std::vector<bool> ended_;  // kept between frames: a steady frame allocates nothing
    ErrorSink onError_;
};

}  // namespace engine
