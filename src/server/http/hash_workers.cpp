/*
 * Runs password hashing in child processes spoken to over pipes. Hash and Verify pack a request,
 * and Ask sends it through a worker taken with CheckOut and returned with GiveBack; if two
 * attempts get no answer, the hash is computed in this process. A request is an op byte, two
 * 64-bit costs, then password and encoded hash, and the reply is a status byte and a text.
 * RunHashWorker is the other end, so a change to the layout has to be made on both sides.
 */
#include "hash_workers.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <algorithm>

#include <sodium.h>

#include "argon2id.h"

extern char** environ;

namespace ludo::server {
namespace {

// The one-byte underlying type matters: Put writes sizeof the value, and the worker reads exactly
// one byte for the op.
enum Op : std::uint8_t { kHash = 1, kVerify = 2 };

// A pipe may take only part of the bytes at once, so this goes on from where the last write
// stopped.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// False covers end of input as well as an error, so a peer that has exited shows up here as a
// failed read.
bool ReadAll(int fd, void* into, std::size_t size) {
    auto* p = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < size) {
        const auto n = ::read(fd, p + done, size - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the value's raw bytes in this machine's byte order, which suits two processes on one
// host. The type sets the width on the wire, so callers cast to fixed-width integers.
template <class T>
void Put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
void PutText(std::string& out, std::string_view text) {
    Put(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}
// The length is checked against 1 MiB before the resize, so a garbled prefix cannot cause a huge
// allocation.
bool GetText(int fd, std::string& text) {
    std::uint32_t size = 0;
    if (!ReadAll(fd, &size, sizeof size) || size > (1u << 20)) return false;
    text.resize(size);
    return ReadAll(fd, text.data(), size);
}

}  // namespace

// One worker process, spoken to over two pipes.
class WorkerProcessHasher::Worker {
public:
    // Does not report failure itself: when a pipe or the spawn fails, pid_ stays or becomes -1 and
    // the first Ask returns false.
    explicit Worker(const std::string& executable) {
        int toChild[2], fromChild[2];
        // Close-on-exec keeps these ends out of other children started meanwhile. A sibling
        // holding the write end would keep this worker from seeing end of input, and Stop would
        // wait on it forever.
        if (pipe2(toChild, O_CLOEXEC) != 0) return;
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicates on stdin and stdout do not inherit the close-on-exec flag, so they
        // survive into the worker.
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        // Nothing else of ours goes along: a connection's socket held open by a worker would not close.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        std::string self = executable, flag = "--hash-worker";
        char* argv[] = {self.data(), flag.data(), nullptr};
        const bool started = posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        // The child's ends must be closed here: while this process held the write end of
        // fromChild, a dead worker would leave ReadAll blocked instead of at end of input.
        close(toChild[0]);
        close(fromChild[1]);
        to_ = toChild[1];
        from_ = fromChild[0];
        if (!started) {
            // After a failed spawn the pid is unspecified, so it is reset before Stop could wait
            // on it.
            pid_ = -1;
            Stop();
        }
    }
    ~Worker() { Stop(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    bool Ask(const std::string& request, bool& ok, std::string& text) {
        if (pid_ <= 0 || !WriteAll(to_, request)) return false;
        std::uint8_t status = 0;
        // The flag is set only once the whole reply has arrived. Status 0 means success; a nonzero
        // status still counts as an answer.
        return ReadAll(from_, &status, 1) && GetText(from_, text) && ((ok = status == 0), true);
    }

private:
    // Input is closed before the wait, as that is what makes the worker exit; waiting first would
    // hang. Fields are reset so that a second call, from the destructor after a failed start, does
    // nothing.
    void Stop() {
        if (to_ >= 0) close(to_);
        if (from_ >= 0) close(from_);
        to_ = from_ = -1;
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);  // it ends on end of input
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
};

// At least one worker, since with a limit of 0 CheckOut would wait forever.
WorkerProcessHasher::WorkerProcessHasher(std::string executable, std::size_t workers)
    : executable_(std::move(executable)), maxWorkers_(std::max<std::size_t>(1, workers)) {}

// Defined here, where Worker is complete, because destroying idle_ needs its destructor.
WorkerProcessHasher::~WorkerProcessHasher() = default;

// Prefers an idle worker and otherwise claims a slot for a new one; with the limit reached and
// none idle, it waits for GiveBack.
std::unique_ptr<WorkerProcessHasher::Worker> WorkerProcessHasher::CheckOut() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || started_ < maxWorkers_; });
    if (!idle_.empty()) {
        auto worker = std::move(idle_.back());
        idle_.pop_back();
        return worker;
    }
    ++started_;
    // The slot is already counted, so the process can be started without holding up other threads
    // and without passing the limit.
    lock.unlock();
    return std::make_unique<Worker>(executable_);
}

// Takes null for a worker that broke. Either way there is now room for one more caller, so one
// waiter is woken.
void WorkerProcessHasher::GiveBack(std::unique_ptr<Worker> worker) {
    {
        std::lock_guard lock(mutex_);
        if (worker) {
            idle_.push_back(std::move(worker));
        } else {
            --started_;  // it died; the next asker starts a fresh one
        }
    }
    freed_.notify_one();
}

bool WorkerProcessHasher::Ask(const std::string& request, Answer& answer) {
    // An idle worker may have died since its last use, which shows only when it is asked; the
    // second attempt takes another one or starts afresh.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto worker = CheckOut();
        const bool answered = worker->Ask(request, answer.ok, answer.text);
        // Destroyed before GiveBack takes the lock, so waiting for the process to end does not
        // block other callers.
        if (!answered) worker.reset();
        GiveBack(std::move(worker));
        if (answered) return true;
    }
    return false;
}

service::Result<std::string> WorkerProcessHasher::Hash(std::string_view password,
                                                       const service::PasswordCost& cost) {
    std::string request;
    Put(request, kHash);
    Put(request, static_cast<std::uint64_t>(cost.opsLimit));
    Put(request, static_cast<std::uint64_t>(cost.memLimitBytes));
    PutText(request, password);
    // Hashing has no encoded hash to send, but the worker reads both texts for either op, so the
    // empty one keeps the layout.
    PutText(request, "");
    Answer answer;
    if (!Ask(request, answer)) return service::InProcessHasher().Hash(password, cost);
    sodium_memzero(request.data(), request.size());
    // The worker did answer, so its refusal is reported and not retried in this process.
    if (!answer.ok)
        return service::MakeError(service::ErrorCode::StorageFailure, "password hashing ran out of memory");
    return answer.text;
}

bool WorkerProcessHasher::Verify(const std::string& encodedHash, std::string_view password) {
    std::string request;
    Put(request, kVerify);
    // An Argon2 encoded hash carries its own cost settings, so these two only fill their places;
    // the worker does not use them when verifying.
    Put(request, std::uint64_t{0});
    Put(request, std::uint64_t{0});
    PutText(request, password);
    PutText(request, encodedHash);
    Answer answer;
    if (!Ask(request, answer)) return service::InProcessHasher().Verify(encodedHash, password);
    sodium_memzero(request.data(), request.size());
    return answer.ok;
}

// Handles one request at a time, strictly in turn, so replies need no request number. A short read
// on any part of a request, the normal end of input included, ends the loop with 0.
int RunHashWorker(int in, int out) {
    signal(SIGINT, SIG_IGN);  // the server stops its workers by closing their input
    service::Argon2idWorkspace hasher;  // this process's one hash buffer, kept from hash to hash
    for (;;) {
        std::uint8_t op = 0;
        std::uint64_t ops = 0, mem = 0;
        std::string password, encoded;
        if (!ReadAll(in, &op, 1) || !ReadAll(in, &ops, sizeof ops) || !ReadAll(in, &mem, sizeof mem) ||
            !GetText(in, password) || !GetText(in, encoded)) {
            return 0;
        }
        std::string answer;
        if (op == kHash) {
            auto hashed = hasher.Hash(password, {ops, static_cast<std::size_t>(mem)});
            // Status 1 goes out with an empty text, because the asking side reads a text after
            // either status.
            Put(answer, static_cast<std::uint8_t>(hashed ? 0 : 1));
            PutText(answer, hashed ? hashed.value() : std::string());
        } else {
            Put(answer, static_cast<std::uint8_t>(hasher.Verify(encoded, password) ? 0 : 1));
            PutText(answer, "");
        }
        sodium_memzero(password.data(), password.size());
        if (!WriteAll(out, answer)) return 0;
    }
}

}  // namespace ludo::server
