#pragma once

#include <memory>

#include "account_service.hpp"
#include "clock.hpp"
#include "password_hasher.hpp"
#include "service_settings.hpp"
#include "storage.hpp"
#include "tree_service.hpp"

namespace ludo::service {

// The whole service core over one storage: what the HTTP server and the in-app embedded mode share.
class Service {
 public:
  Service(std::unique_ptr<Storage> storage, const Clock& clock, ServiceSettings settings,
          PasswordHasher& hasher = inProcessHasher())
      : storage_(std::move(storage)),
        accounts_(*storage_, clock, settings, hasher),
        tree_(*storage_, clock, settings.maxValueBytes, settings.quotaBytes) {}

  AccountService& accounts() { return accounts_; }
  TreeService& tree() { return tree_; }
  Storage& storage() { return *storage_; }

 private:
  std::unique_ptr<Storage> storage_;
  AccountService accounts_;
  TreeService tree_;
};

}  // namespace ludo::service
