#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "clock.h"
#include "error.h"
#include "id_token.h"
#include "password_hasher.h"
#include "principal.h"
#include "rate_limits.h"
#include "service_settings.h"
#include "storage.h"

namespace ludo::service {

struct UserInfo {
    std::string id;
    std::string email;
    std::string displayName;
};

struct SignedIn {
    UserInfo user;
    std::string idToken;
    std::string refreshToken;
    std::int64_t idTokenExpiresAt = 0;
};

class AccountService {
public:
    // Throws std::invalid_argument when the signing key is missing or too short.
    AccountService(Storage& storage, const Clock& clock, ServiceSettings settings,
                   PasswordHasher& hasher = InProcessHasher());

    // `requestKey` (the client's Idempotency-Key, may be empty) makes a sign-up sent again within
    // the settings' window, with the same address and password, sign in to the account its first
    // try made rather than find the address taken.
    Result<SignedIn> SignUp(std::string_view email, std::string_view password, std::string_view displayName,
                            const std::string& clientAddress, std::string_view requestKey = {});
    Result<SignedIn> SignIn(std::string_view email, std::string_view password,
                            const std::string& clientAddress);
    // Exchanges a refresh token for a new pair; the old refresh token stops working, except that
    // within the grace it answers the same new pair again.
    Result<SignedIn> Refresh(std::string_view refreshToken);
    Status SignOut(std::string_view refreshToken);

    Result<Principal> Authenticate(std::string_view idToken) const;
    bool IsOperatorKey(std::string_view key) const;

    Result<UserInfo> CurrentUser(const Principal& who);
    Result<UserInfo> UpdateDisplayName(const Principal& who, std::string_view displayName);

    const ServiceSettings& settings() const { return settings_; }

private:
    Result<SignedIn> IssueSession(const AccountRecord& account, std::vector<CounterChange> counters = {});
    SignedIn SuccessorOf(const AccountRecord& account, std::string_view refreshToken,
                         std::int64_t issuedAt) const;
    std::string SuccessorToken(std::string_view refreshToken) const;
    Status StoreSession(const SignedIn& session, std::int64_t now, std::vector<CounterChange> counters);
    // The session of the account an earlier try of this sign-up made, if `existing` is that one.
    std::optional<Result<SignedIn>> RepeatOfSignUp(const AccountRecord& existing, std::string_view password,
                                                   std::string_view requestKey);
    // A hash no password matches, checked for unknown addresses so they cost what a wrong password costs.
    const std::string& UnknownAccountHash();
    Result<AccountRecord> AccountOf(const Principal& who);

    Storage& storage_;
    const Clock& clock_;
    ServiceSettings settings_;
    PasswordHasher& hasher_;
    IdTokenSigner signer_;
    std::once_flag unknownAccountHashOnce_;
    std::string unknownAccountHash_;
};

}  // namespace ludo::service
