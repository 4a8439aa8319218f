#pragma once

#include <string>

#include "password_hasher.hpp"

namespace ludo::server {

// Argon2id in worker processes, one per hashing thread. libsodium maps and unmaps each hash's
// 19 MiB; in one process every thread then queues on the address space's lock (one process tops
// out near 120 hashes a second whatever its thread count), while separate processes each have
// their own. A worker holds one hash's memory at a time, so memory stays at one buffer per thread.
class WorkerProcessHasher final : public service::PasswordHasher {
 public:
  // `executable` is run with --hash-worker; it must answer with runHashWorker().
  explicit WorkerProcessHasher(std::string executable) : executable_(std::move(executable)) {}

  service::Result<std::string> hash(std::string_view password, const service::PasswordCost& cost) override;
  bool verify(const std::string& encodedHash, std::string_view password) override;

 private:
  struct Answer {
    bool ok = false;
    std::string text;
  };
  // Sends one request to the calling thread's worker (started on first use, restarted once if it died).
  bool ask(const std::string& request, Answer& answer);

  std::string executable_;
};

// The worker's side: answers requests on `in` with answers on `out` until `in` ends.
int runHashWorker(int in, int out);

}  // namespace ludo::server
