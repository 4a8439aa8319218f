#include "account_service.hpp"

#include <nlohmann/json.hpp>

#include "crypto.hpp"
#include "email_rules.hpp"
#include "utf8.hpp"

namespace ludo::service {
namespace {

constexpr std::size_t kMinPasswordLength = 8;
constexpr std::size_t kUserIdBytes = 16;
constexpr std::size_t kRefreshTokenBytes = 32;

UserInfo infoOf(const AccountRecord& a) { return UserInfo{a.id, a.email, a.displayName}; }

// The checks both sign-up and sign-in start with, in the order the game expects them.
Status checkCredentialsShape(std::string_view email, std::string_view password, std::size_t maxPasswordBytes) {
  if (email.empty()) return makeError(ErrorCode::MissingEmail, "the e-mail address is empty");
  if (password.empty()) return makeError(ErrorCode::MissingPassword, "the password is empty");
  if (!looksLikeEmail(email)) return makeError(ErrorCode::InvalidEmail, "the e-mail address is malformed");
  if (password.size() > maxPasswordBytes) {
    return makeError(ErrorCode::InvalidArgument, "the password is longer than " + std::to_string(maxPasswordBytes) + " bytes");
  }
  return Ok{};
}

std::string accountBucket(const std::string& email) { return "signin-account:" + email; }
std::string addressBucket(const std::string& address) { return "signin-address:" + address; }
std::string signUpBucket(const std::string& address) { return "signup-address:" + address; }

}  // namespace

AccountService::AccountService(Storage& storage, const Clock& clock, ServiceSettings settings)
    : storage_(storage),
      clock_(clock),
      settings_(std::move(settings)),
      signer_(settings_.tokenSigningKey),
      limiter_(storage, clock) {}

Result<SignedIn> AccountService::signUp(std::string_view email, std::string_view password,
                                        std::string_view displayName, const std::string& clientAddress) {
  if (auto shape = checkCredentialsShape(email, password, settings_.maxPasswordBytes); !shape) return shape.error();
  if (password.size() < kMinPasswordLength) {
    return makeError(ErrorCode::WeakPassword, "the password must be at least 8 characters long");
  }
  if (displayName.size() > settings_.maxDisplayNameBytes || !isValidUtf8(displayName)) {
    return makeError(ErrorCode::InvalidArgument, "the display name must be UTF-8 of at most " +
                                                     std::to_string(settings_.maxDisplayNameBytes) + " bytes");
  }
  const auto bucket = signUpBucket(clientAddress);
  if (auto open = limiter_.checkOpen(bucket); !open) return open.error();
  if (auto counted = limiter_.count(bucket, settings_.limits.signUpsPerAddress); !counted) return counted.error();

  const auto normalised = normaliseEmail(email);
  auto existing = storage_.findAccountByEmail(normalised);
  if (!existing) return existing.error();
  if (existing.value()) return makeError(ErrorCode::EmailAlreadyInUse, "an account with this e-mail address exists");

  auto hash = hashPassword(password, settings_.passwordCost);
  if (!hash) return hash.error();
  AccountRecord account{randomHex(kUserIdBytes), normalised, std::string(displayName), std::move(hash.value()),
                        clock_.nowSeconds()};
  if (auto inserted = storage_.insertAccount(account); !inserted) return inserted.error();
  return issueSession(account);
}

Result<SignedIn> AccountService::signIn(std::string_view email, std::string_view password,
                                        const std::string& clientAddress) {
  if (auto shape = checkCredentialsShape(email, password, settings_.maxPasswordBytes); !shape) return shape.error();
  const auto normalised = normaliseEmail(email);
  const auto perAccount = accountBucket(normalised);
  const auto perAddress = addressBucket(clientAddress);
  if (auto open = limiter_.checkOpen(perAccount); !open) return open.error();
  if (auto open = limiter_.checkOpen(perAddress); !open) return open.error();

  auto account = storage_.findAccountByEmail(normalised);
  if (!account) return account.error();
  if (!account.value()) {
    if (auto counted = limiter_.count(perAddress, settings_.limits.signInFailuresPerAddress); !counted) {
      return counted.error();
    }
    return makeError(ErrorCode::UserNotFound, "no account has this e-mail address");
  }
  if (!verifyPassword(account.value()->passwordHash, password)) {
    for (const auto& [bucket, rule] : {std::pair{perAccount, settings_.limits.signInFailuresPerAccount},
                                       std::pair{perAddress, settings_.limits.signInFailuresPerAddress}}) {
      if (auto counted = limiter_.count(bucket, rule); !counted) return counted.error();
    }
    return makeError(ErrorCode::WrongPassword, "the password does not match the account");
  }
  if (auto cleared = limiter_.clear(perAccount); !cleared) return cleared.error();
  return issueSession(*account.value());
}

Result<SignedIn> AccountService::refresh(std::string_view refreshToken) {
  auto record = storage_.takeRefreshToken(secretHash(refreshToken));
  if (!record) return record.error();
  if (!record.value() || record.value()->expiresAt <= clock_.nowSeconds()) {
    return makeError(ErrorCode::InvalidToken, "the refresh token is unknown, used, revoked or expired");
  }
  auto account = storage_.findAccountById(record.value()->userId);
  if (!account) return account.error();
  if (!account.value()) return makeError(ErrorCode::InvalidToken, "the refresh token's account no longer exists");
  return issueSession(*account.value());
}

Status AccountService::signOut(std::string_view refreshToken) {
  auto record = storage_.takeRefreshToken(secretHash(refreshToken));
  if (!record) return record.error();
  return Ok{};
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
                                                     std::to_string(settings_.maxDisplayNameBytes) + " bytes");
  }
  auto account = accountOf(who);
  if (!account) return account.error();
  if (auto updated = storage_.updateDisplayName(account->id, std::string(displayName)); !updated) {
    return updated.error();
  }
  account->displayName = std::string(displayName);
  return infoOf(account.value());
}

Result<SignedIn> AccountService::issueSession(const AccountRecord& account) {
  const auto now = clock_.nowSeconds();
  if (auto purged = storage_.purgeRefreshTokens(account.id, now); !purged) return purged.error();
  SignedIn out;
  out.user = infoOf(account);
  out.idTokenExpiresAt = now + settings_.idTokenSeconds;
  out.idToken = signer_.issue(account.id, out.idTokenExpiresAt);
  out.refreshToken = randomHex(kRefreshTokenBytes);
  if (auto stored = storage_.insertRefreshToken({secretHash(out.refreshToken), account.id,
                                                 now + settings_.refreshTokenSeconds});
      !stored) {
    return stored.error();
  }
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
