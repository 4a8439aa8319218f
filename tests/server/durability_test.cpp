#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "test_storage.hpp"

extern char** environ;

namespace ludo::server {
namespace {

using nlohmann::json;

// A ludo-server child process on a free loopback port.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& database) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env{"LUDO_TOKEN_KEY=durability-test-key-0123456789abcdef"};
    for (char** e = environ; *e; ++e) {
      if (!std::string(*e).starts_with("LUDO_")) env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{LUDO_SERVER_EXE, "--port", "0", "--storage", database};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, LUDO_SERVER_EXE, &actions, nullptr, argv.data(), envp.data()) != 0) {
      throw std::runtime_error("cannot start ludo-server");
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_ = out[0];
    // The first line announces the port.
    std::string line;
    char c;
    while (read(output_, &c, 1) == 1 && c != '\n') line += c;
    port_ = json::parse(line, nullptr, false).value("port", 0);
    if (port_ <= 0) throw std::runtime_error("ludo-server did not announce a port: " + line);
    drain_ = std::thread([fd = output_] {
      char buffer[4096];
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    });
  }

  ~ServerProcess() {
    if (pid_ > 0) stop(SIGKILL);
  }

  int stop(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    drain_.join();
    close(output_);
    return status;
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30, 0);
    return c;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int output_ = -1;
  std::thread drain_;
};

std::string integrityCheck(const std::string& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  std::string result = sqlite3_step(stmt) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) : "no answer";
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return result;
}

TEST(Durability, EveryAcknowledgedWriteSurvivesSigkill) {
  testing::TempDir dir;
  const std::string database = (dir.path() / "ludo.db").string();
  const std::string credentials = R"({"email":"durable@example.com","password":"password1"})";

  std::set<int> acknowledged;
  std::string userId;
  {
    ServerProcess server(database);
    auto signUp = server.client().Post("/v1/accounts/signup", credentials, "application/json");
    ASSERT_TRUE(signUp && signUp->status == 200);
    const auto session = json::parse(signUp->body);
    userId = session["user"]["id"];
    const std::string token = session["idToken"];

    std::mutex mutex;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
      writers.emplace_back([&] {
        auto client = server.client();
        while (!stop) {
          const int n = next++;
          auto reply = client.Put(("/v1/data/Users/" + userId + "/k" + std::to_string(n)).c_str(),
                                  {{"Authorization", "Bearer " + token}}, json{{"n", n}}.dump(), "application/json");
          if (reply && reply->status == 200) {
            std::lock_guard lock(mutex);
            acknowledged.insert(n);
          } else {
            return;  // the server is gone
          }
        }
      });
    }
    while (true) {
      {
        std::lock_guard lock(mutex);
        if (acknowledged.size() >= 150) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int status = server.stop(SIGKILL);  // with writes still under way
    stop = true;
    for (auto& t : writers) t.join();
    EXPECT_TRUE(WIFSIGNALED(status));
  }

  ServerProcess restarted(database);
  auto signIn = restarted.client().Post("/v1/accounts/signin", credentials, "application/json");
  ASSERT_TRUE(signIn && signIn->status == 200);
  const std::string token = json::parse(signIn->body)["idToken"];
  auto stored = restarted.client().Get(("/v1/data/Users/" + userId).c_str(), {{"Authorization", "Bearer " + token}});
  ASSERT_TRUE(stored && stored->status == 200);
  const auto node = json::parse(stored->body);
  for (int n : acknowledged) {
    const auto key = std::string("k").append(std::to_string(n));  // not "k" + ...: g++ 12 -O2 -Wrestrict false alarm
    EXPECT_EQ(node.value(key, json()), json({{"n", n}})) << "acknowledged write " << n << " lost";
  }
  EXPECT_EQ(restarted.stop(SIGTERM), 0) << "a clean stop on SIGTERM";
  EXPECT_EQ(integrityCheck(database), "ok");
}

}  // namespace
}  // namespace ludo::server
