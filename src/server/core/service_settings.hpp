#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "crypto.hpp"
#include "rate_limiter.hpp"

namespace ludo::service {

struct ServiceSettings {
  std::string tokenSigningKey;  // required; never logged
  std::string operatorKey;      // empty: no operator access by key
  std::int64_t idTokenSeconds = 60 * 60;
  std::int64_t refreshTokenSeconds = 30 * 24 * 60 * 60;
  std::size_t maxValueBytes = 256 * 1024;
  std::size_t quotaBytes = 1024 * 1024;  // stored under "Users/<id>" per user, keys and values counted
  std::size_t maxDisplayNameBytes = 256;
  std::size_t maxPasswordBytes = 4096;
  PasswordCost passwordCost;
  RateLimits limits;
};

}  // namespace ludo::service
