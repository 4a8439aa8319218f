#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "dispatch_gate.h"
#include "online_client.h"
#include "serial_worker.h"
#include "service_backend.h"

namespace online_client {

struct ClientSession;

// A phone kills an app that lingers after its window is gone.
inline constexpr std::chrono::milliseconds kDefaultQuitGrace{500};

// OnlineClient over a ServiceBackend: runs the backend on its own worker thread, keeps the
// session (refreshing the ID token when it runs out) and remembers it in `sessionFile`.
class ServiceClient final : public OnlineClient {
public:
    // On destruction the queued reads are dropped, the writes get `quitGrace` to finish, the
    // call under way is cut short (or left to end unseen), and what was not written is logged.
    ServiceClient(std::unique_ptr<ServiceBackend> backend, std::string serviceUrl,
                  std::filesystem::path sessionFile, Dispatcher dispatch, LogCallback log,
                  std::chrono::milliseconds quitGrace = kDefaultQuitGrace);
    ~ServiceClient() override;

    PendingPtr<int> CheckDependencies() override;
    PendingPtr<UserProfile> CreateAccount(const std::string& email, const std::string& password) override;
    PendingPtr<UserProfile> SignIn(const std::string& email, const std::string& password) override;
    PendingPtr<Done> UpdateDisplayName(const UserProfile& user, const std::string& displayName) override;
    std::optional<UserProfile> CurrentUser() const override;
    void SignOut() override;
    PendingPtr<Done> SetRawJson(const PathSegments& path, const std::string& jsonText,
                                WriteCallback done) override;
    PendingPtr<std::string> GetValue(const PathSegments& path) override;
    PendingPtr<std::string> OperatorRead(const PathSegments& path) override;
    PendingPtr<std::string> IdToken() override;
    PendingPtr<Done> SubmitRawJson(const PathSegments& path, const std::string& jsonText,
                                   const std::string& submitId) override;
    PendingPtr<std::string> OpenAdSession(const std::string& placement) override;
    PendingPtr<Done> FinishAdSession(const std::string& sessionId) override;

private:
    template <class T, class Work>
    PendingPtr<T> Submit(Work work, SerialWorker::Kind kind = SerialWorker::Kind::Read,
                         std::string what = {});

    // Every job owns the session: a call that outlasts the quit is left running with it.
    std::shared_ptr<ClientSession> session_;
    std::shared_ptr<DispatchGate> gate_;
    std::chrono::milliseconds quitGrace_;
    SerialWorker worker_;
};

}  // namespace online_client
