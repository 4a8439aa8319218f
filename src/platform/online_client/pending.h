#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace online_client {

// Outcome of an operation without a value of its own.
struct Done {};

// An asynchronous operation as the game sees it: polled once per frame, or watched with
// onEnded. Its state is changed only on the main thread (by the completion the client posts
// through the dispatcher), so reading it there needs no locking.
template <class T>
class Pending {
public:
    bool ended() const { return value_.has_value() || errorCode_ != 0; }
    bool completed() const { return value_.has_value(); }
    bool failed() const { return errorCode_ != 0; }
    // The service error code of a failure; 0 while running or after success.
    int errorCode() const { return errorCode_; }
    const std::string& errorMessage() const { return errorMessage_; }
    // Valid once completed().
    const T& result() const { return *value_; }

    // Runs `fn` on the main thread when the operation ends; at once if it already has.
    void OnEnded(std::function<void(const Pending&)> fn) {
        if (ended()) {
            fn(*this);
        } else {
            watchers_.push_back(std::move(fn));
        }
    }

    // Completion side, main thread only.
    void Complete(T value) {
        value_ = std::move(value);
        Notify();
    }
    void Fail(int code, std::string message) {
        errorCode_ = code == 0 ? -1 : code;
        errorMessage_ = std::move(message);
        Notify();
    }

private:
    void Notify() {
        auto watchers = std::move(watchers_);
        for (auto& fn : watchers) fn(*this);
    }

    std::optional<T> value_;
    int errorCode_ = 0;
    std::string errorMessage_;
    std::vector<std::function<void(const Pending&)>> watchers_;
};

template <class T>
using PendingPtr = std::shared_ptr<Pending<T>>;

}  // namespace online_client
