#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "http_api.hpp"
#include "payouts_command.hpp"
#include "request_log.hpp"
#include "server_config.hpp"
#include "service.hpp"
#include "storage_location.hpp"

namespace {

std::mutex outputMutex;

void writeLine(const std::string& line) {
  std::lock_guard lock(outputMutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void logMessage(const char* level, const std::string& message) {
  writeLine(ludo::server::messageLogLine(level, message));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "payouts") {
    return ludo::server::runPayoutsCommand(argc, argv, ludo::service::SystemClock(), std::cout, std::cerr);
  }
  // Signals are taken by one thread with sigwait, so every other thread must have them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  auto config = ludo::server::loadServerConfig(argc, argv, [](const char* name) { return std::getenv(name); });
  if (!config) {
    std::cerr << "ludo-server: " << config.error().message << "\n" << ludo::server::serverUsage();
    return 2;
  }
  if (config->showHelp) {
    std::cout << ludo::server::serverUsage();
    return 0;
  }

  std::unique_ptr<ludo::service::Service> service;
  ludo::service::SystemClock clock;
  try {
    service = std::make_unique<ludo::service::Service>(ludo::service::openStorage(config->storage), clock,
                                                       config->service);
  } catch (const std::exception& ex) {
    logMessage("error", std::string("cannot start: ") + ex.what());
    return 1;
  }

  httplib::Server server;
  ludo::server::configureServer(server, *service, config->http, writeLine);
  int port = config->port;
  if (port == 0) {
    port = server.bind_to_any_port(config->host);
  } else if (!server.bind_to_port(config->host, port)) {
    port = -1;
  }
  if (port <= 0) {
    logMessage("error", "cannot listen on " + config->host + ":" + std::to_string(config->port));
    return 1;
  }
  writeLine(nlohmann::json{{"time", ludo::server::utcTimestamp()},
                           {"level", "info"},
                           {"message", "listening"},
                           {"host", config->host},
                           {"port", port}}
                .dump());

  std::atomic<bool> signalled{false};
  std::atomic<bool> listenReturned{false};
  std::thread signalWatcher([&] {
    int received = 0;
    sigwait(&stopSignals, &received);
    signalled = true;
    // stop() is ignored until the server runs; a signal may come in before that.
    while (!server.is_running() && !listenReturned) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    logMessage("info", received == SIGINT ? "SIGINT: finishing requests under way" : "SIGTERM: finishing requests under way");
    server.stop();
  });

  server.listen_after_bind();
  listenReturned = true;
  if (!signalled) kill(getpid(), SIGTERM);  // the server stopped on its own: release the watcher
  signalWatcher.join();
  logMessage("info", "stopped");
  return 0;
}
