/*
 * Runs a program to its end and returns its exit status with all it wrote to both output streams.
 * The child writes into files in a temporary directory, which are read back once it has exited;
 * with pipes, a child producing much output could block while this process waits for it.
 */
#include "run_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "test_storage.h"

extern char** environ;

namespace ludo::testing {
namespace {

std::string ContentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

std::vector<std::string> EnvironmentWithoutLudoSettings() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (!std::string(*e).starts_with("LUDO_")) env.emplace_back(*e);
    }
    return env;
}

CommandOutcome RunCommand(const std::vector<std::string>& args) {
    TempDir dir;
    const auto outFile = dir.path() / "out";
    const auto errFile = dir.path() / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    auto env = EnvironmentWithoutLudoSettings();
    // The pointers refer to the strings held in env, so that vector must not change until the
    // spawn is done.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argsCopy = args;
    std::vector<char*> argv;
    for (auto& a : argsCopy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first argument has to be a path to the program.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + args.front());
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ContentOf(outFile), ContentOf(errFile)};
}

}  // namespace ludo::testing
