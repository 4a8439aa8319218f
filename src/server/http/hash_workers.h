#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/core/password_hasher.h"

namespace ludo::server {

// Argon2id in worker processes, each hashing in one buffer it keeps (Argon2idWorkspace). Mapping
// fresh memory per hash, as libsodium does, costs more in page faults than the hash itself, and in
// one process every thread queues on the address space's lock. At most `workers` processes (one
// per CPU) each hold one buffer, so memory stays at one buffer per CPU however many threads ask.
// A hash running past `deadline` is given up: its worker is killed, the asker answered an error,
// and the next asker starts a fresh worker.
class WorkerProcessHasher final : public service::PasswordHasher {
public:
    // `executable` is run with --hash-worker; it must answer with RunHashWorker().
    WorkerProcessHasher(std::string executable, std::size_t workers, std::chrono::milliseconds deadline);
    ~WorkerProcessHasher() override;

    service::Result<std::string> Hash(std::string_view password, const service::PasswordCost& cost) override;
    service::Result<bool> Verify(const std::string& encodedHash, std::string_view password) override;

    // The process ids of the workers waiting for work, for an operator's or a test's look.
    std::vector<int> IdleWorkerIds();

private:
    struct Answer {
        bool ok = false;
        std::string text;
    };
    enum class Outcome { Answered, Late, NoWorker };
    class Worker;
    // Sends one request to a free worker (waiting for one; started on first use, restarted once if it died).
    Outcome Ask(const std::string& request, Answer& answer);
    service::Error LateError() const;
    std::unique_ptr<Worker> CheckOut();
    void GiveBack(std::unique_ptr<Worker> worker);

    std::string executable_;
    std::size_t maxWorkers_;
    std::chrono::milliseconds deadline_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Worker>> idle_;
    std::size_t started_ = 0;  // workers alive, idle or busy
};

// The worker's side: answers requests on `in` with answers on `out` until `in` ends.
int RunHashWorker(int in, int out);

}  // namespace ludo::server
