/*
 * Lets the game use the online service without blocking. An operation passed to submit is queued
 * on one worker thread, runs there against the blocking ServiceBackend, and its result goes back
 * through the dispatcher to settle the Pending the caller already holds. Operations on behalf of a
 * user pass through authorised, which obtains an ID token from the remembered refresh token when
 * needed. Signing out takes effect for the caller at once, and the generation counter keeps
 * sign-ins submitted earlier from bringing the session back.
 */
#include "service_client.h"

#include <chrono>
#include <mutex>

#include "session_file.h"
#include "tree_path.h"

namespace ludo::online {

using service::MakeError;
using Clock = std::chrono::steady_clock;

// State shared by the client and its worker's jobs. The remembered session is read on the main
// thread (currentUser) and changed on the worker, hence the mutex; the ID token is worker-only.
struct ClientSession {
    std::unique_ptr<ServiceBackend> backend;
    // Stored with the remembered session, so that the constructor can ignore a session that
    // belongs to another service.
    std::string serviceUrl;
    SessionFile file;
    Dispatcher dispatch;
    LogCallback log;

    mutable std::mutex mutex;
    std::optional<RememberedSession> remembered;
    std::uint64_t generation = 0;  // bumped by sign-out, so a sign-in already under way cannot undo it

    // Not kept in the file: after a start it is empty, and the first authorised call has to
    // refresh.
    std::string idToken;
    Clock::time_point idTokenDeadline{};

    // The callback is run by the dispatcher and not on the worker. It is copied into the message,
    // which therefore does not depend on this object still existing.
    void logLater(LogLevel level, std::string message) {
        if (!log) return;
        dispatch([log = log, level, message = std::move(message)] { log(level, message); });
    }

    // Returns a copy, so the caller can go on to slow network or file work without holding the
    // mutex.
    std::optional<RememberedSession> snapshot() const {
        std::lock_guard lock(mutex);
        return remembered;
    }

    // submittedAt is the generation read when the work was submitted. If a sign-in starts at
    // generation 3 and a sign-out raises it to 4, the comparison fails and nothing is kept. A
    // sign-out that comes just after the check is covered by its own job, which runs later on the
    // same worker and clears the token and the file.
    void adopt(const BackendSession& s, std::uint64_t submittedAt) {
        RememberedSession next{s.user, s.refreshToken, serviceUrl};
        {
            std::lock_guard lock(mutex);
            if (generation != submittedAt) return;
            remembered = next;
        }
        // A lifetime of 3600 seconds puts the deadline 3540 seconds ahead; one of 45 seconds gives
        // a deadline of now, so the next use renews.
        idToken = s.idToken;
        // Renew a minute early so a request never starts with a token about to run out.
        idTokenDeadline =
            Clock::now() + std::chrono::seconds(std::max<std::int64_t>(s.expiresInSeconds - 60, 0));
        // Saved outside the lock so that currentUser does not wait for the disk. A failed save is
        // only logged, and the session still works until the game ends.
        if (auto problem = file.save(next); !problem.empty()) logLater(LogLevel::Error, problem);
    }

    // Runs on the worker, where idToken may be touched. It makes no call to the service, unlike
    // signOut.
    void forget() {
        {
            std::lock_guard lock(mutex);
            remembered.reset();
            ++generation;
        }
        idToken.clear();
        if (auto problem = file.clear(); !problem.empty()) logLater(LogLevel::Error, problem);
    }

    std::uint64_t currentGeneration() const {
        std::lock_guard lock(mutex);
        return generation;
    }

    Result<std::string> validIdToken(bool forceRefresh) {
        // The generation must be read before the snapshot. The other way round, a sign-out between
        // the two would leave the old session paired with the new generation, and adopt would
        // restore what was signed out.
        const auto generationNow = currentGeneration();
        auto current = snapshot();
        if (!current) return MakeError(ErrorCode::NotSignedIn, "no user is signed in");
        if (!forceRefresh && !idToken.empty() && Clock::now() < idTokenDeadline) return idToken;
        auto renewed = backend->refresh(current->refreshToken);
        if (!renewed) {
            // Only a refused refresh token ends the session. Other failures, such as an
            // unreachable server, leave it in place for a later try.
            if (renewed.error().code == ErrorCode::InvalidToken) {
                forget();
                logLater(LogLevel::Warning, "the remembered sign-in is no longer valid; signed out");
                return MakeError(ErrorCode::NotSignedIn, "the remembered sign-in is no longer valid");
            }
            return renewed.error();
        }
        adopt(renewed.Value(), generationNow);
        return idToken;
    }

    // Runs `call` with a valid ID token, renewing it once if the service turns it down.
    template <class Call>
    auto authorised(Call call) -> decltype(call(std::string())) {
        auto token = validIdToken(false);
        if (!token) return token.error();
        auto result = call(token.Value());
        if (result.ok() || result.error().code != ErrorCode::InvalidToken) return result;
        // The local deadline may still lie ahead although the service refused the token, so the
        // refresh has to be forced. The second answer is returned whatever it is, which limits an
        // operation to two calls.
        token = validIdToken(true);
        if (!token) return token.error();
        return call(token.Value());
    }
};

namespace {

// Moves the value out of result, so a result can be settled only once.
template <class T>
void settle(Pending<T>& pending, Result<T>& result) {
    if (result) {
        pending.complete(std::move(result.Value()));
    } else {
        pending.fail(static_cast<int>(result.error().code), result.error().message);
    }
}

// Used for the log label of a write: the segments "users" and "42" give "users/42". Nothing is
// encoded, so it is no request path.
std::string joinPath(const PathSegments& path) {
    std::string joined;
    for (const auto& segment : path) joined += (joined.empty() ? "" : "/") + segment;
    return joined;
}

Result<Done> asDone(const Status& status) {
    if (!status) return status.error();
    return Done{};
}

}  // namespace

ServiceClient::ServiceClient(std::unique_ptr<ServiceBackend> backend, std::string serviceUrl,
                             std::filesystem::path sessionFile, Dispatcher dispatch, LogCallback log,
                             std::chrono::milliseconds quitGrace)
    : session_(std::make_shared<ClientSession>()), quitGrace_(quitGrace) {
    session_->backend = std::move(backend);
    session_->serviceUrl = std::move(serviceUrl);
    session_->file = SessionFile(std::move(sessionFile));
    session_->dispatch = std::move(dispatch);
    session_->log = std::move(log);
    // Loading happens on the constructing thread before a job has been posted, so neither the
    // mutex nor logLater is needed yet.
    auto loaded = session_->file.load();
    if (!loaded.problem.empty() && session_->log) session_->log(LogLevel::Error, loaded.problem);
    // A session of another service is ignored, but its file stays until the next save or clear.
    if (loaded.session && loaded.session->service == session_->serviceUrl)
        session_->remembered = loaded.session;
}

ServiceClient::~ServiceClient() {
    // The worker is stopped before the session is released. The names that come back are the
    // labels given when the writes were posted.
    const auto unwritten =
        worker_.shutdown(quitGrace_, [session = session_] { session->backend->interrupt(); });
    // The main thread's queue runs no more: this is logged at once.
    if (!session_->log) return;
    for (const auto& what : unwritten) session_->log(LogLevel::Error, "Not written before quitting: " + what);
}

// Nothing may escape the worker thread: an exception becomes the operation's failure.
template <class T, class Work>
Result<T> runGuarded(Work& work, ClientSession& session) {
    try {
        return work(session);
    } catch (const std::exception& e) {
        // Logged as well as returned, since the caller may not look at the failure.
        session.logLater(LogLevel::Error, std::string("an online operation failed: ") + e.what());
        return MakeError(ErrorCode::Unavailable, e.what());
    } catch (...) {
        session.logLater(LogLevel::Error, "an online operation failed with an unknown exception");
        return MakeError(ErrorCode::Unavailable, "unknown exception");
    }
}

// The job holds the session and the pending by shared_ptr, so both outlive the call that made
// them. Work must be copyable because the worker stores jobs as std::function. A job dropped at
// shutdown never reaches the dispatch, and settle is not called for it.
template <class T, class Work>
PendingPtr<T> ServiceClient::submit(Work work, SerialWorker::Kind kind, std::string what) {
    auto pending = std::make_shared<Pending<T>>();
    worker_.post(
        [session = session_, pending, work = std::move(work)]() mutable {
            Result<T> result = runGuarded<T>(work, *session);
            session->dispatch([pending, result = std::move(result)]() mutable { settle(*pending, result); });
        },
        kind, std::move(what));
    return pending;
}

PendingPtr<int> ServiceClient::checkDependencies() {
    return submit<int>([](ClientSession& s) -> Result<int> { return s.backend->checkAvailable(); });
}

PendingPtr<UserProfile> ServiceClient::createAccount(const std::string& email, const std::string& password) {
    // Read on the caller's side and not in the job, so that a sign-out called while the job still
    // waits in the queue counts as later and wins.
    const auto generation = session_->currentGeneration();
    return submit<UserProfile>(
        [email, password, generation](ClientSession& s) -> Result<UserProfile> {
            auto created = s.backend->signUp(email, password);
            if (!created) return created.error();
            s.adopt(created.Value(), generation);
            // The account exists on the service by now, so this succeeds even if adopt kept
            // nothing because of a sign-out in between.
            return created->user;
        },
        SerialWorker::Kind::Write, "a new account");
}

PendingPtr<UserProfile> ServiceClient::signIn(const std::string& email, const std::string& password) {
    const auto generation = session_->currentGeneration();
    // Posted as a read, the default kind, so a sign-in still queued when the game quits is
    // dropped.
    return submit<UserProfile>([email, password, generation](ClientSession& s) -> Result<UserProfile> {
        auto signedIn = s.backend->signIn(email, password);
        if (!signedIn) return signedIn.error();
        s.adopt(signedIn.Value(), generation);
        return signedIn->user;
    });
}

PendingPtr<Done> ServiceClient::updateDisplayName(const UserProfile& user, const std::string& displayName) {
    return submit<Done>(
        [id = user.id, displayName](ClientSession& s) -> Result<Done> {
            // Checked when the job runs, because the user may have changed since the call was
            // made.
            auto current = s.snapshot();
            if (!current || current->user.id != id) {
                return MakeError(ErrorCode::NotSignedIn, "only the signed-in user's profile can be changed");
            }
            auto updated = s.authorised(
                [&](const std::string& token) { return s.backend->updateDisplayName(token, displayName); });
            if (!updated) return updated.error();
            std::optional<RememberedSession> changed;
            {
                std::lock_guard lock(s.mutex);
                // Checked again because a sign-out can come during the network call; changed then
                // stays empty and the file is not written again. The name stored is the one the
                // service answered with, not the one that was sent.
                if (s.remembered && s.remembered->user.id == id) {
                    s.remembered->user.displayName = updated->displayName;
                    changed = s.remembered;
                }
            }
            if (changed) {
                if (auto problem = s.file.save(*changed); !problem.empty())
                    s.logLater(LogLevel::Error, problem);
            }
            return Done{};
        },
        SerialWorker::Kind::Write, "the display name");
}

// Answers from memory without waiting for the worker, so a sign-in still under way does not show
// yet.
std::optional<UserProfile> ServiceClient::currentUser() const {
    auto current = session_->snapshot();
    if (!current) return std::nullopt;
    return current->user;
}

// Works in two halves. The remembered user is dropped and the generation raised before this
// returns; the ID token, the file and the service are left to the worker, behind the jobs already
// queued.
void ServiceClient::signOut() {
    std::optional<RememberedSession> previous;
    {
        std::lock_guard lock(session_->mutex);
        previous = std::move(session_->remembered);
        // An optional that was moved from still holds a value, so without the reset currentUser
        // would go on reporting a user.
        session_->remembered.reset();
        ++session_->generation;
    }
    worker_.post(
        [session = session_, previous] {
            auto work = [&previous](ClientSession& s) -> Status {
                s.idToken.clear();
                // The file goes before the service is asked, so the user is signed out locally
                // even when the service cannot be reached.
                if (auto problem = s.file.clear(); !problem.empty()) s.logLater(LogLevel::Error, problem);
                if (!previous) return service::Ok{};
                return s.backend->signOut(previous->refreshToken);
            };
            // No Pending exists for a sign-out, so a failure is only logged.
            if (auto revoked = runGuarded<service::Ok>(work, *session); !revoked) {
                session->logLater(LogLevel::Warning,
                                  "could not revoke the session on the service: " + revoked.error().message);
            }
        },
        SerialWorker::Kind::Write, "the sign-out");
}

PendingPtr<Done> ServiceClient::setRawJson(const PathSegments& path, const std::string& jsonText,
                                           WriteCallback done) {
    auto pending = submit<Done>(
        [path, jsonText](ClientSession& s) -> Result<Done> {
            // Checked inside the job so that a bad path fails through the Pending like other
            // errors, before a token is fetched or a request sent.
            if (auto valid = service::ValidatePath(path); !valid) return valid.error();
            return asDone(s.authorised(
                [&](const std::string& token) { return s.backend->setValue(token, path, jsonText); }));
        },
        SerialWorker::Kind::Write, "the value at " + joinPath(path));
    if (done) pending->onEnded(std::move(done));
    return pending;
}

PendingPtr<std::string> ServiceClient::getValue(const PathSegments& path) {
    return submit<std::string>([path](ClientSession& s) -> Result<std::string> {
        if (auto valid = service::ValidatePath(path); !valid) return valid.error();
        return s.authorised([&](const std::string& token) { return s.backend->getValue(token, path); });
    });
}

PendingPtr<std::string> ServiceClient::operatorRead(const PathSegments& path) {
    return submit<std::string>([path](ClientSession& s) -> Result<std::string> {
        if (auto valid = service::ValidatePath(path); !valid) return valid.error();
        // Bypasses authorised: no user has to be signed in, and the backend supplies its own
        // credentials.
        return s.backend->operatorGet(path);
    });
}

}  // namespace ludo::online
