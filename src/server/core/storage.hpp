#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "tree_path.hpp"
#include "tree_rows.hpp"

namespace ludo::service {

struct AccountRecord {
  std::string id;
  std::string email;  // normalised (lower case)
  std::string displayName;
  std::string passwordHash;  // libsodium's encoded Argon2id string
  std::int64_t createdAt = 0;
};

struct RefreshRecord {
  std::string tokenHash;  // the token itself is never stored
  std::string userId;
  std::int64_t expiresAt = 0;
};

struct AttemptWindow {
  std::int64_t count = 0;
  std::int64_t lockedUntil = 0;
};

// Everything the service keeps lives behind this interface, so several servers can share one
// database. Implementations are safe to call from any number of threads; each thread works
// on a connection of its own.
class Storage {
 public:
  virtual ~Storage() = default;

  virtual Status ping() = 0;

  // Fails with EmailAlreadyInUse when the e-mail address is taken.
  virtual Status insertAccount(const AccountRecord& account) = 0;
  virtual Result<std::optional<AccountRecord>> findAccountByEmail(const std::string& email) = 0;
  virtual Result<std::optional<AccountRecord>> findAccountById(const std::string& id) = 0;
  virtual Status updateDisplayName(const std::string& id, const std::string& displayName) = 0;

  virtual Status insertRefreshToken(const RefreshRecord& record) = 0;
  // Marks the token used and returns it, atomically, so a token is honoured once at most.
  virtual Result<std::optional<RefreshRecord>> takeRefreshToken(const std::string& tokenHash) = 0;
  // Drops the user's refresh tokens that are used or expired at `now`, so they do not pile up.
  virtual Status purgeRefreshTokens(const std::string& userId, std::int64_t now) = 0;

  // Counts one event in the bucket's window, starting a new window when the old one is over.
  virtual Result<AttemptWindow> countAttempt(const std::string& bucket, std::int64_t now,
                                             std::int64_t windowSeconds) = 0;
  virtual Result<AttemptWindow> readAttempts(const std::string& bucket) = 0;
  // Locks the bucket and restarts its count.
  virtual Status lockBucket(const std::string& bucket, std::int64_t until, std::int64_t now) = 0;
  virtual Status clearBucket(const std::string& bucket) = 0;

  // Replaces the subtree at `path` by `rows` in one transaction. Ancestors that are not objects
  // stop being what they were, since the path now runs through them.
  virtual Status replaceSubtree(const TreePath& path, const std::vector<NodeRow>& rows) = 0;
  virtual Result<std::vector<NodeRow>> readSubtree(const TreePath& path) = 0;
};

}  // namespace ludo::service
