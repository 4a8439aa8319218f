#pragma once

#include <memory>
#include <mutex>

#include "online_client.h"

namespace online_client {

// A dispatcher that a client closes when it goes: a call of a worker thread left running after
// the game quit must not reach the main thread's queue, which is gone with the engine. Closing
// waits for a hand-over under way.
class DispatchGate {
public:
    explicit DispatchGate(Dispatcher dispatch) : dispatch_(std::move(dispatch)) {}

    // A dispatcher through this gate; it holds the gate alive.
    static Dispatcher Through(const std::shared_ptr<DispatchGate>& gate) {
        return [gate](std::function<void()> work) { gate->Post(std::move(work)); };
    }

    void Post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        if (dispatch_) dispatch_(std::move(work));
    }

    void Close() {
        std::lock_guard lock(mutex_);
        dispatch_ = nullptr;
    }

private:
    std::mutex mutex_;
    Dispatcher dispatch_;
};

}  // namespace online_client
