#pragma once

#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace ludo::testing {

// A ludo-server child process on a free loopback port, with a fixed test signing key.
class ServerProcess {
public:
    // `extraArgs` follow the port and storage flags (for example the rooms' turn time).
    ServerProcess(const std::string& executable, const std::string& storage,
                  const std::vector<std::string>& extraArgs = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Sends `signal`, waits for the process and answers its wait status.
    int Stop(int signal);
    int port() const { return port_; }
    httplib::Client Client() const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    int output_ = -1;
    std::thread drain_;
};

}  // namespace ludo::testing
