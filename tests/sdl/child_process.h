#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace sdl_testing {

// A program the test starts, with its standard input and output as pipes.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // A variable given here replaces the inherited one: the first of two would win (a
        // DISPLAY the test runs under would take the child off the test's own X server).
        auto givenHere = [&extraEnv](const std::string& entry) {
            const std::string name = entry.substr(0, entry.find('=') + 1);
            return std::any_of(extraEnv.begin(), extraEnv.end(),
                               [&name](const std::string& given) { return given.starts_with(name); });
        };
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (!givenHere(*e)) env.emplace_back(*e);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        auto pointers = [](std::vector<std::string>& v) {
            std::vector<char*> p;
            for (auto& s : v) p.push_back(s.data());
            p.push_back(nullptr);
            return p;
        };
        std::vector<std::string> args = argv;
        auto argp = pointers(args);
        auto envp = pointers(env);
        if (posix_spawnp(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        fcntl(in[1], F_SETFD, FD_CLOEXEC);
        fcntl(out[0], F_SETFD, FD_CLOEXEC);
        input_ = fdopen(in[1], "w");
        output_ = fdopen(out[0], "r");
    }
    ~Child() {
        if (input_) fclose(input_);
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGTERM);
            Wait();
        }
        if (output_) fclose(output_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Tells that the start succeeded; it stays true after Wait.
    bool running() const { return pid_ > 0; }
    void Send(const std::string& line) {
        std::fputs((line + "\n").c_str(), input_);
        // Streams to a pipe are buffered, so without the flush the child might not get the line
        // while the test waits for its answer.
        std::fflush(input_);
    }
    // One line of its output, without the newline; empty at its end.
    std::string ReadLine() {
        std::string line;
        for (int c; (c = std::fgetc(output_)) != EOF && c != '\n';) line += static_cast<char>(c);
        return line;
    }
    void CloseInput() {
        if (input_) fclose(input_);
        // Null keeps the destructor from closing the stream twice.
        input_ = nullptr;
    }
    // Its exit status, or -1 when a signal ended it.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    FILE* input_ = nullptr;
    FILE* output_ = nullptr;
};

}  // namespace sdl_testing
