#pragma once

#include <string>
#include <string_view>

#include "crypto.h"
#include "error.h"

namespace ludo::service {

// Where passwords are hashed and checked. The encoded form is libsodium's Argon2id string,
// whichever hasher made it. A hasher that cannot answer in time says so with an error, so a
// check that was never made is not taken for a wrong password.
class PasswordHasher {
public:
    virtual ~PasswordHasher() = default;
    virtual Result<std::string> Hash(std::string_view password, const PasswordCost& cost) = 0;
    // Whether `password` is the one `encodedHash` was made from.
    virtual Result<bool> Verify(const std::string& encodedHash, std::string_view password) = 0;
};

// Hashes on the calling thread.
PasswordHasher& InProcessHasher();

}  // namespace ludo::service
