#include "http_server.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "client_address.h"
#include "server/core/crypto.h"
#include "http_api.h"
#include "http_errors.h"
#include "loop_reads.h"
#include "static_files.h"
#include "work_pool.h"
#include "server/core/write_terms.h"

namespace ludo::server {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using service::ErrorCode;
using service::MakeError;

constexpr std::size_t kFirstReadBytes = 4096;
// After refusing a request whose body is still coming, read (and drop) this much of it, so
// closing does not reset the connection before the client has read the answer.
constexpr std::size_t kLingerBytes = 1 << 20;
constexpr auto kLingerTime = std::chrono::seconds(2);
// Connections taken from the listen queue at once, before the loop that accepts serves others.
constexpr std::size_t kAcceptBurst = 256;

// What a request waiting in a queue holds beside its head and body: its connection's state and
// read buffer.
constexpr std::size_t kWaitingConnectionBytes = 8 * 1024;

std::size_t WaitingBytes(const HttpRequest& req) {
    std::size_t bytes = kWaitingConnectionBytes + req.target().size() + req.body().size();
    for (const auto& field : req) bytes += field.name_string().size() + field.value().size();
    return bytes;
}

class Session;

}  // namespace

struct HttpServer::Core {
    Core(service::Service& service, const HttpSettings& s, LogSink logSink)
        : settings(s),
          storage(service.storage()),
          log(std::move(logSink)),
          api(service, log),
          files(s.webRoot.empty() ? nullptr : std::make_unique<StaticFiles>(s.webRoot)),
          hashPool("ludo-hash", s.hashThreads, WorkPool::kUnbounded, s.hashQueueBytes),
          readPool("ludo-read", s.readThreads, s.readQueue),
          storagePool("ludo-storage", s.storageThreads, s.storageQueue),
          requestIdPrefix(service::RandomHex(4)) {
        // Storages reached over a socket read small subtrees on each loop's own connection.
        const auto open = s.inlineReadRows > 0 ? service.storage().LoopReaders() : nullptr;
        if (open) {
            for (auto& loop : loops) loopReads.push_back(std::make_unique<LoopReads>(loop->io, open));
        }
    }

    // The atomic counter keeps ids distinct across loops, and the random prefix tells one server
    // run from another: with prefix P the ids run P-1, P-2 and so on.
    std::string NewRequestId() { return requestIdPrefix + "-" + std::to_string(++requestCount); }

    // False when the server is full, in total or for this peer (a trusted proxy has a cap of its own).
    bool Admit(const std::string& peer, bool proxy) {
        std::lock_guard lock(mutex);
        if (connections >= settings.maxConnections) return false;
        if (!TakeShare(peer, proxy ? settings.maxConnectionsPerProxy : settings.maxConnectionsPerAddress))
            return false;
        ++connections;
        return true;
    }
    void Release(const std::string& peer, Session* session) {
        std::lock_guard lock(mutex);
        GiveShare(peer);
        --connections;
        sessions.erase(session);
    }
    // A trusted proxy's connection counts against the client whose request it carries, as that
    // client's own connection would: false when the client has its fill.
    bool AdmitForwarded(const std::string& client) {
        std::lock_guard lock(mutex);
        return TakeShare(client, settings.maxConnectionsPerAddress);
    }
    void ReleaseForwarded(const std::string& client) {
        std::lock_guard lock(mutex);
        GiveShare(client);
    }
    // Under the mutex.
    bool TakeShare(const std::string& address, std::size_t cap) {
        auto& mine = perAddress[address];
        if (mine >= cap) {
            if (mine == 0) perAddress.erase(address);
            return false;
        }
        ++mine;
        return true;
    }
    void GiveShare(const std::string& address) {
        if (auto it = perAddress.find(address); it != perAddress.end() && --it->second == 0) perAddress.erase(it);
    }

    void Accept();
    void HandOver(tcp::socket socket, std::size_t loop);
    // On the loop `loop`, which runs the session from then on.
    void Adopt(tcp::socket socket, std::size_t loop);
    void BeginStop();
    void FinishWhenQuiet();

    // One event loop per I/O thread, each connection on one of them: no loop's lock is shared.
    struct Loop {
        net::io_context io{1};
        // Keeps the loop running while it has nothing to do. FinishWhenQuiet resets it at
        // shutdown, and the loop can then run out of work and return.
        std::optional<net::executor_work_guard<net::io_context::executor_type>> keepRunning{
            net::make_work_guard(io)};
    };
    static std::vector<std::unique_ptr<Loop>> MakeLoops(std::size_t n) {
        std::vector<std::unique_ptr<Loop>> loops;
        // At least one loop is made even when the setting is 0, because io below binds to the
        // first.
        for (std::size_t i = 0; i < std::max<std::size_t>(1, n); ++i)
            loops.push_back(std::make_unique<Loop>());
        return loops;
    }
    // Takes the loops in turn: with three of them the indexes go 0, 1, 2, 0.
    std::size_t NextLoop() { return nextLoopIndex++ % loops.size(); }
    LoopReads* ReadsOf(std::size_t loop) { return loopReads.empty() ? nullptr : loopReads[loop].get(); }

    HttpSettings settings;
    service::Storage& storage;
    LogSink log;
    HttpApi api;
    std::unique_ptr<StaticFiles> files;  // when a site is served
    std::vector<std::unique_ptr<Loop>> loops = MakeLoops(settings.ioThreads);
    std::size_t nextLoopIndex = 0;  // only the accepting loop touches it
    // The accepting loop. The acceptor, the quiet timer and BeginStop all run on it, so they need
    // no lock among themselves.
    net::io_context& io = loops.front()->io;
    tcp::acceptor acceptor{io};
    net::steady_timer quietTimer{io};
    std::vector<std::thread> threads;
    std::atomic<bool> stopping{false};
    // Guards connections, perAddress and sessions, which sessions ending on other loops or pool
    // threads also change.
    std::mutex mutex;
    std::size_t connections = 0;
    std::unordered_map<std::string, std::size_t> perAddress;
    // Weak pointers, so that being listed here does not keep a finished session alive and its
    // place taken.
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
    // Declared after the io context, so they are joined while it still exists.
    WorkPool hashPool;
    WorkPool readPool;
    WorkPool storagePool;

    // Runs a wait's storage work on the read pool, or at once when its queue is full: a wait
    // already taken is answered, never refused.
    service::RoomService::Runner ReadRunner() {
        return [this](std::function<void()> job) {
            if (!readPool.TrySubmit(job)) job();
        };
    }

    WorkPool& PoolFor(Lane lane) {
        switch (lane) {
            case Lane::Hashing:
                return hashPool;
            case Lane::Reading:
                return readPool;
            case Lane::Writing:
                break;
        }
        return storagePool;
    }
    std::string requestIdPrefix;
    std::atomic<std::uint64_t> requestCount{0};
    // After the pools: destroyed first, while what their reads' answers reach still exists.
    std::vector<std::unique_ptr<LoopReads>> loopReads;  // one per loop, or none
};

namespace {

// Errors after which there is nobody to answer, or the server itself ended the read. FailRead
// closes on these without writing a response or a log line.
bool EndsConnectionQuietly(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == http::error::partial_message ||
           ec == net::error::eof || ec == net::error::operation_aborted ||
           ec == net::error::connection_reset || ec == net::error::broken_pipe ||
           ec == net::error::bad_descriptor;  // closed at its deadline between two reads
}

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HttpServer::Core& core, LoopReads* reads, std::string peer, bool viaProxy)
        : socket_(std::move(socket)),
          timer_(socket_.get_executor()),
          core_(core),
          reads_(reads),
          peer_(std::move(peer)),
          viaProxy_(viaProxy) {}
    ~Session() {
        GiveBackClientShare();
        core_.Release(peer_, this);
    }

    void Start() { AwaitRequest(); }

    // From any thread, at shutdown: a connection between requests is closed, one in the middle
    // of a request is left to finish it.
    void CloseIfIdle() {
        // Posted because the socket and idle_ belong to the session's loop. Cancelling ends the
        // waiting read with an error, and its handler closes the connection.
        net::post(socket_.get_executor(), [self = shared_from_this()] {
            beast::error_code ignored;
            if (self->idle_) self->socket_.cancel(ignored);
        });
    }

private:
    void AwaitRequest() {
        idle_ = true;
        // Checked after idle_ is set. BeginStop sets stopping before it posts CloseIfIdle, so a
        // session either sees the flag here or is already idle when that post runs.
        if (core_.stopping) return Close();
        // Bytes of a pipelined request are already in the buffer, and waiting on the socket could
        // last until the idle deadline although a request is there.
        if (buffer_.size() > 0) return ReadHead();  // the client sent its next request already
        buffer_.shrink_to_fit();                    // an idle connection keeps no buffer
        SetDeadline(core_.settings.keepAliveIdle);
        socket_.async_read_some(buffer_.prepare(kFirstReadBytes),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->buffer_.commit(n);
                                    if (ec) return self->Close();
                                    self->ReadHead();
                                });
    }

    void ReadHead() {
        idle_ = false;
        // A parser serves a single message, so each request gets a new one, with its limits set
        // before any byte is parsed.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(core_.settings.maxHeaderBytes));
        parser_->body_limit(core_.settings.maxBodyBytes);
        // One deadline for the whole head and body: a client that trickles bytes gains nothing.
        SetDeadline(core_.settings.requestDeadline);
        http::async_read_header(socket_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (ec) return self->FailRead(ec);
                                    self->CheckHead();
                                });
    }

    void CheckHead() {
        const auto& head = parser_->get();
        client_ = ClientAddress(peer_, head["X-Forwarded-For"], core_.settings.trustedProxies);
        if (viaProxy_ && client_ != peer_) {
            if (!core_.AdmitForwarded(client_)) {
                auto refusal = MakeError(ErrorCode::TooManyAttempts,
                                         "too many connections from this address: at most " +
                                             std::to_string(core_.settings.maxConnectionsPerAddress) + " at once");
                refusal.retryAfterSeconds = core_.settings.busyRetryAfterSeconds;
                return Refuse(refusal);
            }
            carriesClient_ = true;
        }
        if (static_cast<std::size_t>(std::distance(head.begin(), head.end())) >
            core_.settings.maxHeaderFields) {
            return Refuse(MakeError(ErrorCode::HeadersTooLarge,
                                    "a request may carry at most " +
                                        std::to_string(core_.settings.maxHeaderFields) + " header fields"));
        }
        // The parser takes a repeated or listed Content-Length that agrees with itself; two agents
        // may still read such a request differently, so it is refused like one that disagrees.
        if (head.count(http::field::content_length) > 1 ||
            head[http::field::content_length].find(',') != std::string_view::npos) {
            return Refuse(
                MakeError(ErrorCode::InvalidArgument, "the request carries more than one Content-Length"));
        }
        if (auto encoding = head.find(http::field::content_encoding);
            encoding != head.end() && !beast::iequals(encoding->value(), "identity")) {
            // Decoding would let a small body expand without bound; the API's bodies are small anyway.
            return Refuse(MakeError(ErrorCode::UnsupportedEncoding, "request bodies must not be compressed"));
        }
        if (parser_->is_done()) return Dispatch();
        if (beast::iequals(head[http::field::expect], "100-continue")) {
            return net::async_write(socket_, net::buffer(kContinue),
                                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                        if (ec) return self->Close();
                                        self->ReadBody();
                                    });
        }
        ReadBody();
    }

    void ReadBody() {
        http::async_read(socket_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec) return self->FailRead(ec);
                             self->Dispatch();
                         });
    }

    // Both reads end here on failure. The two limits come first because they have answers of their
    // own, 431 and 413; errors that mean a lost connection close it, and the rest are answered as
    // 400.
    void FailRead(const beast::error_code& ec) {
        if (ec == http::error::header_limit) {
            return Refuse(MakeError(ErrorCode::HeadersTooLarge,
                                    "the request head is larger than " +
                                        std::to_string(core_.settings.maxHeaderBytes) + " bytes"));
        }
        if (ec == http::error::body_limit) {
            return Refuse(MakeError(
                ErrorCode::TooLarge,
                "the request body is larger than " + std::to_string(core_.settings.maxBodyBytes) + " bytes"));
        }
        if (EndsConnectionQuietly(ec)) return Close();
        Refuse(MakeError(ErrorCode::InvalidArgument, "the request is malformed: " + ec.message()));
    }

    void Dispatch() {
        auto req = std::make_shared<HttpRequest>(parser_->release());
        parser_.reset();
        deadline_ = Clock::time_point::max();  // however long the answer takes
        RequestContext context{client_, core_.NewRequestId(),
                               std::chrono::steady_clock::now() + core_.settings.storageDeadline,
                               service::WallClockMillis()};
        started_ = std::chrono::steady_clock::now();
        if (core_.files && StaticFiles::Serves(*req)) return ServeFile(req, context);
        const auto lane = HttpApi::LaneOf(*req);
        if (lane == Lane::Reading && AwaitInMemory(req, context)) return;
        if (lane == Lane::Reading && core_.settings.inlineReadRows > 0) {
            if (auto res = core_.api.HandleSmallRead(*req, context, core_.settings.inlineReadRows))
                return Respond(*req, context, std::move(*res));
            if (reads_ && StartLoopRead(req, context)) return;
        }
        Queue(req, context, lane);
    }

    // A wait for a room's events stays on this loop, off the read queue, while memory answers it.
    bool AwaitInMemory(const std::shared_ptr<HttpRequest>& req, const RequestContext& context) {
        auto self = shared_from_this();
        auto onLoop = [self](std::function<void()> job) { net::post(self->socket_.get_executor(), std::move(job)); };
        return core_.api.AwaitEventsInMemory(*req, context, onLoop, core_.ReadRunner(),
                                             [self, req, context](HttpResponse answer) {
                                                 auto res = std::make_shared<HttpResponse>(std::move(answer));
                                                 net::dispatch(self->socket_.get_executor(), [self, req, context, res] {
                                                     self->Respond(*req, context, std::move(*res));
                                                 });
                                             });
    }

    bool StartLoopRead(const std::shared_ptr<HttpRequest>& req, const RequestContext& context) {
        return core_.api.StartSmallRead(
            *req, context, core_.settings.inlineReadRows,
            [this](const service::TreePath& path, std::size_t maxRows, service::SmallSubtreeDone done) {
                return reads_->Start(path, maxRows, std::move(done));
            },
            [self = shared_from_this(), req, context](std::optional<HttpResponse> res) {
                if (!res) return self->Queue(req, context, Lane::Reading);
                self->Respond(*req, context, std::move(*res));
            });
    }

    // A file that is in memory, or small, is answered here; a larger one is read on the pool.
    void ServeFile(const std::shared_ptr<HttpRequest>& req, const RequestContext& context) {
        if (auto res = core_.files->AnswerAtOnce(*req)) return Respond(*req, context, std::move(*res));
        const bool queued = core_.readPool.TrySubmit([self = shared_from_this(), req, context] {
            auto res = std::make_shared<HttpResponse>(self->core_.files->Answer(*req));
            net::post(self->socket_.get_executor(),
                      [self, req, context, res] { self->Respond(*req, context, std::move(*res)); });
        });
        if (!queued) Respond(*req, context, Busy());
    }

    HttpResponse Busy() const {
        auto res = ErrorResponse(MakeError(ErrorCode::Unavailable, "the server is busy; try again shortly"));
        res.set(http::field::retry_after, std::to_string(core_.settings.busyRetryAfterSeconds));
        return res;
    }

    void Queue(const std::shared_ptr<HttpRequest>& req, const RequestContext& context, Lane lane) {
        auto& pool = core_.PoolFor(lane);
        const auto bytes = WaitingBytes(*req);
        const bool queued = pool.TrySubmit([self = shared_from_this(), req, context] {
            auto respond = [self, req, context](HttpResponse answer) {
                auto res = std::make_shared<HttpResponse>(std::move(answer));
                net::post(self->socket_.get_executor(),
                          [self, req, context, res] { self->Respond(*req, context, std::move(*res)); });
            };
            self->core_.api.HandleAsync(*req, context, std::move(respond), self->core_.ReadRunner());
        }, bytes);
        if (!queued) Respond(*req, context, Busy());
    }

    void Respond(const HttpRequest& req, const RequestContext& context, HttpResponse res) {
        // The version has to be set before keep_alive, which writes the Connection header by it:
        // HTTP/1.1 stays open unless told to close, HTTP/1.0 the other way round.
        res.version(req.version());
        res.keep_alive(req.keep_alive() && !core_.stopping);
        res.set("X-Request-Id", context.requestId);
        // The query is cut from the logged path: "/a?b=1" becomes "/a". Without a question mark
        // find returns npos and substr keeps the whole target.
        LogRequest(std::string(req.method_string()),
                   std::string(req.target().substr(0, req.target().find('?'))), res.result_int(),
                   context.requestId);
        Write(std::move(res), false);
    }

    // Answers a request that is not read to its end, and closes the connection.
    void Refuse(const service::Error& error) {
        const auto requestId = core_.NewRequestId();
        auto res = ErrorResponse(error);
        // The rest of the request may still be in the stream and would be taken for the next
        // request, so the connection cannot be reused.
        res.keep_alive(false);
        res.set("X-Request-Id", requestId);
        std::string method = "-", target = "-";
        // The method and target exist only once the head has been parsed; before that the log line
        // shows dashes. They are copied, as the parser is reset below.
        if (parser_ && parser_->is_header_done()) {
            method = std::string(parser_->get().method_string());
            target = std::string(parser_->get().target().substr(0, parser_->get().target().find('?')));
        }
        // Dispatch never ran for this request, so started_ may be unset or left from an earlier
        // one; the logged time is close to zero.
        started_ = std::chrono::steady_clock::now();
        LogRequest(method, target, res.result_int(), requestId);
        parser_.reset();
        Write(std::move(res), true);
    }

    void LogRequest(const std::string& method, const std::string& path, unsigned status,
                    const std::string& id) {
        if (!core_.log) return;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
        core_.log(RequestLogLine(method, path, static_cast<int>(status), ms, id));
    }

    void Write(HttpResponse res, bool lingerAfter) {
        response_ = std::make_shared<HttpResponse>(std::move(res));
        if (core_.files) StaticFiles::AddIsolationHeaders(*response_);
        // An answer to HEAD carries the length of the body it leaves out.
        if (!response_->has_content_length()) response_->prepare_payload();
        SetDeadline(core_.settings.writeDeadline);
        http::async_write(socket_, *response_,
                          [self = shared_from_this(), lingerAfter](beast::error_code ec, std::size_t) {
                              self->GiveBackClientShare();
                              const bool keepAlive = self->response_->keep_alive();
                              self->response_.reset();
                              if (ec) return self->Close();
                              if (lingerAfter) return self->Linger();
                              if (!keepAlive) return self->Close();
                              self->AwaitRequest();
                          });
    }

    void Linger() {
        beast::error_code ignored;
        // Closing only the sending side tells the client that the answer is complete, while its
        // remaining bytes can still be received.
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        buffer_.clear();
        // Set once for the whole drain, not per read, so a client that keeps sending is cut off
        // after two seconds or 1048576 bytes, whichever comes first.
        SetDeadline(kLingerTime);
        Drain();
    }

    void Drain() {
        socket_.async_read_some(buffer_.prepare(kFirstReadBytes),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->lingered_ += n;
                                    self->buffer_.clear();
                                    if (ec || self->lingered_ >= kLingerBytes) return self->Close();
                                    self->Drain();
                                });
    }

    // The request a proxy's connection carried is answered: its client's share is free again.
    void GiveBackClientShare() {
        if (!carriesClient_) return;
        carriesClient_ = false;
        core_.ReleaseForwarded(client_);
    }

    void Close() {
        GiveBackClientShare();
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        timer_.cancel();
    }

    // The connection is closed once `within` has passed, unless another deadline is set first.
    // The timer is moved only to fire sooner: a later deadline is found when it fires, so a busy
    // connection costs the timer queue nothing per request.
    void SetDeadline(Clock::duration within) {
        // Say the timer is set for second 10. A new deadline at 25 leaves it alone: it fires at
        // 10, finds 25 and is armed again. A new deadline at 5 moves it at once.
        deadline_ = Clock::now() + within;
        if (!timerArmed_ || timer_.expiry() > deadline_) ArmTimer();
    }

    void ArmTimer() {
        timerArmed_ = true;
        // Moving the expiry cancels the earlier wait, whose handler then sees an error and returns
        // before it can clear timerArmed_, which by now stands for the new wait.
        timer_.expires_at(deadline_);
        // A weak pointer, so that a waiting timer does not keep a finished session and its place
        // in the counts alive.
        timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
            auto self = weak.lock();
            if (ec || !self) return;  // moved, or the connection is gone
            self->timerArmed_ = false;
            if (Clock::now() < self->deadline_) {
                // While an answer is being worked out there is no deadline, so the timer is left
                // unarmed and the next SetDeadline arms it.
                if (self->deadline_ != Clock::time_point::max()) self->ArmTimer();
                return;
            }
            // What waits on the socket ends as aborted, and closes the connection.
            beast::error_code ignored;
            self->socket_.close(ignored);
        });
    }

    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

    tcp::socket socket_;
    net::steady_timer timer_;
    Clock::time_point deadline_ = Clock::time_point::max();
    bool timerArmed_ = false;
    HttpServer::Core& core_;
    LoopReads* reads_;  // its loop's, when the storage reads that way
    std::string peer_;
    bool viaProxy_;
    std::string client_;          // whom the request under way comes from
    bool carriesClient_ = false;  // a proxy's connection counted against client_ meanwhile
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<HttpResponse> response_;
    std::chrono::steady_clock::time_point started_;
    std::size_t lingered_ = 0;
    bool idle_ = true;
};

}  // namespace

void HttpServer::Core::Accept() {
    const auto loop = NextLoop();
    acceptor.async_accept(loops[loop]->io, [this, loop](beast::error_code ec, tcp::socket socket) {
        if (!acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors, most likely: wait a moment instead of spinning on the error.
            quietTimer.expires_after(std::chrono::milliseconds(50));
            quietTimer.async_wait([this](beast::error_code) {
                if (!stopping) Accept();
            });
            return;
        }
        HandOver(std::move(socket), loop);
        // Every connection already waiting is taken now: one accept per turn of this loop, which
        // serves connections of its own too, would leave a crowd arriving at once waiting seconds.
        for (std::size_t taken = 0; taken < kAcceptBurst; ++taken) {
            const auto next = NextLoop();
            tcp::socket more(loops[next]->io);
            acceptor.accept(more, ec);
            if (ec) break;  // none waiting (would block), or the error shows at the next accept
            HandOver(std::move(more), next);
        }
        Accept();
    });
}

void HttpServer::Core::HandOver(tcp::socket socket, std::size_t loop) {
    // The socket was opened on its loop's context by the accepting thread; from here on only
    // that loop's thread touches it, the session made there too.
    net::post(loops[loop]->io, [this, loop, socket = std::move(socket)]() mutable { Adopt(std::move(socket), loop); });
}

void HttpServer::Core::Adopt(tcp::socket socket, std::size_t loop) {
    beast::error_code peerError;
    const auto peer = socket.remote_endpoint(peerError);
    const auto address = peerError ? std::string("unknown") : peer.address().to_string();
    const bool proxy = IsTrustedProxy(address, settings.trustedProxies);
    if (!Admit(address, proxy)) return;  // the socket closes here: the server is full
    socket.set_option(tcp::no_delay(true), peerError);
    auto session = std::make_shared<Session>(std::move(socket), *this, ReadsOf(loop), address, proxy);
    {
        std::lock_guard lock(mutex);
        sessions[session.get()] = session;
    }
    session->Start();
}

void HttpServer::Core::BeginStop() {
    // Stop can be called more than once, by a caller and again by the destructor; only the first
    // call gets past this line.
    if (stopping.exchange(true)) return;
    api.StopWaiting();
    beast::error_code ignored;
    acceptor.close(ignored);
    // Holds the sessions until the lock is released. Dropping the last pointer runs the
    // destructor, which locks the same mutex in Release and would deadlock inside the block below.
    std::vector<std::shared_ptr<Session>> open;
    {
        std::lock_guard lock(mutex);
        for (auto& [raw, weak] : sessions) {
            if (auto s = weak.lock()) open.push_back(std::move(s));
        }
    }
    for (auto& s : open) s->CloseIfIdle();
    open.clear();
    // A loop waiting to connect again would otherwise keep its thread running.
    for (std::size_t i = 0; i < loopReads.size(); ++i)
        net::post(loops[i]->io, [reads = loopReads[i].get()] { reads->Stop(); });
    FinishWhenQuiet();
}

// Looks every 10 ms whether the last session is gone. Only then are the work guards dropped, so
// the loops keep running to deliver answers still being made.
void HttpServer::Core::FinishWhenQuiet() {
    {
        std::lock_guard lock(mutex);
        if (connections == 0) {
            quietTimer.cancel();
            for (auto& loop : loops) loop->keepRunning.reset();
            return;
        }
    }
    quietTimer.expires_after(std::chrono::milliseconds(10));
    quietTimer.async_wait([this](beast::error_code) { FinishWhenQuiet(); });
}

HttpServer::HttpServer(service::Service& service, const HttpSettings& settings, LogSink log)
    : core_(std::make_unique<Core>(service, settings, std::move(log))) {}

HttpServer::~HttpServer() {
    Stop();
    // The threads use Core, so they must end before it is destroyed. After Run the list is already
    // empty and nothing is joined twice.
    for (auto& t : core_->threads) t.join();
    core_->threads.clear();
}

int HttpServer::Listen(const std::string& host, int port) {
    auto& acceptor = core_->acceptor;
    const tcp::endpoint endpoint(net::ip::make_address(host), static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol());
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(core_->settings.listenBacklog);
    acceptor.non_blocking(true);  // the accepts after the first of a burst must never block
    core_->Accept();
    return acceptor.local_endpoint().port();
}

void HttpServer::Start() {
    for (std::size_t i = 0; i < core_->loops.size(); ++i)
        core_->threads.emplace_back([io = &core_->loops[i]->io, reads = core_->ReadsOf(i), storage = &core_->storage,
                                     poll = std::chrono::microseconds(core_->settings.pollMicroseconds)] {
            RunLoop(*io, reads, *storage, poll);
        });
}

void HttpServer::Run() {
    Start();
    for (auto& t : core_->threads) t.join();
    core_->threads.clear();
}

// Only posts the work and returns at once, so it can be called from any thread; Run or the
// destructor waits for the end.
void HttpServer::Stop() {
    net::post(core_->io, [core = core_.get()] { core->BeginStop(); });
}

}  // namespace ludo::server
