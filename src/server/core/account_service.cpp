/*
 * Signs players up and in, renews and revokes their sessions, and turns id tokens into principals.
 * Sign-up and sign-in first check the shape of the input, then reserve an attempt against the
 * limits, and only then look up the account and do the costly hashing; both end in IssueSession,
 * which stores a session before handing out its tokens. Refresh takes another path: it derives the
 * next token from the old one, so that a repeated request can get the same answer. Refresh tokens
 * go to the storage only as hashes.
 */
#include "account_service.h"

#include <nlohmann/json.hpp>

#include "attempt_limits.h"
#include "crypto.h"
#include "email_rules.h"
#include "display_name.h"
#include "utf8/utf8.h"
#include "write_terms.h"

namespace ludo::service {
namespace {

constexpr std::size_t kMinPasswordLength = 8;
constexpr std::size_t kUserIdBytes = 16;
constexpr std::size_t kRefreshTokenBytes = 32;

// What a client may see of an account: the password hash and the sign-up key stay behind.
UserInfo InfoOf(const AccountRecord& a) { return UserInfo{a.id, a.email, a.displayName}; }

// The checks both sign-up and sign-in start with, in the order the game expects them.
Status CheckCredentialsShape(std::string_view email, std::string_view password,
                             std::size_t maxPasswordBytes) {
    // Emptiness is tested before the form, so an empty address is reported as missing and not as
    // malformed.
    if (email.empty()) return MakeError(ErrorCode::MissingEmail, "the e-mail address is empty");
    if (password.empty()) return MakeError(ErrorCode::MissingPassword, "the password is empty");
    if (!LooksLikeEmail(email)) return MakeError(ErrorCode::InvalidEmail, "the e-mail address is malformed");
    // The limit is in bytes and is tested before any hashing, so an overlong password costs no
    // hash.
    if (password.size() > maxPasswordBytes) {
        return MakeError(ErrorCode::InvalidArgument,
                         "the password is longer than " + std::to_string(maxPasswordBytes) + " bytes");
    }
    return Ok{};
}

// The prefixes keep the four kinds of count apart: the same client address has one count for
// signing in and another for signing up.
std::string PairBucket(const std::string& email, const std::string& address) {
    return "signin-pair:" + address + " " + email;
}
std::string AccountBucket(const std::string& email) { return "signin-account:" + email; }
std::string AddressBucket(const std::string& address) { return "signin-address:" + address; }
std::string SignUpBucket(const std::string& address) { return "signup-address:" + address; }

}  // namespace

// `signer_` takes its key from the member `settings_`, because the parameter has been moved from
// by then. Members are initialised in the order of their declaration, so `settings_` must stay
// declared before `signer_`.
AccountService::AccountService(Storage& storage, const Clock& clock, ServiceSettings settings,
                               PasswordHasher& hasher)
    : storage_(storage),
      clock_(clock),
      settings_(std::move(settings)),
      hasher_(hasher),
      signer_(settings_.tokenSigningKey) {}

Result<SignedIn> AccountService::SignUp(std::string_view email, std::string_view password,
                                        std::string_view displayName, const std::string& clientAddress,
                                        std::string_view requestKey) {
    if (auto shape = CheckCredentialsShape(email, password, settings_.maxPasswordBytes); !shape)
        return shape.error();
    // Only sign-up asks for a minimum length; sign-in simply checks whatever password it is given.
    if (password.size() < kMinPasswordLength) {
        return MakeError(ErrorCode::WeakPassword, "the password must be at least 8 characters long");
    }
    if (auto problem = NameProblem(displayName, settings_.maxDisplayNameCharacters); !problem.empty())
        return MakeError(ErrorCode::InvalidArgument, "the display name cannot be used: " + problem);
    // The attempt is reserved after the checks above, so a request they refuse does not count
    // against the address.
    const auto now = clock_.NowSeconds();
    auto lockedUntil =
        ReserveAttempt(storage_, {{SignUpBucket(clientAddress), settings_.limits.signUpsPerAddress}}, now);
    if (!lockedUntil) return lockedUntil.error();
    // Zero means the attempt may go on; otherwise it is the time the lock ends. With `now` at 1000
    // and a lock until 1060, the caller is told to wait 60 seconds.
    if (*lockedUntil > 0) return TooManyAttempts("too many attempts", *lockedUntil - now);

    // Accounts are stored and looked up under the normalised address, here and in SignIn; using
    // the raw one in either place would miss existing accounts.
    const auto normalised = NormaliseEmail(email);
    auto existing = storage_.FindAccountByEmail(normalised);
    if (!existing) return existing.error();
    if (existing.value()) {
        // A client that lost the answer to its first try may send the same request again, and gets
        // a session instead of the refusal below.
        if (auto repeat = RepeatOfSignUp(*existing.value(), password, requestKey)) return std::move(*repeat);
        return MakeError(ErrorCode::EmailAlreadyInUse, "an account with this e-mail address exists");
    }

    auto hash = hasher_.Hash(password, settings_.passwordCost);
    if (!hash) return hash.error();
    AccountRecord account{RandomHex(kUserIdBytes), normalised, std::string(displayName),
                          std::move(hash.value()), clock_.NowSeconds(), std::string(requestKey)};
    // The lookup above found no account, but a parallel request can insert one while this one is
    // hashing, so the insert can still report the address as taken.
    if (auto inserted = storage_.InsertAccount(account); !inserted) {
        // The first try may have been stored meanwhile, its answer still on the way.
        if (inserted.error().code == ErrorCode::EmailAlreadyInUse && !requestKey.empty()) {
            auto first = storage_.FindAccountByEmail(normalised);
            if (first && first.value()) {
                if (auto repeat = RepeatOfSignUp(*first.value(), password, requestKey)) return std::move(*repeat);
            }
        }
        return inserted.error();
    }
    return IssueSession(account);
}

// An empty optional means that this is not a repeat, and the caller gives its usual refusal.
// Otherwise the result inside is the final answer, be it a session or an error.
std::optional<Result<SignedIn>> AccountService::RepeatOfSignUp(const AccountRecord& existing,
                                                               std::string_view password,
                                                               std::string_view requestKey) {
    // An account made without a key cannot be matched by one. The window includes its last second:
    // with an account created at 1000 and 600 seconds allowed, a repeat passes at 1600 and not at
    // 1601.
    if (requestKey.empty() || existing.signUpKey.empty() || !SecretsEqual(existing.signUpKey, requestKey) ||
        existing.createdAt + settings_.requestKeySeconds < clock_.NowSeconds())
        return std::nullopt;
    // The key alone does not open the account: the password must match too, and a known key with
    // another password is refused as reused.
    auto matches = hasher_.Verify(existing.passwordHash, password);
    if (!matches) return Result<SignedIn>(matches.error());
    if (!matches.value()) return Result<SignedIn>(RequestKeyReusedRefused());
    // The repeat gets new tokens of its own, not a copy of the first answer.
    return IssueSession(existing);
}

Result<SignedIn> AccountService::SignIn(std::string_view email, std::string_view password,
                                        const std::string& clientAddress) {
    if (auto shape = CheckCredentialsShape(email, password, settings_.maxPasswordBytes); !shape)
        return shape.error();
    const auto normalised = NormaliseEmail(email);
    const auto& limits = settings_.limits;
    // Three counts are kept, for the account from this address, the account from anywhere and the
    // address with any account, so changing only one of the two does not escape the others.
    const auto pair = PairBucket(normalised, clientAddress);
    const auto perAccount = AccountBucket(normalised);
    const auto perAddress = AddressBucket(clientAddress);
    // Counted before the hash, so a burst of parallel guesses cannot check more than the limit.
    const auto now = clock_.NowSeconds();
    auto lockedUntil = ReserveAttempt(storage_,
                                      {{pair, limits.signInFailuresPerAccountAndAddress},
                                       {perAccount, limits.signInFailuresPerAccount},
                                       {perAddress, limits.signInFailuresPerAddress}},
                                      now);
    if (!lockedUntil) return lockedUntil.error();
    if (*lockedUntil > 0) return TooManyAttempts("too many attempts", *lockedUntil - now);

    auto account = storage_.FindAccountByEmail(normalised);
    if (!account) return account.error();
    // An unknown address costs the same hash as a wrong password, and unless the settings reveal
    // unknown accounts it gets the same answer, so neither tells which addresses have accounts.
    const auto matches =
        hasher_.Verify(account.value() ? account.value()->passwordHash : UnknownAccountHash(), password);
    if (!matches) return matches.error();
    // Tested after the hash, so even when unknown accounts are revealed the answer comes no
    // sooner.
    if (!account.value() && settings_.revealUnknownAccounts) {
        return MakeError(ErrorCode::UserNotFound, "no account has this e-mail address");
    }
    // The attempt reserved above is not given back here, which is how failures add up towards the
    // limits.
    if (!account.value() || !matches.value()) {
        return MakeError(ErrorCode::WrongPassword, "the e-mail address or the password is wrong");
    }
    // A success restarts the counts of this account, and gives back the address's one attempt.
    return IssueSession(*account.value(), {Restarted(pair), Restarted(perAccount), GivenBack(perAddress)});
}

Result<SignedIn> AccountService::Refresh(std::string_view refreshToken) {
    const auto now = clock_.NowSeconds();
    // The successor's hash goes along with the old token's, so the storage can swap one for the
    // other in a single call without seeing either token.
    const TokenRotation rotation{SecretHash(refreshToken),
                                 SecretHash(SuccessorToken(refreshToken)),
                                 now,
                                 settings_.refreshGraceSeconds,
                                 settings_.refreshTokenSeconds,
                                 settings_.maxRefreshTokensPerUser};
    auto record = storage_.RotateRefreshToken(rotation);
    if (!record) return record.error();
    if (!record.value()) {
        return MakeError(ErrorCode::InvalidToken, "the refresh token is unknown, used, revoked or expired");
    }
    auto account = storage_.FindAccountById(record.value()->userId);
    if (!account) return account.error();
    if (!account.value())
        return MakeError(ErrorCode::InvalidToken, "the refresh token's account no longer exists");
    // The successor is derived from the token and its first use, so a retry within the grace gets
    // exactly the pair whose answer was lost, and the storage kept it with the first use.
    const auto usedAt = record.value()->usedAt == 0 ? now : record.value()->usedAt;
    // A `usedAt` of 0 marks the first use. If that came at 1000 and a retry comes at 1010, both
    // count the id token's expiry from 1000; counting from 1010 would make the two answers differ.
    return SuccessorOf(*account.value(), refreshToken, usedAt);
}

Status AccountService::SignOut(std::string_view refreshToken) {
    return storage_.RevokeRefreshToken(SecretHash(refreshToken));
}

// Checks the token against the signing key and the clock without looking up the account; methods
// that need the account find out through AccountOf whether it still exists.
Result<Principal> AccountService::Authenticate(std::string_view idToken) const {
    auto claims = signer_.Verify(idToken, clock_.NowSeconds());
    if (!claims) return claims.error();
    return Principal::User(claims->userId);
}

// With no operator key set nobody is the operator; without the first test an empty key would equal
// the empty setting.
bool AccountService::IsOperatorKey(std::string_view key) const {
    return !settings_.operatorKey.empty() && SecretsEqual(key, settings_.operatorKey);
}

Result<UserInfo> AccountService::CurrentUser(const Principal& who) {
    auto account = AccountOf(who);
    if (!account) return account.error();
    return InfoOf(account.value());
}

Result<UserInfo> AccountService::UpdateDisplayName(const Principal& who, std::string_view displayName) {
    if (auto problem = NameProblem(displayName, settings_.maxDisplayNameCharacters); !problem.empty())
        return MakeError(ErrorCode::InvalidArgument, "the display name cannot be used: " + problem);
    auto account = AccountOf(who);
    if (!account) return account.error();
    if (auto updated = storage_.UpdateDisplayName(account->id, std::string(displayName)); !updated) {
        return updated.error();
    }
    // The record was read before the update, so the new name is set here for the answer to show
    // it.
    account->displayName = std::string(displayName);
    return InfoOf(account.value());
}

// Gives SignIn something to verify against when no account was found. It is hashed at the same
// cost as real passwords, so that the check takes as long.
const std::string& AccountService::UnknownAccountHash() {
    // Made once, on first need; threads that arrive meanwhile wait for it and then share it.
    std::call_once(unknownAccountHashOnce_, [this] {
        auto hash = hasher_.Hash(RandomHex(16), settings_.passwordCost);
        if (hash) unknownAccountHash_ = std::move(hash.value());
    });
    return unknownAccountHash_;
}

// Takes neither the clock nor random bytes: the same account, token and `issuedAt` give the same
// session again, which Refresh relies on for retries.
SignedIn AccountService::SuccessorOf(const AccountRecord& account, std::string_view refreshToken,
                                     std::int64_t issuedAt) const {
    SignedIn out;
    out.user = InfoOf(account);
    out.idTokenExpiresAt = issuedAt + settings_.idTokenSeconds;
    out.idToken =
        signer_.Issue(account.id, out.idTokenExpiresAt,
                      KeyedHash(settings_.tokenSigningKey, "ludo id token nonce", refreshToken, 16));
    out.refreshToken = SuccessorToken(refreshToken);
    return out;
}

// Refresh stores the hash of this token and SuccessorOf hands out the token itself, so both must
// derive it here. Its label differs from that of the id token's nonce, which keeps the two values
// unrelated although key and input are the same.
std::string AccountService::SuccessorToken(std::string_view refreshToken) const {
    return KeyedHash(settings_.tokenSigningKey, "ludo refresh successor", refreshToken, kRefreshTokenBytes);
}

// The counter changes travel in the same record as the session, so the storage gets both in one
// call.
Status AccountService::StoreSession(const SignedIn& session, std::int64_t now,
                                    std::vector<CounterChange> counters) {
    NewSession record;
    record.token = {SecretHash(session.refreshToken), session.user.id, now + settings_.refreshTokenSeconds,
                    0};
    record.now = now;
    record.graceSeconds = settings_.refreshGraceSeconds;
    record.maxTokens = settings_.maxRefreshTokensPerUser;
    record.counters = std::move(counters);
    return storage_.StoreSession(record);
}

Result<SignedIn> AccountService::IssueSession(const AccountRecord& account,
                                              std::vector<CounterChange> counters) {
    const auto now = clock_.NowSeconds();
    SignedIn out;
    out.user = InfoOf(account);
    out.idTokenExpiresAt = now + settings_.idTokenSeconds;
    out.idToken = signer_.Issue(account.id, out.idTokenExpiresAt);
    out.refreshToken = RandomHex(kRefreshTokenBytes);
    // The tokens are returned only once the session is stored, since Refresh could not find a
    // token that the storage does not know.
    if (auto stored = StoreSession(out, now, std::move(counters)); !stored)
        return stored.error();
    return out;
}

Result<AccountRecord> AccountService::AccountOf(const Principal& who) {
    // Tested first because the operator has no user id to look up.
    if (who.isOperator()) return MakeError(ErrorCode::PermissionDenied, "the operator has no account");
    auto account = storage_.FindAccountById(who.userId);
    if (!account) return account.error();
    // An id token can outlive its account, so a missing account is answered as an invalid token.
    if (!account.value()) return MakeError(ErrorCode::InvalidToken, "the token's account no longer exists");
    return *account.value();
}

}  // namespace ludo::service
