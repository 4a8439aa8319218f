#include "password_hasher.h"

namespace ludo::service {
namespace {

class InProcessHasher final : public PasswordHasher {
public:
    Result<std::string> hash(std::string_view password, const PasswordCost& cost) override {
        return hashPassword(password, cost);
    }
    bool verify(const std::string& encodedHash, std::string_view password) override {
        return verifyPassword(encodedHash, password);
    }
};

}  // namespace

PasswordHasher& inProcessHasher() {
    static InProcessHasher hasher;
    return hasher;
}

}  // namespace ludo::service
