#include <malloc.h>
#include <sys/resource.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string_view>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/http/hash_workers.h"
#include "server/http/http_server.h"
#include "server/http/http_settings.h"
#include "server/http/log_writer.h"
#include "server/payouts/coins_command.h"
#include "server/payouts/payouts_command.h"
#include "server/http/request_log.h"
#include "server/http/room_ticker.h"
#include "server/http/server_config.h"
#include "server/core/service.h"
#include "server/storage/storage_location.h"

namespace {

// Every connection is a descriptor: take all the system allows this process.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Storage threads free and take back the same memory all the time (SQLite's journal of every
// write): handed back to the kernel each time, it costs a page fault per page and a TLB flush
// on every core that runs one of our threads.
void KeepFreedMemory() {
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);  // fixed, now that the trim threshold is
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--hash-worker")
        return ludo::server::RunHashWorker(STDIN_FILENO, STDOUT_FILENO);
    if (argc > 1 && std::string_view(argv[1]) == "payouts") {
        return ludo::server::RunPayoutsCommand(argc, argv, ludo::service::SystemClock(), std::cout,
                                               std::cerr);
    }
    if (argc > 1 && std::string_view(argv[1]) == "coins") {
        return ludo::server::RunCoinsCommand(argc, argv, ludo::service::SystemClock(), std::cout, std::cerr);
    }

    // Signals are taken by one thread with sigwait, so every other thread must have them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    RaiseDescriptorLimit();
    KeepFreedMemory();

    auto config =
        ludo::server::LoadServerConfig(argc, argv, [](const char* name) { return std::getenv(name); });
    if (!config) {
        std::cerr << "ludo-server: " << config.error().message << "\n" << ludo::server::ServerUsage();
        return 2;
    }
    if (config->showHelp) {
        std::cout << ludo::server::ServerUsage();
        return 0;
    }

    ludo::server::LogWriter logWriter(stdout);
    auto log = [&logWriter](const std::string& line) { logWriter.Write(line); };
    auto logMessage = [&log](const char* level, const std::string& message) {
        log(ludo::server::MessageLogLine(level, message));
    };

    ludo::service::SystemClock clock;
    ludo::server::WorkerProcessHasher hasher(std::filesystem::read_symlink("/proc/self/exe"),
                                             config->http.hashWorkers, config->http.hashDeadline);
    std::unique_ptr<ludo::service::Service> service;
    try {
        service = std::make_unique<ludo::service::Service>(
            ludo::service::OpenStorage(config->storage, true, config->postgres), clock, config->service, hasher);
    } catch (const std::exception& ex) {
        logMessage("error", std::string("cannot start: ") + ex.what());
        return 1;
    }

    ludo::server::RoomTicker roomTicker(service->rooms());
    ludo::server::HttpServer server(*service, config->http, log);
    int port = -1;
    try {
        port = server.Listen(config->host, config->port);
    } catch (const std::exception& ex) {
        logMessage("error", "cannot listen on " + config->host + ":" + std::to_string(config->port) + ": " +
                                ex.what());
        return 1;
    }
    log(nlohmann::json{{"time", ludo::server::UtcTimestamp()},
                       {"level", "info"},
                       {"message", "listening"},
                       {"host", config->host},
                       {"port", port},
                       // What the counts were sized for, so an operator sees what a quota or taskset gave.
                       {"cpus", config->http.cpus},
                       {"io_threads", config->http.ioThreads},
                       {"hash_workers", config->http.hashWorkers},
                       {"poll_microseconds", config->http.pollMicroseconds}}
            .dump());
    // A database out of reach (or not yet taking writes) at start is waited for, not fatal.
    if (auto ready = service->storage().Ping(); !ready) {
        logMessage("warning", "the storage is not ready (" + ready.error().message + "; " + ready.error().detail +
                                  "); /health answers 503 until it is");
    }

    std::thread signalWatcher([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        if (received == SIGUSR1) return;  // the server stopped on its own
        logMessage("info", received == SIGINT ? "SIGINT: finishing requests under way"
                                              : "SIGTERM: finishing requests under way");
        server.Stop();
    });

    server.Run();
    pthread_kill(signalWatcher.native_handle(), SIGUSR1);  // release the watcher if no signal came
    signalWatcher.join();
    logMessage("info", "stopped");
    return 0;
}
