#pragma once

#include <string>
#include <vector>

namespace ludo::testing {

struct CommandOutcome {
    int exitStatus = -1;  // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// This process's environment without the LUDO_ variables, so a child sees only the settings a
// test gives it.
std::vector<std::string> EnvironmentWithoutLudoSettings();

// Runs `args` (the program first) to its end, with no LUDO_ variables in its environment.
CommandOutcome RunCommand(const std::vector<std::string>& args);

}  // namespace ludo::testing
