#pragma once

#include <string>

namespace ludo::testing {

// A TCP connection to a loopback port, for requests no HTTP client library would send.
class RawConnection {
public:
    // `from` is the local address to connect from (any 127.x.y.z is loopback on Linux).
    explicit RawConnection(int port, const std::string& from = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool Send(const std::string& bytes);
    // Reads until one whole answer (head and Content-Length body) is in, the peer closes, or
    // `timeoutSeconds` pass; answers what came.
    std::string ReadAnswer(int timeoutSeconds = 10);
    // True when the peer has closed the connection (reads end of stream within the timeout).
    bool ClosedByPeer(int timeoutSeconds = 10);

private:
    int fd_ = -1;
    std::string pending_;
};

// Sends `request` on a fresh connection and answers the reply.
std::string RawExchange(int port, const std::string& request);

}  // namespace ludo::testing
