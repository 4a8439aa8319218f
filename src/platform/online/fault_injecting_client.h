#pragma once

#include <map>
#include <memory>
#include <optional>

#include "online_client.h"

namespace ludo::online {

// Lets the scripted mode stand in for the service's failures: wraps a real client and makes
// chosen operations fail with a chosen error code, or the dependency check report "not ready".
class FaultInjectingClient final : public OnlineClient {
public:
    enum class Operation { CreateAccount, SignIn, UpdateDisplayName, SetValue, GetValue };

    FaultInjectingClient(std::unique_ptr<OnlineClient> inner, Dispatcher dispatch);

    // The next call of `op` fails with `errorCode` without reaching the service.
    void failNext(Operation op, int errorCode);
    // Every call of `op` fails with `errorCode` until clearFaults().
    void failAlways(Operation op, int errorCode);
    // Non-zero: checkDependencies() completes with this status; 0 asks the real client again.
    void setDependencyStatus(int status);
    void clearFaults();

    PendingPtr<int> checkDependencies() override;
    PendingPtr<UserProfile> createAccount(const std::string& email, const std::string& password) override;
    PendingPtr<UserProfile> signIn(const std::string& email, const std::string& password) override;
    PendingPtr<Done> updateDisplayName(const UserProfile& user, const std::string& displayName) override;
    std::optional<UserProfile> currentUser() const override { return inner_->currentUser(); }
    void signOut() override { inner_->signOut(); }
    PendingPtr<Done> setRawJson(const PathSegments& path, const std::string& jsonText,
                                WriteCallback done) override;
    PendingPtr<std::string> getValue(const PathSegments& path) override;
    PendingPtr<std::string> operatorRead(const PathSegments& path) override;

    OnlineClient& inner() { return *inner_; }

    // Operations started through this client whose outcome has not reached the main thread:
    // the scripted mode holds its virtual clock while the service works.
    int inFlight() const { return *inFlight_; }

private:
    struct Fault {
        int code;
        bool once;
    };
    std::optional<int> takeFault(Operation op);
    template <class T>
    PendingPtr<T> failed(int code);
    template <class T>
    PendingPtr<T> tracked(PendingPtr<T> pending);
    WriteCallback tracked(WriteCallback done);

    std::unique_ptr<OnlineClient> inner_;
    Dispatcher dispatch_;
    std::map<Operation, Fault> faults_;
    int dependencyStatus_ = 0;
    // Shared with the completions, which may run after this client has gone.
    std::shared_ptr<int> inFlight_ = std::make_shared<int>(0);
};

}  // namespace ludo::online
