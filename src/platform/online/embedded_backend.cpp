/*
 * Answers each backend call from a service core in this process, which core() builds on first use
 * and the later calls share. Calls made for a signed-in user first turn the ID token into a
 * principal, then hand that to the accounts or the tree. The first step that fails ends the call
 * and its error is returned. Calls that open or renew a session pass their result through
 * toSession.
 */
#include "embedded_backend.h"

#include "crypto.h"
#include "sqlite_storage.h"

namespace ludo::online {
namespace {

// Goes with each sign-up and sign-in, since a call made in-process comes from no network address.
constexpr const char* kLocalAddress = "embedded";

// An error passes through unchanged. The lifetime is not part of the sign-in result, so each
// caller reads it from the account settings.
Result<BackendSession> toSession(Result<service::SignedIn> signedIn, std::int64_t lifetime) {
    if (!signedIn) return signedIn.error();
    auto& s = signedIn.Value();
    return BackendSession{{s.user.id, s.user.displayName, s.user.email}, s.idToken, s.refreshToken, lifetime};
}

}  // namespace

EmbeddedBackend::EmbeddedBackend(std::filesystem::path databaseFile)
    : databaseFile_(std::move(databaseFile)) {}

// The pointer stays owned by service_, so it is valid only while this backend lives.
Result<service::Service*> EmbeddedBackend::core() {
    if (!service_) {
        // An exception while opening the storage becomes an Unavailable error here. service_ then
        // stays empty, so the next call tries again.
        try {
            service::ServiceSettings settings;
            // Drawn once per built service, so ID tokens from one call still verify in later calls
            // on this backend.
            settings.tokenSigningKey = service::RandomHex(32);
            service_ = std::make_unique<service::Service>(service::OpenSqliteStorage(databaseFile_), clock_,
                                                          settings);
        } catch (const std::exception& ex) {
            return service::MakeError(ErrorCode::Unavailable, ex.what());
        }
    }
    return service_.get();
}

Result<int> EmbeddedBackend::checkAvailable() {
    constexpr auto kStorageUnavailable = static_cast<ErrorCode>(2);
    auto c = core();
    if (!c) return service::MakeError(kStorageUnavailable, c.error().message);
    // An open core does not prove that the storage still answers, so each check also pings it.
    // Both failures carry the same code but keep their own message.
    auto ping = c.Value()->storage().Ping();
    if (!ping) return service::MakeError(kStorageUnavailable, ping.error().message);
    return 0;
}

Result<BackendSession> EmbeddedBackend::signUp(const std::string& email, const std::string& password) {
    auto c = core();
    if (!c) return c.error();
    return toSession(c.Value()->accounts().SignUp(email, password, "", kLocalAddress),
                     c.Value()->accounts().settings().idTokenSeconds);
}

Result<BackendSession> EmbeddedBackend::signIn(const std::string& email, const std::string& password) {
    auto c = core();
    if (!c) return c.error();
    return toSession(c.Value()->accounts().SignIn(email, password, kLocalAddress),
                     c.Value()->accounts().settings().idTokenSeconds);
}

// The new session holds the refresh token the core answers with, so callers should keep that one
// and not count on the argument.
Result<BackendSession> EmbeddedBackend::refresh(const std::string& refreshToken) {
    auto c = core();
    if (!c) return c.error();
    return toSession(c.Value()->accounts().Refresh(refreshToken),
                     c.Value()->accounts().settings().idTokenSeconds);
}

Status EmbeddedBackend::signOut(const std::string& refreshToken) {
    auto c = core();
    if (!c) return c.error();
    return c.Value()->accounts().SignOut(refreshToken);
}

Result<UserProfile> EmbeddedBackend::updateDisplayName(const std::string& idToken, const std::string& name) {
    auto c = core();
    if (!c) return c.error();
    // The backend remembers no signed-in user between calls, so the token is checked each time.
    auto who = c.Value()->accounts().Authenticate(idToken);
    if (!who) return who.error();
    auto user = c.Value()->accounts().UpdateDisplayName(who.Value(), name);
    if (!user) return user.error();
    return UserProfile{user->id, user->displayName, user->email};
}

// The JSON text goes to the tree as it came; nothing is parsed or checked here.
Status EmbeddedBackend::setValue(const std::string& idToken, const PathSegments& path,
                                 const std::string& jsonText) {
    auto c = core();
    if (!c) return c.error();
    auto who = c.Value()->accounts().Authenticate(idToken);
    if (!who) return who.error();
    return c.Value()->tree().Set(who.Value(), path, jsonText);
}

Result<std::string> EmbeddedBackend::getValue(const std::string& idToken, const PathSegments& path) {
    auto c = core();
    if (!c) return c.error();
    auto who = c.Value()->accounts().Authenticate(idToken);
    if (!who) return who.error();
    auto value = c.Value()->tree().Get(who.Value(), path);
    if (!value) return value.error();
    // The text is written anew from the tree's value, so it need not match byte for byte what
    // setValue was given.
    return value->dump();
}

// Reads as the operator principal instead of a user, so it needs no session.
Result<std::string> EmbeddedBackend::operatorGet(const PathSegments& path) {
    auto c = core();
    if (!c) return c.error();
    auto value = c.Value()->tree().Get(service::Principal::OperatorAccess(), path);
    if (!value) return value.error();
    return value->dump();
}

}  // namespace ludo::online
