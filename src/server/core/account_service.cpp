#include "account_service.h"

#include <nlohmann/json.hpp>

#include "crypto.h"
#include "email_rules.h"
#include "utf8.h"

namespace ludo::service {
namespace {

constexpr std::size_t kMinPasswordLength = 8;
constexpr std::size_t kUserIdBytes = 16;
constexpr std::size_t kRefreshTokenBytes = 32;

UserInfo infoOf(const AccountRecord& a) { return UserInfo{a.id, a.email, a.displayName}; }

// The checks both sign-up and sign-in start with, in the order the game expects them.
Status checkCredentialsShape(std::string_view email, std::string_view password,
                             std::size_t maxPasswordBytes) {
    if (email.empty()) return makeError(ErrorCode::MissingEmail, "the e-mail address is empty");
    if (password.empty()) return makeError(ErrorCode::MissingPassword, "the password is empty");
    if (!looksLikeEmail(email)) return makeError(ErrorCode::InvalidEmail, "the e-mail address is malformed");
    if (password.size() > maxPasswordBytes) {
        return makeError(ErrorCode::InvalidArgument,
                         "the password is longer than " + std::to_string(maxPasswordBytes) + " bytes");
    }
    return Ok{};
}

std::string pairBucket(const std::string& email, const std::string& address) {
    return "signin-pair:" + address + " " + email;
}
std::string accountBucket(const std::string& email) { return "signin-account:" + email; }
std::string addressBucket(const std::string& address) { return "signin-address:" + address; }
std::string signUpBucket(const std::string& address) { return "signup-address:" + address; }

Error tooManyAttempts(std::int64_t seconds) {
    return makeError(ErrorCode::TooManyAttempts,
                     "too many attempts; try again in " + std::to_string(seconds) + " s");
}

}  // namespace

AccountService::AccountService(Storage& storage, const Clock& clock, ServiceSettings settings,
                               PasswordHasher& hasher)
    : storage_(storage),
      clock_(clock),
      settings_(std::move(settings)),
      hasher_(hasher),
      signer_(settings_.tokenSigningKey) {}

Result<SignedIn> AccountService::signUp(std::string_view email, std::string_view password,
                                        std::string_view displayName, const std::string& clientAddress) {
    if (auto shape = checkCredentialsShape(email, password, settings_.maxPasswordBytes); !shape)
        return shape.error();
    if (password.size() < kMinPasswordLength) {
        return makeError(ErrorCode::WeakPassword, "the password must be at least 8 characters long");
    }
    if (displayName.size() > settings_.maxDisplayNameBytes || !isValidUtf8(displayName)) {
        return makeError(ErrorCode::InvalidArgument, "the display name must be UTF-8 of at most " +
                                                         std::to_string(settings_.maxDisplayNameBytes) +
                                                         " bytes");
    }
    const auto now = clock_.nowSeconds();
    auto lockedUntil =
        storage_.reserveAttempt({{signUpBucket(clientAddress), settings_.limits.signUpsPerAddress}}, now);
    if (!lockedUntil) return lockedUntil.error();
    if (*lockedUntil > 0) return tooManyAttempts(*lockedUntil - now);

    const auto normalised = normaliseEmail(email);
    auto existing = storage_.findAccountByEmail(normalised);
    if (!existing) return existing.error();
    if (existing.value())
        return makeError(ErrorCode::EmailAlreadyInUse, "an account with this e-mail address exists");

    auto hash = hasher_.hash(password, settings_.passwordCost);
    if (!hash) return hash.error();
    AccountRecord account{randomHex(kUserIdBytes), normalised, std::string(displayName),
                          std::move(hash.value()), clock_.nowSeconds()};
    if (auto inserted = storage_.insertAccount(account); !inserted) return inserted.error();
    return issueSession(account);
}

Result<SignedIn> AccountService::signIn(std::string_view email, std::string_view password,
                                        const std::string& clientAddress) {
    if (auto shape = checkCredentialsShape(email, password, settings_.maxPasswordBytes); !shape)
        return shape.error();
    const auto normalised = normaliseEmail(email);
    const auto& limits = settings_.limits;
    const auto pair = pairBucket(normalised, clientAddress);
    const auto perAccount = accountBucket(normalised);
    const auto perAddress = addressBucket(clientAddress);
    // Counted before the hash, so a burst of parallel guesses cannot check more than the limit.
    const auto now = clock_.nowSeconds();
    auto lockedUntil = storage_.reserveAttempt({{pair, limits.signInFailuresPerAccountAndAddress},
                                                {perAccount, limits.signInFailuresPerAccount},
                                                {perAddress, limits.signInFailuresPerAddress}},
                                               now);
    if (!lockedUntil) return lockedUntil.error();
    if (*lockedUntil > 0) return tooManyAttempts(*lockedUntil - now);

    auto account = storage_.findAccountByEmail(normalised);
    if (!account) return account.error();
    // An unknown address costs the same hash as a wrong password, and unless the settings reveal
    // unknown accounts it gets the same answer, so neither tells which addresses have accounts.
    const bool matches =
        hasher_.verify(account.value() ? account.value()->passwordHash : unknownAccountHash(), password);
    if (!account.value() && settings_.revealUnknownAccounts) {
        return makeError(ErrorCode::UserNotFound, "no account has this e-mail address");
    }
    if (!account.value() || !matches) {
        return makeError(ErrorCode::WrongPassword, "the e-mail address or the password is wrong");
    }
    return issueSession(*account.value(), {pair, perAccount}, {perAddress});
}

Result<SignedIn> AccountService::refresh(std::string_view refreshToken) {
    const auto now = clock_.nowSeconds();
    auto record = storage_.useRefreshToken(secretHash(refreshToken), now, settings_.refreshGraceSeconds);
    if (!record) return record.error();
    if (!record.value() || record.value()->expiresAt <= now) {
        return makeError(ErrorCode::InvalidToken, "the refresh token is unknown, used, revoked or expired");
    }
    auto account = storage_.findAccountById(record.value()->userId);
    if (!account) return account.error();
    if (!account.value())
        return makeError(ErrorCode::InvalidToken, "the refresh token's account no longer exists");
    // The successor is derived from the token and its first use, so a retry within the grace gets
    // exactly the pair whose answer was lost.
    const bool firstUse = record.value()->usedAt == 0;
    const auto usedAt = firstUse ? now : record.value()->usedAt;
    auto session = successorOf(*account.value(), refreshToken, usedAt);
    if (!firstUse) return session;
    if (auto stored = storeSession(session, usedAt, {}, {}); !stored) return stored.error();
    return session;
}

Status AccountService::signOut(std::string_view refreshToken) {
    return storage_.revokeRefreshToken(secretHash(refreshToken));
}

Result<Principal> AccountService::authenticate(std::string_view idToken) const {
    auto claims = signer_.verify(idToken, clock_.nowSeconds());
    if (!claims) return claims.error();
    return Principal::user(claims->userId);
}

bool AccountService::isOperatorKey(std::string_view key) const {
    return !settings_.operatorKey.empty() && secretsEqual(key, settings_.operatorKey);
}

Result<UserInfo> AccountService::currentUser(const Principal& who) {
    auto account = accountOf(who);
    if (!account) return account.error();
    return infoOf(account.value());
}

Result<UserInfo> AccountService::updateDisplayName(const Principal& who, std::string_view displayName) {
    if (displayName.size() > settings_.maxDisplayNameBytes || !isValidUtf8(displayName)) {
        return makeError(ErrorCode::InvalidArgument, "the display name must be UTF-8 of at most " +
                                                         std::to_string(settings_.maxDisplayNameBytes) +
                                                         " bytes");
    }
    auto account = accountOf(who);
    if (!account) return account.error();
    if (auto updated = storage_.updateDisplayName(account->id, std::string(displayName)); !updated) {
        return updated.error();
    }
    account->displayName = std::string(displayName);
    return infoOf(account.value());
}

const std::string& AccountService::unknownAccountHash() {
    std::call_once(unknownAccountHashOnce_, [this] {
        auto hash = hasher_.hash(randomHex(16), settings_.passwordCost);
        if (hash) unknownAccountHash_ = std::move(hash.value());
    });
    return unknownAccountHash_;
}

SignedIn AccountService::successorOf(const AccountRecord& account, std::string_view refreshToken,
                                     std::int64_t issuedAt) const {
    SignedIn out;
    out.user = infoOf(account);
    out.idTokenExpiresAt = issuedAt + settings_.idTokenSeconds;
    out.idToken =
        signer_.issue(account.id, out.idTokenExpiresAt,
                      keyedHash(settings_.tokenSigningKey, "ludo id token nonce", refreshToken, 16));
    out.refreshToken =
        keyedHash(settings_.tokenSigningKey, "ludo refresh successor", refreshToken, kRefreshTokenBytes);
    return out;
}

Status AccountService::storeSession(const SignedIn& session, std::int64_t now, std::vector<std::string> clear,
                                    std::vector<std::string> release) {
    NewSession record;
    record.token = {secretHash(session.refreshToken), session.user.id, now + settings_.refreshTokenSeconds,
                    0};
    record.now = now;
    record.graceSeconds = settings_.refreshGraceSeconds;
    record.maxTokens = settings_.maxRefreshTokensPerUser;
    record.clearBuckets = std::move(clear);
    record.releaseBuckets = std::move(release);
    return storage_.storeSession(record);
}

Result<SignedIn> AccountService::issueSession(const AccountRecord& account, std::vector<std::string> clear,
                                              std::vector<std::string> release) {
    const auto now = clock_.nowSeconds();
    SignedIn out;
    out.user = infoOf(account);
    out.idTokenExpiresAt = now + settings_.idTokenSeconds;
    out.idToken = signer_.issue(account.id, out.idTokenExpiresAt);
    out.refreshToken = randomHex(kRefreshTokenBytes);
    if (auto stored = storeSession(out, now, std::move(clear), std::move(release)); !stored)
        return stored.error();
    return out;
}

Result<AccountRecord> AccountService::accountOf(const Principal& who) {
    if (who.isOperator()) return makeError(ErrorCode::PermissionDenied, "the operator has no account");
    auto account = storage_.findAccountById(who.userId);
    if (!account) return account.error();
    if (!account.value()) return makeError(ErrorCode::InvalidToken, "the token's account no longer exists");
    return *account.value();
}

}  // namespace ludo::service
