/*
 * Starts a server as a child process, learns its port from the first line it prints, and stops it
 * by signal. The constructor returns only once that line has been read, so the port is known to
 * callers from then on. A background thread then reads the remaining output until the child closes
 * it.
 */
#include "server_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "run_command.h"

namespace ludo::testing {

ServerProcess::ServerProcess(const std::string& executable, const std::string& storage,
                             const std::vector<std::string>& extraArgs) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    auto env = EnvironmentWithoutLudoSettings();
    env.emplace_back("LUDO_TOKEN_KEY=server-process-test-key-0123456789abcdef");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{executable, "--port", "0", "--storage", storage};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its copy of the write end; otherwise reads from the pipe would never see
    // its end after the child exits.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + executable);
    }
    output_ = out[0];
    // The first line announces the port.
    std::string line;
    char c;
    while (read(output_, &c, 1) == 1 && c != '\n') line += c;
    port_ = nlohmann::json::parse(line, nullptr, false).value("port", 0);
    // Without a reader the pipe would fill up and the server would block when printing.
    drain_ = std::thread([fd = output_] {
        char buffer[4096];
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
    });
    if (port_ <= 0) {
        Stop(SIGKILL);
        throw std::runtime_error("ludo-server did not announce a port: " + line);
    }
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) Stop(SIGKILL);
}

// The order matters: the child's exit ends the pipe, which lets the drain thread finish, and only
// then is the descriptor closed. Setting pid_ to -1 keeps the destructor from stopping it again.
int ServerProcess::Stop(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    drain_.join();
    close(output_);
    return status;
}

httplib::Client ServerProcess::Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30, 0);
    return c;
}

}  // namespace ludo::testing
