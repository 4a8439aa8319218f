/*
 * Stands in front of a real client and either forwards a call or answers it with a prepared
 * failure. Operations that can be made to fail ask TakeFault() first; on a hit Failed() answers
 * through the dispatcher and the inner client never sees the call. Every operation with a pending
 * result is counted in inFlight_ from its start until its outcome arrives, by one of the two
 * Tracked() forms. Neither the faults nor the count has a lock, so calls and dispatched outcomes
 * must share one thread.
 */
#include "fault_injecting_client.h"

#include <string>
#include <utility>

#include "server/core/error.h"

namespace online_client {

FaultInjectingClient::FaultInjectingClient(std::unique_ptr<OnlineClient> inner, Dispatcher dispatch)
    : inner_(std::move(inner)), dispatch_(std::move(dispatch)) {}

// Each operation has one entry, so a later setting replaces an earlier one: FailAlways and then
// FailNext on SignIn gives a single failure, after which sign-ins reach the inner client again.
void FaultInjectingClient::FailNext(Operation op, int errorCode) { faults_[op] = Fault{errorCode, true}; }
void FaultInjectingClient::FailAlways(Operation op, int errorCode) { faults_[op] = Fault{errorCode, false}; }
void FaultInjectingClient::SetDependencyStatus(int status) { dependencyStatus_ = status; }

void FaultInjectingClient::ClearFaults() {
    faults_.clear();
    dependencyStatus_ = 0;
}

std::optional<int> FaultInjectingClient::TakeFault(Operation op) {
    auto it = faults_.find(op);
    if (it == faults_.end()) return std::nullopt;
    // Copied first, because the erase below destroys the entry `it` points to.
    const int code = it->second.code;
    if (it->second.once) faults_.erase(it);
    return code;
}

// Injected outcomes still arrive later through the dispatcher, as real ones do.
template <class T>
PendingPtr<T> FaultInjectingClient::Failed(int code) {
    auto pending = std::make_shared<Pending<T>>();
    dispatch_([pending, code] {
        pending->Fail(code, "injected failure (error code " + std::to_string(code) + ")");
    });
    return pending;
}

template <class T>
PendingPtr<T> FaultInjectingClient::Tracked(PendingPtr<T> pending) {
    // Raised before the handler is attached: should the handler run at once, the count goes from 0
    // to 1 and back, never to -1.
    ++*inFlight_;
    pending->OnEnded([count = inFlight_](const Pending<T>&) { --*count; });
    return pending;
}

WriteCallback FaultInjectingClient::Tracked(WriteCallback done) {
    ++*inFlight_;
    return [count = inFlight_, done = std::move(done)](const Pending<Done>& outcome) {
        // Lowered before `done` runs, so a callback that reads inFlight() does not find its own
        // write there. It falls even when the caller gave no callback.
        --*count;
        if (done) done(outcome);
    };
}

PendingPtr<int> FaultInjectingClient::CheckDependencies() {
    if (dependencyStatus_ == 0) return Tracked(inner_->CheckDependencies());
    auto pending = std::make_shared<Pending<int>>();
    // The status is copied at the call, so a ClearFaults() before the dispatcher runs does not
    // change this answer.
    dispatch_([pending, status = dependencyStatus_] { pending->Complete(status); });
    return Tracked(pending);
}

PendingPtr<UserProfile> FaultInjectingClient::CreateAccount(const std::string& email,
                                                            const std::string& password) {
    if (auto code = TakeFault(Operation::CreateAccount)) return Tracked(Failed<UserProfile>(*code));
    return Tracked(inner_->CreateAccount(email, password));
}

PendingPtr<UserProfile> FaultInjectingClient::SignIn(const std::string& email, const std::string& password) {
    if (auto code = TakeFault(Operation::SignIn)) return Tracked(Failed<UserProfile>(*code));
    return Tracked(inner_->SignIn(email, password));
}

PendingPtr<Done> FaultInjectingClient::UpdateDisplayName(const UserProfile& user,
                                                         const std::string& displayName) {
    if (auto code = TakeFault(Operation::UpdateDisplayName)) return Tracked(Failed<Done>(*code));
    return Tracked(inner_->UpdateDisplayName(user, displayName));
}

PendingPtr<Done> FaultInjectingClient::SetRawJson(const PathSegments& path, const std::string& jsonText,
                                                  WriteCallback done) {
    // The wrapped callback carries the count on both paths below. The pending result must not go
    // through Tracked() as well, or one write would count twice.
    done = Tracked(std::move(done));
    if (auto code = TakeFault(Operation::SetValue)) {
        auto pending = Failed<Done>(*code);
        pending->OnEnded(std::move(done));
        return pending;
    }
    return inner_->SetRawJson(path, jsonText, std::move(done));
}

PendingPtr<Done> FaultInjectingClient::SubmitRawJson(const PathSegments& path, const std::string& jsonText,
                                                     const std::string& submitId) {
    if (auto code = TakeFault(Operation::SetValue)) return Tracked(Failed<Done>(*code));
    // A SetValue fault returns above and leaves the lost answer armed for a later submit. The
    // exchange disarms it while reading it, so one setting loses one answer.
    if (std::exchange(loseNextSubmit_, false)) {
        auto reported = std::make_shared<Pending<Done>>();
        // The inner outcome is dropped, success or failure alike: the caller sees Unavailable even
        // when the write was stored.
        inner_->SubmitRawJson(path, jsonText, submitId)->OnEnded([reported](const Pending<Done>&) {
            reported->Fail(static_cast<int>(ludo::service::ErrorCode::Unavailable), "the connection dropped before the answer");
        });
        return Tracked(reported);
    }
    return Tracked(inner_->SubmitRawJson(path, jsonText, submitId));
}

PendingPtr<std::string> FaultInjectingClient::OpenAdSession(const std::string& placement) {
    return Tracked(inner_->OpenAdSession(placement));
}

PendingPtr<Done> FaultInjectingClient::FinishAdSession(const std::string& sessionId) {
    return Tracked(inner_->FinishAdSession(sessionId));
}

PendingPtr<std::string> FaultInjectingClient::GetValue(const PathSegments& path) {
    if (auto code = TakeFault(Operation::GetValue)) return Tracked(Failed<std::string>(*code));
    return Tracked(inner_->GetValue(path));
}

PendingPtr<std::string> FaultInjectingClient::OperatorRead(const PathSegments& path) {
    return Tracked(inner_->OperatorRead(path));
}

PendingPtr<std::string> FaultInjectingClient::IdToken() { return Tracked(inner_->IdToken()); }

}  // namespace online_client
