/*
 * Sends SIGTERM to a real server process that holds half of a request, then checks that the other
 * half still gets its answer and that the process exits with 0. The order of steps carries the
 * test: the kernel's socket table shows the first half as read, a second thread sends the signal,
 * refused connections show that it has taken effect, and the rest of the body goes out after that.
 * Each wait polls a condition under a time bound.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "server_process.h"
#include "test_storage.h"

namespace ludo::server {
namespace {

// Gives a connected descriptor that the caller must close, or -1 once the failed socket has been
// closed here.
int ConnectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A recv that waits 20 seconds returns -1, so a server that never answers fails the test
    // instead of hanging it.
    timeval timeout{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The kernel picks the client's port at connect; it tells this connection apart from others to the
// same server port.
int LocalPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    return ntohs(address.sin_port);
}

// The bytes the server's end of a loopback connection holds unread, from the kernel's table;
// -1 while the kernel shows no such socket.
long UnreadByServer(int serverPort, int clientPort) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the column names
    char local[16], remote[16];
    std::snprintf(local, sizeof local, "0100007F:%04X", serverPort);
    std::snprintf(remote, sizeof remote, "0100007F:%04X", clientPort);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, from, to, state, queues;
        fields >> slot >> from >> to >> state >> queues;
        // The server's port must be the local one; the reverse pairing is the client's own socket.
        // The queues read sent:received in hex, so 00000000:0000001A means 26 unread bytes.
        if (from == local && to == remote) return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return -1;
}

// Waits (bounded) until `holds`; a fault shows as the bound running out.
template <class Condition>
bool Eventually(Condition holds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(GracefulShutdown, SigtermFinishesTheRequestUnderWay) {
    testing::TempDir dir;
    testing::ServerProcess server(LUDO_SERVER_EXE, (dir.path() / "ludo.db").string());
    const std::string body = R"({"email":"late@example.com","password":"password1"})";
    const std::string head =
        "POST /v1/accounts/signup HTTP/1.1\r\nHost: test\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n";
    const int fd = ConnectTo(server.port());
    ASSERT_GE(fd, 0);
    // Content-Length announces the whole body, so the server has to wait for the second half.
    const std::string firstHalf = head + body.substr(0, body.size() / 2);
    ASSERT_EQ(send(fd, firstHalf.data(), firstHalf.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(firstHalf.size()));
    // The server has accepted the connection and read the first half: the request is under way.
    ASSERT_TRUE(Eventually([&] { return UnreadByServer(server.port(), LocalPort(fd)) == 0; }));

    // Stop reports the exit status, which cannot come before the rest of the body is sent below,
    // so it needs its own thread.
    std::thread stopper([&] { EXPECT_EQ(server.Stop(SIGTERM), 0) << "exits cleanly"; });
    // The signal has been taken when the server stops listening.
    ASSERT_TRUE(Eventually([&] {
        const int probe = ConnectTo(server.port());
        if (probe >= 0) close(probe);
        return probe < 0;
    }));
    const std::string rest = body.substr(body.size() / 2);
    ASSERT_EQ(send(fd, rest.data(), rest.size(), MSG_NOSIGNAL), static_cast<ssize_t>(rest.size()));

    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    stopper.join();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
    EXPECT_NE(answer.find("\"refreshToken\""), std::string::npos) << answer;
}

}  // namespace
}  // namespace ludo::server
