#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

struct LudoOutcome {
    int status = -1;  // -1 when the game did not exit normally
    std::string out;  // standard output and errors together
};

// Runs the real game headless on `script` in `dataDir`, the way a tester or CI would; the
// script is written beside the data directory.
inline LudoOutcome RunLudo(const std::string& binary, const std::filesystem::path& dataDir, const std::string& script,
                           const std::string& flags = "") {
    const auto file = std::filesystem::path(dataDir.string() + ".script");
    std::ofstream(file) << script;
    const std::string command = binary + " --headless " + flags + " --data-dir " + dataDir.string() + " --script " +
                                file.string() + " 2>&1";
    LudoOutcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe)) outcome.out += buffer.data();
    const int raw = pipe ? ::pclose(pipe) : -1;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return outcome;
}

}  // namespace testing_support
