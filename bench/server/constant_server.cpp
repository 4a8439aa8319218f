// The floor of answering HTTP on this machine: one epoll loop per thread (SO_REUSEPORT) that
// answers every request on a connection with the same bytes, read from a file once. It parses
// nothing but the blank line that ends each request's head (the benches send no bodies).
//   bench_constant_server PORT FILE [THREADS]   prints "listening" once it takes connections
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

struct Connection {
    std::string unread;   // the tail of what came, which may start a request head
    std::size_t owed = 0;  // answers not yet written
    std::size_t sentOfFirst = 0;
};

int Listener(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4096) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    return fd;
}

// Writes what is owed; false when the connection is done for.
bool Flush(int fd, Connection& c, const std::string& answer) {
    while (c.owed > 0) {
        const ssize_t n = send(fd, answer.data() + c.sentOfFirst, answer.size() - c.sentOfFirst, MSG_NOSIGNAL);
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        c.sentOfFirst += static_cast<std::size_t>(n);
        if (c.sentOfFirst == answer.size()) {
            c.sentOfFirst = 0;
            --c.owed;
        }
    }
    return true;
}

void Serve(int port, const std::string& answer) {
    const int listener = Listener(port);
    const int ep = epoll_create1(0);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listener;
    epoll_ctl(ep, EPOLL_CTL_ADD, listener, &ev);
    std::unordered_map<int, Connection> connections;
    std::vector<epoll_event> events(256);
    char buffer[16384];
    for (;;) {
        const int ready = epoll_wait(ep, events.data(), static_cast<int>(events.size()), -1);
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == listener) {
                for (int c; (c = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                    const int one = 1;
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    epoll_event cev{};
                    cev.events = EPOLLIN | EPOLLOUT | EPOLLET;
                    cev.data.fd = c;
                    epoll_ctl(ep, EPOLL_CTL_ADD, c, &cev);
                    connections[c];
                }
                continue;
            }
            Connection& c = connections[fd];
            bool alive = true;
            for (;;) {
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) alive = false;
                if (n <= 0) break;
                c.unread.append(buffer, static_cast<std::size_t>(n));
                for (std::size_t end; (end = c.unread.find("\r\n\r\n")) != std::string::npos;) {
                    c.unread.erase(0, end + 4);
                    ++c.owed;
                }
            }
            if (alive) alive = Flush(fd, c, answer);
            if (!alive) {
                connections.erase(fd);
                close(fd);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_constant_server PORT FILE [THREADS]\n");
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    std::stringstream body;
    body << file.rdbuf();
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                               std::to_string(body.str().size()) + "\r\n\r\n" + body.str();
    const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
    std::vector<std::thread> loops;
    for (int t = 0; t < threads; ++t) loops.emplace_back(Serve, std::atoi(argv[1]), answer);
    std::printf("listening\n");
    std::fflush(stdout);
    for (auto& loop : loops) loop.join();
}
