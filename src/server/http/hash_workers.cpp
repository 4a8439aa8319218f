#include "hash_workers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <algorithm>

#include <sodium.h>

#include "server/core/argon2id.h"

extern char** environ;

namespace ludo::server {
namespace {

using Clock = std::chrono::steady_clock;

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

// Reads `size` bytes unless `deadline` passes first (then `late` is set).
bool ReadBefore(int fd, void* into, std::size_t size, Clock::time_point deadline, bool& late) {
    auto* p = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < size) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{fd, POLLIN, 0};
        const int n = left > 0 ? ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 60'000))) : 0;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            if (Clock::now() < deadline) continue;
            late = true;
            return false;
        }
        const auto got = ::read(fd, p + done, size - done);
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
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

// A request holding a password, sized once so that no copy of it is left behind in memory freed by
// a growing buffer, and wiped however its asker leaves.
class Request {
public:
    Request(Op op, std::uint64_t ops, std::uint64_t mem, std::string_view password, std::string_view encoded) {
        bytes_.reserve(sizeof op + sizeof ops + sizeof mem + 2 * sizeof(std::uint32_t) + password.size() +
                       encoded.size());
        Put(bytes_, op);
        Put(bytes_, ops);
        Put(bytes_, mem);
        PutText(bytes_, password);
        PutText(bytes_, encoded);
    }
    ~Request() { sodium_memzero(bytes_.data(), bytes_.size()); }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Wipes a string when it goes, on every path.
struct WipedOnExit {
    std::string& text;
    ~WipedOnExit() { sodium_memzero(text.data(), text.size()); }
};

// A worker starts with every signal deliverable and every disposition at its default, whatever
// the thread that started it had blocked or ignored (the server blocks its stop signals in every
// thread but one, and ignores SIGPIPE).
struct CleanSignals {
    CleanSignals() {
        posix_spawnattr_init(&attr);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~CleanSignals() { posix_spawnattr_destroy(&attr); }
    posix_spawnattr_t attr;
};

}  // namespace

// One worker process, spoken to over two pipes.
class WorkerProcessHasher::Worker {
public:
    explicit Worker(const std::string& executable) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0) return;
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        // Nothing else of ours goes along: a connection's socket held open by a worker would not close.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        std::string self = executable, flag = "--hash-worker";
        char* argv[] = {self.data(), flag.data(), nullptr};
        CleanSignals signals;
        const bool started = posix_spawn(&pid_, executable.c_str(), &actions, &signals.attr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        to_ = toChild[1];
        from_ = fromChild[0];
        if (!started) {
            pid_ = -1;
            Stop();
        }
    }
    ~Worker() { Stop(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Answered, or not (the worker died, or ran past the deadline and was killed: `late`).
    bool Ask(const std::string& request, Clock::time_point deadline, bool& ok, std::string& text, bool& late) {
        if (pid_ <= 0 || !WriteAll(to_, request)) return false;
        std::uint8_t status = 0;
        std::uint32_t size = 0;
        const bool answered = ReadBefore(from_, &status, 1, deadline, late) &&
                              ReadBefore(from_, &size, sizeof size, deadline, late) && size <= (1u << 20) &&
                              (text.resize(size), ReadBefore(from_, text.data(), size, deadline, late));
        // Stuck in a hash, the worker would not notice its input closing: it goes now.
        if (late) kill(pid_, SIGKILL);
        ok = status == 0;
        return answered;
    }
    pid_t pid() const { return pid_; }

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

WorkerProcessHasher::WorkerProcessHasher(std::string executable, std::size_t workers,
                                         std::chrono::milliseconds deadline)
    : executable_(std::move(executable)), maxWorkers_(std::max<std::size_t>(1, workers)), deadline_(deadline) {}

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

WorkerProcessHasher::Outcome WorkerProcessHasher::Ask(const std::string& request, Answer& answer) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto worker = CheckOut();
        bool late = false;
        const bool answered = worker->Ask(request, Clock::now() + deadline_, answer.ok, answer.text, late);
        if (!answered) worker.reset();  // killed if late; the next asker starts a fresh one
        GiveBack(std::move(worker));
        if (answered) return Outcome::Answered;
        if (late) return Outcome::Late;  // asked again, it would take as long
    }
    return Outcome::NoWorker;
}

service::Error WorkerProcessHasher::LateError() const {
    return service::MakeError(service::ErrorCode::Unavailable,
                              "password hashing took too long; try again shortly");
}

service::Result<std::string> WorkerProcessHasher::Hash(std::string_view password,
                                                       const service::PasswordCost& cost) {
    const Request request(kHash, cost.opsLimit, cost.memLimitBytes, password, "");
    Answer answer;
    switch (Ask(request.bytes(), answer)) {
        case Outcome::Answered:
            break;
        case Outcome::Late:
            return LateError();
        case Outcome::NoWorker:
            return service::InProcessHasher().Hash(password, cost);
    }
    if (!answer.ok)
        return service::MakeError(service::ErrorCode::StorageFailure, "password hashing ran out of memory");
    return answer.text;
}

service::Result<bool> WorkerProcessHasher::Verify(const std::string& encodedHash, std::string_view password) {
    const Request request(kVerify, 0, 0, password, encodedHash);
    Answer answer;
    switch (Ask(request.bytes(), answer)) {
        case Outcome::Answered:
            return answer.ok;
        case Outcome::Late:
            return LateError();
        case Outcome::NoWorker:
            break;
    }
    return service::InProcessHasher().Verify(encodedHash, password);
}

std::vector<int> WorkerProcessHasher::IdleWorkerIds() {
    std::lock_guard lock(mutex_);
    std::vector<int> ids;
    for (const auto& worker : idle_) ids.push_back(worker->pid());
    return ids;
}

int RunHashWorker(int in, int out) {
    // Whoever started it, a worker stops on the signals a process stops on, but for SIGINT: a
    // terminal's Ctrl-C reaches the whole group, and the server, finishing its requests, stops
    // its workers by closing their input.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_IGN);
    service::Argon2idWorkspace hasher;  // this process's one hash buffer, kept from hash to hash
    for (;;) {
        std::uint8_t op = 0;
        std::uint64_t ops = 0, mem = 0;
        std::string password, encoded;
        const WipedOnExit wipe{password};
        if (!ReadAll(in, &op, 1) || !ReadAll(in, &ops, sizeof ops) || !ReadAll(in, &mem, sizeof mem) ||
            !GetText(in, password) || !GetText(in, encoded)) {
            return 0;
        }
        std::string answer;
        if (op == kHash) {
            auto hashed = hasher.Hash(password, {ops, static_cast<std::size_t>(mem)});
            Put(answer, static_cast<std::uint8_t>(hashed ? 0 : 1));
            PutText(answer, hashed ? hashed.value() : std::string());
        } else {
            Put(answer, static_cast<std::uint8_t>(hasher.Verify(encoded, password) ? 0 : 1));
            PutText(answer, "");
        }
        if (!WriteAll(out, answer)) return 0;
    }
}

}  // namespace ludo::server
