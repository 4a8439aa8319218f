/*
 * Speaks HTTP as raw bytes over a blocking loopback socket, so tests control exactly what is sent.
 * Received bytes gather in a buffer that outlives a single read, and answers are cut off its front
 * one at a time.
 */
#include "raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace ludo::testing {

RawConnection::RawConnection(int port, const std::string& from) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The local port is left at 0, so the system picks a free one and only the source address is
    // fixed. On failure fd_ returns to -1, which connected() and the destructor test for.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) close(fd_);
}

bool RawConnection::Send(const std::string& bytes) {
    std::size_t sent = 0;
    // One send may take only part of the bytes, so the loop goes on from where the last one
    // stopped.
    while (sent < bytes.size()) {
        const auto n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// Length of the first whole answer in `data`, or 0 while it is incomplete.
std::size_t WholeAnswer(const std::string& data) {
    const auto headEnd = data.find("\r\n\r\n");
    if (headEnd == std::string::npos) return 0;
    std::size_t length = 0;
    if (auto at = data.find("Content-Length: "); at != std::string::npos && at < headEnd) {
        length = std::strtoul(data.c_str() + at + 16, nullptr, 10);
    }
    // With the blank line at offset 34 and Content-Length 2, the answer is 34 + 4 + 2 = 40 bytes
    // long. Without the header the body counts as empty.
    const auto total = headEnd + 4 + length;
    return data.size() >= total ? total : 0;
}

}  // namespace

std::string RawConnection::ReadAnswer(int timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[16384];
    while (WholeAnswer(pending_) == 0) {
        // The wait is worked out anew each round, so a peer that trickles bytes cannot stretch the
        // total beyond the timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        const auto n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    const auto length = WholeAnswer(pending_);
    std::string answer = length ? pending_.substr(0, length) : pending_;
    // Bytes after a whole answer stay for the next call. An incomplete answer is handed over as it
    // is and the buffer emptied.
    pending_.erase(0, length ? length : pending_.size());
    return answer;
}

bool RawConnection::ClosedByPeer(int timeoutSeconds) {
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        // Data that still arrives is thrown away, and a reset connection counts as closed just
        // like an orderly end.
        const auto n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
}

std::string RawExchange(int port, const std::string& request) {
    RawConnection c(port);
    if (!c.connected()) return "cannot connect";
    c.Send(request);
    return c.ReadAnswer();
}

}  // namespace ludo::testing
