/*
 * Hashes and checks passwords on the calling thread by forwarding to the crypto functions, through
 * one stateless object shared by the process.
 */
#include "password_hasher.h"

namespace ludo::service {
namespace {

class InProcessPasswordHasher final : public PasswordHasher {
public:
    Result<std::string> Hash(std::string_view password, const PasswordCost& cost) override {
        return HashPassword(password, cost);
    }
    Result<bool> Verify(const std::string& encodedHash, std::string_view password) override {
        return VerifyPassword(encodedHash, password);
    }
};

}  // namespace

PasswordHasher& InProcessHasher() {
    // Built on first use; C++ makes that initialisation thread-safe.
    static InProcessPasswordHasher hasher;
    return hasher;
}

}  // namespace ludo::service
