#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace room_testing {

// The real game, headless, reading its script line by line from a pipe as it is written, so
// that a test can hand it what another process answered (a room's code) and read back what
// it prints. Killed when the test is done with it.
class LudoClient {
public:
    LudoClient(const std::string& binary, const std::string& databaseUrl, const std::filesystem::path& dataDir) {
        int in[2], out[2];
        // Close-on-exec: a later client must not hold this one's script open.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args{binary,       "--headless", "--database-url", databaseUrl, "--data-dir",
                                      dataDir.string(), "--network", "on", "--script", "-"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        if (spawned != 0) throw std::runtime_error("cannot start " + binary);
        script_ = in[1];
        output_ = out[0];
    }
    ~LudoClient() {
        if (pid_ > 0) Kill();
        if (script_ >= 0) close(script_);
        close(output_);
    }
    LudoClient(const LudoClient&) = delete;
    LudoClient& operator=(const LudoClient&) = delete;

    void Send(const std::string& lines) {
        const std::string text = lines.ends_with('\n') ? lines : lines + "\n";
        if (write(script_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("the game no longer reads its script");
    }

    // The next line it prints; throws after `seconds` without one, or at its end.
    std::string ReadLine(int seconds = 120) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) throw std::runtime_error("the game printed nothing for a while; so far: " + buffer_);
            pollfd p{output_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            const auto n = read(output_, chunk, sizeof chunk);
            if (n <= 0) throw std::runtime_error("the game ended (" + HowItEnded() + "); it printed: " + buffer_);
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Ends the script and answers the exit status.
    int Finish() {
        close(script_);
        script_ = -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Kill() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    std::string HowItEnded() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return "not known";
        pid_ = -1;
        if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }

    pid_t pid_ = -1;
    int script_ = -1;
    int output_ = -1;
    std::string buffer_;
};

}  // namespace room_testing
