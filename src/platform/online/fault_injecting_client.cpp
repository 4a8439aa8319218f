/*
 * Passes online calls to a wrapped client unless a fault is set for the operation, in which case
 * the call ends with the injected outcome and the wrapped client never sees it. takeFault decides
 * which way a call goes, failed builds the injected outcome, and tracked counts the call until its
 * outcome arrives. Both ways are counted, so inFlight() covers injected failures as well as real
 * work.
 */
#include "fault_injecting_client.h"

#include <string>

namespace ludo::online {

FaultInjectingClient::FaultInjectingClient(std::unique_ptr<OnlineClient> inner, Dispatcher dispatch)
    : inner_(std::move(inner)), dispatch_(std::move(dispatch)) {}

// Each operation holds one fault, and a later setting replaces the earlier. After
// failAlways(SignIn, 5) and then failNext(SignIn, 7), the first sign-in fails with 7 and the
// second reaches the wrapped client.
void FaultInjectingClient::failNext(Operation op, int errorCode) { faults_[op] = Fault{errorCode, true}; }
void FaultInjectingClient::failAlways(Operation op, int errorCode) { faults_[op] = Fault{errorCode, false}; }
void FaultInjectingClient::setDependencyStatus(int status) { dependencyStatus_ = status; }

void FaultInjectingClient::clearFaults() {
    faults_.clear();
    dependencyStatus_ = 0;
}

std::optional<int> FaultInjectingClient::takeFault(Operation op) {
    auto it = faults_.find(op);
    if (it == faults_.end()) return std::nullopt;
    // Copied before the erase, which would leave `it` dangling.
    const int code = it->second.code;
    if (it->second.once) faults_.erase(it);
    return code;
}

// Injected outcomes still arrive later through the dispatcher, as real ones do.
template <class T>
PendingPtr<T> FaultInjectingClient::failed(int code) {
    auto pending = std::make_shared<Pending<T>>();
    dispatch_([pending, code] {
        pending->fail(code, "injected failure (error code " + std::to_string(code) + ")");
    });
    return pending;
}

template <class T>
PendingPtr<T> FaultInjectingClient::tracked(PendingPtr<T> pending) {
    // Counted before the handler is registered, so the decrement can never come ahead of its
    // increment. The lambda holds the counter itself, not `this`.
    ++*inFlight_;
    pending->onEnded([count = inFlight_](const Pending<T>&) { --*count; });
    return pending;
}

// The count drops before `done` runs, so a callback that reads inFlight() no longer finds its own
// write there. An empty `done` is allowed and the write is still counted.
WriteCallback FaultInjectingClient::tracked(WriteCallback done) {
    ++*inFlight_;
    return [count = inFlight_, done = std::move(done)](const Pending<Done>& outcome) {
        --*count;
        if (done) done(outcome);
    };
}

PendingPtr<int> FaultInjectingClient::checkDependencies() {
    if (dependencyStatus_ == 0) return tracked(inner_->checkDependencies());
    auto pending = std::make_shared<Pending<int>>();
    // A set status completes the check instead of failing it, so callers must look at the value.
    // It is captured now, so a later clearFaults() does not alter this answer.
    dispatch_([pending, status = dependencyStatus_] { pending->complete(status); });
    return tracked(pending);
}

PendingPtr<UserProfile> FaultInjectingClient::createAccount(const std::string& email,
                                                            const std::string& password) {
    if (auto code = takeFault(Operation::CreateAccount)) return tracked(failed<UserProfile>(*code));
    return tracked(inner_->createAccount(email, password));
}

PendingPtr<UserProfile> FaultInjectingClient::signIn(const std::string& email, const std::string& password) {
    if (auto code = takeFault(Operation::SignIn)) return tracked(failed<UserProfile>(*code));
    return tracked(inner_->signIn(email, password));
}

PendingPtr<Done> FaultInjectingClient::updateDisplayName(const UserProfile& user,
                                                         const std::string& displayName) {
    if (auto code = takeFault(Operation::UpdateDisplayName)) return tracked(failed<Done>(*code));
    return tracked(inner_->updateDisplayName(user, displayName));
}

PendingPtr<Done> FaultInjectingClient::setRawJson(const PathSegments& path, const std::string& jsonText,
                                                  WriteCallback done) {
    // Wrapped before the fault is looked up, so both paths count the write through its callback.
    // Passing the returned pending through tracked as well would count it twice.
    done = tracked(std::move(done));
    if (auto code = takeFault(Operation::SetValue)) {
        auto pending = failed<Done>(*code);
        pending->onEnded(std::move(done));
        return pending;
    }
    return inner_->setRawJson(path, jsonText, std::move(done));
}

PendingPtr<std::string> FaultInjectingClient::getValue(const PathSegments& path) {
    if (auto code = takeFault(Operation::GetValue)) return tracked(failed<std::string>(*code));
    return tracked(inner_->getValue(path));
}

// Operation has no entry for this read, so no fault can be set for it, but it is counted like the
// others.
PendingPtr<std::string> FaultInjectingClient::operatorRead(const PathSegments& path) {
    return tracked(inner_->operatorRead(path));
}

}  // namespace ludo::online
