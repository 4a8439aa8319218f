/*
 * Answers account and data calls by running the service core inside this process over a SQLite
 * file, with no network between. Every operation first asks Core() for the service and returns its
 * error if there is none; the first successful open is kept for later calls. Calls that carry an
 * ID token then turn it into a principal through Authenticate and hand that principal to the
 * accounts or the tree. Failures of the core travel back as error results.
 */
#include "embedded_backend.h"

#include "server/core/crypto.h"
#include "server/sqlite/sqlite_storage.h"

namespace online_client {
namespace {

constexpr const char* kLocalAddress = "embedded";

// An error passes through unchanged, and the value is touched only after that check. `lifetime` is
// in seconds, as the callers pass the accounts' idTokenSeconds.
Result<BackendSession> ToSession(Result<ludo::service::SignedIn> signedIn, std::int64_t lifetime) {
    if (!signedIn) return signedIn.error();
    auto& s = signedIn.value();
    return BackendSession{{s.user.id, s.user.displayName, s.user.email}, s.idToken, s.refreshToken, lifetime};
}

}  // namespace

EmbeddedBackend::EmbeddedBackend(std::filesystem::path databaseFile)
    : databaseFile_(std::move(databaseFile)) {}

// A failed open leaves service_ null, so the next call tries again instead of remembering the
// failure. The pointer stays owned by this object. Nothing here locks, so calls must come from one
// thread at a time.
Result<ludo::service::Service*> EmbeddedBackend::Core() {
    if (!service_) {
        try {
            ludo::service::ServiceSettings settings;
            settings.tokenSigningKey = ludo::service::RandomHex(32);
            service_ = std::make_unique<ludo::service::Service>(ludo::service::OpenSqliteStorage(databaseFile_), clock_,
                                                          settings);
        } catch (const std::exception& ex) {
            // Callers expect a Result, so an exception ends here and its text becomes the message.
            return ludo::service::MakeError(ErrorCode::Unavailable, ex.what());
        }
    }
    return service_.get();
}

Result<int> EmbeddedBackend::CheckAvailable() {
    // A failed open and a failed ping both get this code in place of their own, and the message
    // alone tells them apart. HttpBackend uses 1 in the same place, so the number also shows which
    // backend failed.
    constexpr auto kStorageUnavailable = static_cast<ErrorCode>(2);
    auto c = Core();
    if (!c) return ludo::service::MakeError(kStorageUnavailable, c.error().message);
    auto ping = c.value()->storage().Ping();
    if (!ping) return ludo::service::MakeError(kStorageUnavailable, ping.error().message);
    return 0;
}

Result<BackendSession> EmbeddedBackend::SignUp(const std::string& email, const std::string& password) {
    auto c = Core();
    if (!c) return c.error();
    return ToSession(c.value()->accounts().SignUp(email, password, "", kLocalAddress),
                     c.value()->accounts().settings().idTokenSeconds);
}

Result<BackendSession> EmbeddedBackend::SignIn(const std::string& email, const std::string& password) {
    auto c = Core();
    if (!c) return c.error();
    return ToSession(c.value()->accounts().SignIn(email, password, kLocalAddress),
                     c.value()->accounts().settings().idTokenSeconds);
}

Result<BackendSession> EmbeddedBackend::Refresh(const std::string& refreshToken) {
    auto c = Core();
    if (!c) return c.error();
    return ToSession(c.value()->accounts().Refresh(refreshToken),
                     c.value()->accounts().settings().idTokenSeconds);
}

Status EmbeddedBackend::SignOut(const std::string& refreshToken) {
    auto c = Core();
    if (!c) return c.error();
    return c.value()->accounts().SignOut(refreshToken);
}

Result<UserProfile> EmbeddedBackend::UpdateDisplayName(const std::string& idToken, const std::string& name) {
    auto c = Core();
    if (!c) return c.error();
    auto who = c.value()->accounts().Authenticate(idToken);
    if (!who) return who.error();
    auto user = c.value()->accounts().UpdateDisplayName(who.value(), name);
    if (!user) return user.error();
    return UserProfile{user->id, user->displayName, user->email};
}

Status EmbeddedBackend::SetValue(const std::string& idToken, const PathSegments& path,
                                 const std::string& jsonText) {
    auto c = Core();
    if (!c) return c.error();
    auto who = c.value()->accounts().Authenticate(idToken);
    if (!who) return who.error();
    return c.value()->tree().Set(who.value(), path, jsonText);
}

Result<std::string> EmbeddedBackend::GetValue(const std::string& idToken, const PathSegments& path) {
    auto c = Core();
    if (!c) return c.error();
    auto who = c.value()->accounts().Authenticate(idToken);
    if (!who) return who.error();
    auto value = c.value()->tree().Get(who.value(), path);
    if (!value) return value.error();
    // The tree holds parsed JSON and callers want text, so a stored string comes back with its
    // quotes.
    return value->dump();
}

Result<std::string> EmbeddedBackend::OperatorGet(const PathSegments& path) {
    auto c = Core();
    if (!c) return c.error();
    auto value = c.value()->tree().Get(ludo::service::Principal::OperatorAccess(), path);
    if (!value) return value.error();
    return value->dump();
}

}  // namespace online_client
