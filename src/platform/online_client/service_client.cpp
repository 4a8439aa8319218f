/*
 * Runs the online operations as jobs on one worker thread and hands their results back through the
 * dispatcher, while keeping track of who is signed in. A public method copies its arguments into a
 * job and returns a Pending at once; the job calls the backend, usually through Authorised, and
 * Settle later completes or fails that Pending. The jobs share one ClientSession, whose remembered
 * user is guarded by a mutex and whose ID token belongs to the worker alone. A generation number,
 * taken when a sign-in is submitted, keeps a late answer from undoing a sign-out.
 */
#include "service_client.h"

#include <chrono>
#include <mutex>

#include "session_file.h"
#include "server/core/tree_path.h"

namespace online_client {

using ludo::service::MakeError;
using Clock = std::chrono::steady_clock;

// State shared by the client and its worker's jobs. The remembered session is read on the main
// thread (currentUser) and changed on the worker, hence the mutex; the ID token is worker-only.
struct ClientSession {
    // Called from the worker's jobs, apart from Interrupt, which the shutdown calls from outside
    // while a job may be in the middle of a call.
    std::unique_ptr<ServiceBackend> backend;
    std::string serviceUrl;
    SessionFile file;
    Dispatcher dispatch;
    LogCallback log;

    mutable std::mutex mutex;
    std::optional<RememberedSession> remembered;
    std::uint64_t generation = 0;  // bumped by sign-out, so a sign-in already under way cannot undo it

    std::string idToken;
    // Measured on the steady clock, so changing the device's time neither prolongs nor ends a
    // token.
    Clock::time_point idTokenDeadline{};

    // The callback is copied into the queued function, which therefore needs nothing of this
    // session when it runs.
    void LogLater(LogLevel level, std::string message) {
        if (!log) return;
        dispatch([log = log, level, message = std::move(message)] { log(level, message); });
    }

    // Answers a copy, so the caller can go on to a slow backend call without holding the mutex.
    std::optional<RememberedSession> Snapshot() const {
        std::lock_guard lock(mutex);
        return remembered;
    }

    // Makes `s` the current session unless a sign-out came after `submittedAt`. With generation 3
    // at submission, a sign-out makes it 4 and the answer is dropped; a sign-in submitted
    // afterwards carries 4 and is adopted.
    void Adopt(const BackendSession& s, std::uint64_t submittedAt) {
        RememberedSession next{s.user, s.refreshToken, serviceUrl};
        {
            std::lock_guard lock(mutex);
            if (generation != submittedAt) return;
            remembered = next;
        }
        // From here on a sign-out can slip in, but its job is queued behind this one and clears
        // both the token and the file again. With 3600 seconds to live the token is used for 3540;
        // with 60 or fewer it counts as run out at once, and the next call renews it.
        idToken = s.idToken;
        // Renew a minute early so a request never starts with a token about to run out.
        idTokenDeadline =
            Clock::now() + std::chrono::seconds(std::max<std::int64_t>(s.expiresInSeconds - 60, 0));
        if (auto problem = file.Save(next); !problem.empty()) LogLater(LogLevel::Error, problem);
    }

    // For a session the service has ended. It must run on the worker, as it touches the ID token
    // and the file.
    void Forget() {
        {
            std::lock_guard lock(mutex);
            remembered.reset();
            ++generation;
        }
        idToken.clear();
        if (auto problem = file.Clear(); !problem.empty()) LogLater(LogLevel::Error, problem);
    }

    std::uint64_t CurrentGeneration() const {
        std::lock_guard lock(mutex);
        return generation;
    }

    Result<std::string> ValidIdToken(bool forceRefresh) {
        // The generation is read before the session. In the other order a sign-out between the two
        // reads would leave the old session paired with the new generation, and Adopt would bring
        // the signed-out user back.
        const auto generationNow = CurrentGeneration();
        auto current = Snapshot();
        // This comes before the cached token is looked at: right after a sign-out that token may
        // still be set, because the job that clears it has not run yet.
        if (!current) return MakeError(ErrorCode::NotSignedIn, "no user is signed in");
        if (!forceRefresh && !idToken.empty() && Clock::now() < idTokenDeadline) return idToken;
        auto renewed = backend->Refresh(current->refreshToken);
        if (!renewed) {
            // Only a refused refresh token ends the session. Any other failure, such as an
            // unreachable service, leaves the user signed in, and a later call tries again.
            if (renewed.error().code == ErrorCode::InvalidToken) {
                Forget();
                LogLater(LogLevel::Warning, "the remembered sign-in is no longer valid; signed out");
                return MakeError(ErrorCode::NotSignedIn, "the remembered sign-in is no longer valid");
            }
            return renewed.error();
        }
        Adopt(renewed.value(), generationNow);
        return idToken;
    }

    // Runs `call` with a valid ID token, renewing it once if the service turns it down.
    template <class Call>
    auto Authorised(Call call) -> decltype(call(std::string())) {
        // `call` runs at most twice, and the second time only after InvalidToken, so a write that
        // failed for another reason is not repeated. The second answer is final, even if it is
        // InvalidToken again.
        auto token = ValidIdToken(false);
        if (!token) return token.error();
        auto result = call(token.value());
        if (result.ok() || result.error().code != ErrorCode::InvalidToken) return result;
        // Forced, because the token was turned down although its deadline had not passed; without
        // that the same cached token would come back.
        token = ValidIdToken(true);
        if (!token) return token.error();
        return call(token.value());
    }
};

namespace {

// Moves the value out of `result`, so it may run once per result. A failure reaches the Pending as
// the number of its ErrorCode and the message.
template <class T>
void Settle(Pending<T>& pending, Result<T>& result) {
    if (result) {
        pending.Complete(std::move(result.value()));
    } else {
        pending.Fail(static_cast<int>(result.error().code), result.error().message);
    }
}

// Builds the name a write gets in the log: the segments "a" and "b" give "a/b".
std::string JoinPath(const PathSegments& path) {
    std::string joined;
    for (const auto& segment : path) joined += (joined.empty() ? "" : "/") + segment;
    return joined;
}

Result<Done> AsDone(const Status& status) {
    if (!status) return status.error();
    return Done{};
}

}  // namespace

ServiceClient::ServiceClient(std::unique_ptr<ServiceBackend> backend, std::string serviceUrl,
                             std::filesystem::path sessionFile, Dispatcher dispatch, LogCallback log,
                             std::chrono::milliseconds quitGrace)
    : session_(std::make_shared<ClientSession>()),
      gate_(std::make_shared<DispatchGate>(std::move(dispatch))),
      quitGrace_(quitGrace) {
    session_->backend = std::move(backend);
    session_->serviceUrl = std::move(serviceUrl);
    session_->file = SessionFile(std::move(sessionFile));
    session_->dispatch = DispatchGate::Through(gate_);
    session_->log = std::move(log);
    // Read directly on the constructing thread, without the mutex: the worker is already running
    // but has no job yet that could touch the session.
    auto loaded = session_->file.Load();
    if (!loaded.problem.empty() && session_->log) session_->log(LogLevel::Error, loaded.problem);
    // A session saved for another service is ignored, so its refresh token is not sent to this
    // one. The file itself is left as it is.
    if (loaded.session && loaded.session->service == session_->serviceUrl)
        session_->remembered = loaded.session;
}

ServiceClient::~ServiceClient() {
    // The interrupt holds its own reference to the session, because it may run on a detached
    // thread that outlasts this client.
    const auto unwritten =
        worker_.Shutdown(quitGrace_, [session = session_] { session->backend->Interrupt(); });
    // Closed after the shutdown, so writes that finish within the grace still find the gate open.
    gate_->Close();
    // The main thread's queue runs no more: this is logged at once.
    if (!session_->log) return;
    for (const auto& what : unwritten) session_->log(LogLevel::Error, "Not written before quitting: " + what);
}

// Nothing may escape the worker thread: an exception becomes the operation's failure.
template <class T, class Work>
Result<T> RunGuarded(Work& work, ClientSession& session) {
    try {
        return work(session);
    } catch (const std::exception& e) {
        // Goes through the dispatcher, so the log callback is not called on the worker thread.
        session.LogLater(LogLevel::Error, std::string("an online operation failed: ") + e.what());
        return MakeError(ErrorCode::Unavailable, e.what());
    } catch (...) {
        session.LogLater(LogLevel::Error, "an online operation failed with an unknown exception");
        return MakeError(ErrorCode::Unavailable, "unknown exception");
    }
}

// The Pending is made on the calling thread and shared with the job. `work` runs on the worker,
// but Settle runs wherever the dispatcher puts it, so the Pending is not settled from the worker
// directly. A queued Read that the shutdown drops leaves its Pending unsettled. `kind` decides
// that fate, and `what` names a write in the quitting log.
template <class T, class Work>
PendingPtr<T> ServiceClient::Submit(Work work, SerialWorker::Kind kind, std::string what) {
    auto pending = std::make_shared<Pending<T>>();
    worker_.Post(
        [session = session_, pending, work = std::move(work)]() mutable {
            Result<T> result = RunGuarded<T>(work, *session);
            session->dispatch([pending, result = std::move(result)]() mutable { Settle(*pending, result); });
        },
        kind, std::move(what));
    return pending;
}

// Needs no signed-in user, so it goes to the backend without a token.
PendingPtr<int> ServiceClient::CheckDependencies() {
    return Submit<int>([](ClientSession& s) -> Result<int> { return s.backend->CheckAvailable(); });
}

PendingPtr<UserProfile> ServiceClient::CreateAccount(const std::string& email, const std::string& password) {
    // Taken on the calling thread, before the job is queued: read inside the job, it would already
    // include a sign-out made while the job was waiting.
    const auto generation = session_->CurrentGeneration();
    return Submit<UserProfile>(
        [email, password, generation](ClientSession& s) -> Result<UserProfile> {
            auto created = s.backend->SignUp(email, password);
            if (!created) return created.error();
            s.Adopt(created.value(), generation);
            // The profile is answered even when Adopt dropped the session, so success tells that
            // the account exists, not that its user is signed in.
            return created->user;
        },
        SerialWorker::Kind::Write, "a new account");
}

// Posted as a Read, unlike a new account: if the game quits first, a sign-in still in the queue
// can be dropped without losing anything on the service.
PendingPtr<UserProfile> ServiceClient::SignIn(const std::string& email, const std::string& password) {
    const auto generation = session_->CurrentGeneration();
    return Submit<UserProfile>([email, password, generation](ClientSession& s) -> Result<UserProfile> {
        auto signedIn = s.backend->SignIn(email, password);
        if (!signedIn) return signedIn.error();
        s.Adopt(signedIn.value(), generation);
        return signedIn->user;
    });
}

PendingPtr<Done> ServiceClient::UpdateDisplayName(const UserProfile& user, const std::string& displayName) {
    return Submit<Done>(
        [id = user.id, displayName](ClientSession& s) -> Result<Done> {
            // Checked when the job runs, since the user may have changed while it waited;
            // otherwise the name would be written to another user's profile.
            auto current = s.Snapshot();
            if (!current || current->user.id != id) {
                return MakeError(ErrorCode::NotSignedIn, "only the signed-in user's profile can be changed");
            }
            auto updated = s.Authorised(
                [&](const std::string& token) { return s.backend->UpdateDisplayName(token, displayName); });
            if (!updated) return updated.error();
            std::optional<RememberedSession> changed;
            {
                // Checked again because a sign-out may have come during the call. The name taken
                // over is the one the service answered, and the copy lets the file be saved after
                // the mutex is released.
                std::lock_guard lock(s.mutex);
                if (s.remembered && s.remembered->user.id == id) {
                    s.remembered->user.displayName = updated->displayName;
                    changed = s.remembered;
                }
            }
            if (changed) {
                if (auto problem = s.file.Save(*changed); !problem.empty())
                    s.LogLater(LogLevel::Error, problem);
            }
            return Done{};
        },
        SerialWorker::Kind::Write, "the display name");
}

// Answers at once even during a slow call, since the worker does not hold the mutex while it talks
// to the backend.
std::optional<UserProfile> ServiceClient::CurrentUser() const {
    auto current = session_->Snapshot();
    if (!current) return std::nullopt;
    return current->user;
}

// Takes effect on the calling thread: CurrentUser is empty as soon as this returns, and the token,
// the file and the service follow on the worker. Jobs queued earlier that need a token then fail
// with NotSignedIn.
void ServiceClient::SignOut() {
    std::optional<RememberedSession> previous;
    {
        std::lock_guard lock(session_->mutex);
        previous = std::move(session_->remembered);
        // A moved-from optional still holds a value, so without the reset the user would seem
        // signed in with emptied fields.
        session_->remembered.reset();
        ++session_->generation;
    }
    worker_.Post(
        [session = session_, previous] {
            auto work = [&previous](ClientSession& s) -> Status {
                // The local traces go first, so they are gone even when the service cannot be
                // reached. Its refresh token comes from `previous`, as the session no longer has
                // it.
                s.idToken.clear();
                if (auto problem = s.file.Clear(); !problem.empty()) s.LogLater(LogLevel::Error, problem);
                if (!previous) return ludo::service::Ok{};
                return s.backend->SignOut(previous->refreshToken);
            };
            if (auto revoked = RunGuarded<ludo::service::Ok>(work, *session); !revoked) {
                session->LogLater(LogLevel::Warning,
                                  "could not revoke the session on the service: " + revoked.error().message);
            }
        },
        SerialWorker::Kind::Write, "the sign-out");
}

PendingPtr<Done> ServiceClient::SetRawJson(const PathSegments& path, const std::string& jsonText,
                                           WriteCallback done) {
    auto pending = Submit<Done>(
        [path, jsonText](ClientSession& s) -> Result<Done> {
            // Checked inside the job, so a bad path fails through the Pending like any other
            // error, and before a token is renewed for nothing.
            if (auto valid = ludo::service::ValidatePath(path); !valid) return valid.error();
            return AsDone(s.Authorised(
                [&](const std::string& token) { return s.backend->SetValue(token, path, jsonText); }));
        },
        SerialWorker::Kind::Write, "the value at " + JoinPath(path));
    if (done) pending->OnEnded(std::move(done));
    return pending;
}

// Should the token be turned down, the second attempt carries the same `submitId`, so both name
// one submit. A backend that does not override SubmitValue ignores it and does a plain write.
PendingPtr<Done> ServiceClient::SubmitRawJson(const PathSegments& path, const std::string& jsonText,
                                              const std::string& submitId) {
    return Submit<Done>(
        [path, jsonText, submitId](ClientSession& s) -> Result<Done> {
            if (auto valid = ludo::service::ValidatePath(path); !valid) return valid.error();
            return AsDone(s.Authorised([&](const std::string& token) {
                return s.backend->SubmitValue(token, path, jsonText, submitId);
            }));
        },
        SerialWorker::Kind::Write, "the value at " + JoinPath(path));
}

// An empty id is a success: it means the backend keeps no ad sessions. As a Read it is dropped if
// still queued at quitting.
PendingPtr<std::string> ServiceClient::OpenAdSession(const std::string& placement) {
    return Submit<std::string>([placement](ClientSession& s) -> Result<std::string> {
        return s.Authorised([&](const std::string& token) { return s.backend->OpenAdSession(token, placement); });
    });
}

// A Write, so it gets the grace at quitting, unlike the opening of a session.
PendingPtr<Done> ServiceClient::FinishAdSession(const std::string& sessionId) {
    return Submit<Done>(
        [sessionId](ClientSession& s) -> Result<Done> {
            return AsDone(
                s.Authorised([&](const std::string& token) { return s.backend->FinishAdSession(token, sessionId); }));
        },
        SerialWorker::Kind::Write, "the ad session " + sessionId);
}

PendingPtr<std::string> ServiceClient::GetValue(const PathSegments& path) {
    return Submit<std::string>([path](ClientSession& s) -> Result<std::string> {
        if (auto valid = ludo::service::ValidatePath(path); !valid) return valid.error();
        return s.Authorised([&](const std::string& token) { return s.backend->GetValue(token, path); });
    });
}

// Bypasses Authorised: no user has to be signed in, and no ID token is passed on.
PendingPtr<std::string> ServiceClient::OperatorRead(const PathSegments& path) {
    return Submit<std::string>([path](ClientSession& s) -> Result<std::string> {
        if (auto valid = ludo::service::ValidatePath(path); !valid) return valid.error();
        return s.backend->OperatorGet(path);
    });
}

// Answers the cached token while it is within its deadline and otherwise renews it first, so this
// may take a call to the service.
PendingPtr<std::string> ServiceClient::IdToken() {
    return Submit<std::string>([](ClientSession& s) -> Result<std::string> { return s.ValidIdToken(false); });
}

}  // namespace online_client
