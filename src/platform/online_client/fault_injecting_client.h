#pragma once

#include <map>
#include <memory>
#include <optional>

#include "online_client.h"

namespace online_client {

// Lets the scripted mode stand in for the service's failures: wraps a real client and makes
// chosen operations fail with a chosen error code, or the dependency check report "not ready".
class FaultInjectingClient final : public OnlineClient {
public:
    enum class Operation { CreateAccount, SignIn, UpdateDisplayName, SetValue, GetValue };

    FaultInjectingClient(std::unique_ptr<OnlineClient> inner, Dispatcher dispatch);

    // The next call of `op` fails with `errorCode` without reaching the service.
    void FailNext(Operation op, int errorCode);
    // Every call of `op` fails with `errorCode` until ClearFaults().
    void FailAlways(Operation op, int errorCode);
    // Non-zero: CheckDependencies() completes with this status; 0 asks the real client again.
    void SetDependencyStatus(int status);
    // The next withdrawal submit reaches the service, and its answer is then lost on the way back.
    void LoseNextSubmitAnswer() { loseNextSubmit_ = true; }
    void ClearFaults();

    PendingPtr<int> CheckDependencies() override;
    PendingPtr<UserProfile> CreateAccount(const std::string& email, const std::string& password) override;
    PendingPtr<UserProfile> SignIn(const std::string& email, const std::string& password) override;
    PendingPtr<Done> UpdateDisplayName(const UserProfile& user, const std::string& displayName) override;
    std::optional<UserProfile> CurrentUser() const override { return inner_->CurrentUser(); }
    void SignOut() override { inner_->SignOut(); }
    PendingPtr<Done> SetRawJson(const PathSegments& path, const std::string& jsonText,
                                WriteCallback done) override;
    PendingPtr<std::string> GetValue(const PathSegments& path) override;
    PendingPtr<std::string> OperatorRead(const PathSegments& path) override;
    PendingPtr<std::string> IdToken() override;
    PendingPtr<Done> SubmitRawJson(const PathSegments& path, const std::string& jsonText,
                                   const std::string& submitId) override;
    PendingPtr<std::string> OpenAdSession(const std::string& placement) override;
    PendingPtr<Done> FinishAdSession(const std::string& sessionId) override;

    OnlineClient& inner() { return *inner_; }

    // Operations started through this client whose outcome has not reached the main thread:
    // the scripted mode holds its virtual clock while the service works.
    int inFlight() const { return *inFlight_; }

private:
    struct Fault {
        int code;
        bool once;
    };
    std::optional<int> TakeFault(Operation op);
    template <class T>
    PendingPtr<T> Failed(int code);
    template <class T>
    PendingPtr<T> Tracked(PendingPtr<T> pending);
    WriteCallback Tracked(WriteCallback done);

    std::unique_ptr<OnlineClient> inner_;
    Dispatcher dispatch_;
    std::map<Operation, Fault> faults_;
    int dependencyStatus_ = 0;
    bool loseNextSubmit_ = false;
    // Shared with the completions, which may run after this client has gone.
    std::shared_ptr<int> inFlight_ = std::make_shared<int>(0);
};

}  // namespace online_client
