/*
 * Steps coroutines and keeps those still suspended in entries_. Start runs a routine up to its
 * first suspension and stores it only if it has not ended; Resume then steps those whose wake
 * condition holds, marks the ended ones and erases them after the pass. Both go through Step,
 * which also reports exceptions and turns waits in seconds into deadlines.
 */
#include "routine.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace engine {

namespace {
bool Ready(const Routine::Wake& wake, double now) {
    switch (wake.kind) {
        case Routine::Wake::Kind::NextFrame: return true;
        case Routine::Wake::Kind::Deadline: return RoutineRunner::DeadlineReached(wake.deadline, now);
        // An empty predicate counts as fulfilled; calling it would throw.
        case Routine::Wake::Kind::Until: return !wake.until || wake.until();
        case Routine::Wake::Kind::Seconds: return true;  // not reached: converted on suspension
    }
    return true;
}
}  // namespace

bool RoutineRunner::Step(Entry& entry, double now) {
    auto handle = entry.routine.handle();
    handle.resume();
    auto& promise = handle.promise();
    if (promise.error) {
        // A throw has carried the coroutine to its end, so the routine is reported and dropped;
        // the default text stays for what is not a std::exception.
        std::string what = "unknown error";
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        promise.error = nullptr;
        if (onError_) onError_(*entry.name, what);
        return false;
    }
    if (handle.done()) return false;
    if (promise.wake.kind == Routine::Wake::Kind::Seconds) {
        promise.wake.kind = Routine::Wake::Kind::Deadline;
        // Counted from the frame that suspended: Wait(0.25) reached at 2.0 goes on once now is
        // about 2.25.
        promise.wake.deadline = now + promise.wake.seconds;
    }
    return true;
}

void RoutineRunner::Start(std::string_view name, Routine routine, double now) {
    if (!routine.valid()) return;
    auto known = std::find(names_.begin(), names_.end(), name);
    // Adding at a deque's end leaves its elements in place, so the name pointers of older entries
    // stay good.
    if (known == names_.end()) known = names_.insert(names_.end(), std::string(name));
    Entry entry{&*known, std::move(routine)};
    if (Step(entry, now)) entries_.push_back(std::move(entry));
}

void RoutineRunner::Resume(double now) {
    // Routines started during this pass have run their first segment already and wait
    // for the next frame; entries_ may grow while we walk it, so index, never iterate.
    const std::size_t count = entries_.size();
    std::vector<bool>& ended = ended_;
    bool marking = false;  // ended holds this pass's marks once a routine goes on
    bool anyEnded = false;
    for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
        if (!entries_[i].routine.valid()) continue;
        if (!Ready(entries_[i].routine.handle().promise().wake, now)) continue;
        if (!std::exchange(marking, true)) ended.assign(count, false);
        // Step may start new routines, which can reallocate entries_: move the entry out.
        Entry entry = std::move(entries_[i]);
        // Until it is moved back, the slot holds an invalid routine, which IsRunning and
        // NextDeadline skip.
        const bool alive = Step(entry, now);
        if (alive) entries_[i] = std::move(entry);
        else ended[i] = anyEnded = true;
    }
    if (!anyEnded && std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.routine.valid(); }))
        return;
    std::size_t index = 0;
    std::erase_if(entries_, [&](const Entry& e) {
        // index follows the walk in step with ended; entries at count or later were started during
        // this pass and have no mark.
        const bool drop = (marking && index < count && ended[index]) || !e.routine.valid();
        ++index;
        return drop;
    });
}

std::optional<double> RoutineRunner::NextDeadline() const {
    double earliest = std::numeric_limits<double>::infinity();
    for (const Entry& e : entries_) {
        if (!e.routine.valid()) continue;
        const Routine::Wake& wake = e.routine.handle().promise().wake;
        if (wake.kind != Routine::Wake::Kind::Deadline) return std::nullopt;
        earliest = std::min(earliest, wake.deadline);
    }
    return earliest;
}

bool RoutineRunner::IsRunning(std::string_view name) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return *e.name == name && e.routine.valid(); });
}

}  // namespace engine
