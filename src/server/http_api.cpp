/*
 * Puts the JSON API on an httplib server: configureServer sets limits, hooks and the thread pool,
 * then registers the routes. A request is stamped and screened before routing, then goes straight
 * to its handler or first has its caller resolved. Handlers call the service and answer with JSON,
 * turning a failed Result into an error answer. The error hook fills in error answers that still
 * have no body, and the logger writes the line with the duration. The start time is kept per
 * thread, shared by the pre-routing hook and the logger.
 */
#include "http_api.hpp"

#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

#include "http_errors.hpp"

namespace ludo::server {
namespace {

using nlohmann::json;
using service::ErrorCode;
using service::Principal;
using service::Result;
using service::makeError;

// The data routes in install() spell out the same prefix, and dataPath() cuts it off by length, so
// they must change together.
constexpr std::string_view kDataPrefix = "/v1/data";

// Start of the request this worker thread is serving, for the log line's duration.
thread_local std::optional<std::chrono::steady_clock::time_point> requestStart;

void sendJson(httplib::Response& res, const json& body) {
  res.status = 200;
  // By default dump() throws on text that is not valid UTF-8; the replace handler writes U+FFFD
  // instead, so one bad string does not cost the whole answer.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

json userJson(const service::UserInfo& user) {
  return {{"id", user.id}, {"email", user.email}, {"displayName", user.displayName}};
}

json sessionJson(const service::SignedIn& s, std::int64_t expiresIn) {
  return {{"user", userJson(s.user)}, {"idToken", s.idToken}, {"refreshToken", s.refreshToken}, {"expiresIn", expiresIn}};
}

// Account requests carry a small JSON object of string fields.
class Fields {
 public:
  static Result<Fields> parse(const std::string& body) {
    // With no callback and exceptions off, bad input comes back as a discarded value instead of a
    // throw, and becomes a MalformedJson error below.
    auto parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return makeError(ErrorCode::MalformedJson, "the request body is not valid JSON");
    if (!parsed.is_object()) return makeError(ErrorCode::MalformedJson, "the request body must be a JSON object");
    return Fields(std::move(parsed));
  }

  // A missing field reads as empty, so the service reports what is missing in its own terms.
  Result<std::string> text(const char* name) const {
    auto it = body_.find(name);
    // An explicit null counts as missing, so {"email": null} and {} both give an empty string,
    // while {"email": 5} is an error.
    if (it == body_.end() || it->is_null()) return std::string();
    if (!it->is_string()) return makeError(ErrorCode::InvalidArgument, std::string("\"") + name + "\" must be a string");
    return it->get<std::string>();
  }

 private:
  explicit Fields(json body) : body_(std::move(body)) {}
  json body_;
};

std::optional<std::string> bearerToken(const httplib::Request& req) {
  const auto header = req.get_header_value("Authorization");
  constexpr std::string_view scheme = "Bearer ";
  // The size test also turns away a bare "Bearer " with no token after it. The scheme is compared
  // with exact case, so "bearer x" gives nullopt.
  if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
  return header.substr(scheme.size());
}

// Must be owned by a shared_ptr before install() runs: plain() and authenticated() call
// shared_from_this(), which throws on an object that no shared_ptr owns. The handlers they return
// each hold a reference, and these keep the object alive after configureServer returns.
class Routes : public std::enable_shared_from_this<Routes> {
 public:
  explicit Routes(service::Service& service) : service_(service) {}

  void install(httplib::Server& server) {
    server.Get("/health", plain(&Routes::health));
    server.Post("/v1/accounts/signup", plain(&Routes::signUp));
    server.Post("/v1/accounts/signin", plain(&Routes::signIn));
    server.Post("/v1/accounts/refresh", plain(&Routes::refresh));
    server.Post("/v1/accounts/signout", plain(&Routes::signOut));
    server.Get("/v1/accounts/me", authenticated(&Routes::me));
    server.Post("/v1/accounts/profile", authenticated(&Routes::profile));
    // The optional group matches "/v1/data", "/v1/data/" and "/v1/data/a/b", but not
    // "/v1/database", since the whole path has to match.
    server.Get(R"(/v1/data(/.*)?)", authenticated(&Routes::getData));
    server.Put(R"(/v1/data(/.*)?)", authenticated(&Routes::setData));
  }

 private:
  using PlainHandler = void (Routes::*)(const httplib::Request&, httplib::Response&);
  using AuthedHandler = void (Routes::*)(const httplib::Request&, httplib::Response&, const Principal&);

  // Handlers share ownership of the routes, so the routes live as long as the server holds them.
  httplib::Server::Handler plain(PlainHandler handler) {
    return [self = shared_from_this(), handler](const httplib::Request& req, httplib::Response& res) {
      ((*self).*handler)(req, res);
    };
  }

  // Every route that needs a caller goes through here: a user's ID token or the operator key.
  httplib::Server::Handler authenticated(AuthedHandler handler) {
    return [self = shared_from_this(), handler](const httplib::Request& req, httplib::Response& res) {
      // The caller is resolved before the handler runs, so a refused caller never reaches it and
      // the handler can rely on having a Principal.
      auto who = self->principalOf(req);
      if (!who) return sendError(res, who.error());
      ((*self).*handler)(req, res, who.value());
    };
  }

  Result<Principal> principalOf(const httplib::Request& req) {
    // The operator header wins over a bearer token: once it is present, a key that is not accepted
    // ends in PermissionDenied, even if a good token came along.
    if (req.has_header("X-Operator-Key")) {
      if (service_.accounts().isOperatorKey(req.get_header_value("X-Operator-Key"))) {
        return Principal::operatorAccess();
      }
      return makeError(ErrorCode::PermissionDenied, "the operator key is not accepted");
    }
    auto token = bearerToken(req);
    if (!token) return makeError(ErrorCode::InvalidToken, "an \"Authorization: Bearer <ID token>\" header is required");
    return service_.accounts().authenticate(*token);
  }

  // Calls fn only when the body parses as an object, and before returning, which is why handlers
  // may pass lambdas that capture their parameters by reference.
  template <class Fn>
  void withFields(const httplib::Request& req, httplib::Response& res, Fn&& fn) {
    auto fields = Fields::parse(req.body);
    if (!fields) return sendError(res, fields.error());
    fn(fields.value());
  }

  void respondSession(httplib::Response& res, const Result<service::SignedIn>& result) {
    if (!result) return sendError(res, result.error());
    sendJson(res, sessionJson(result.value(), service_.accounts().settings().idTokenSeconds));
  }

  void health(const httplib::Request&, httplib::Response& res) {
    // The storage's own error is replaced by Unavailable, so a failed ping is answered with 503
    // and a fixed message.
    if (auto ok = service_.storage().ping(); !ok) {
      return sendError(res, makeError(ErrorCode::Unavailable, "the storage does not answer"));
    }
    sendJson(res, {{"status", "ok"}});
  }

  void signUp(const httplib::Request& req, httplib::Response& res) {
    withFields(req, res, [&](const Fields& f) {
      auto email = f.text("email");
      auto password = f.text("password");
      auto name = f.text("displayName");
      // Each field is checked before the value() calls below, since a failed Result has no value
      // to give. The first bad one in this order is reported.
      for (const auto* field : {&email, &password, &name}) {
        if (!*field) return sendError(res, field->error());
      }
      respondSession(res, service_.accounts().signUp(email.value(), password.value(), name.value(), req.remote_addr));
    });
  }

  void signIn(const httplib::Request& req, httplib::Response& res) {
    withFields(req, res, [&](const Fields& f) {
      auto email = f.text("email");
      auto password = f.text("password");
      for (const auto* field : {&email, &password}) {
        if (!*field) return sendError(res, field->error());
      }
      respondSession(res, service_.accounts().signIn(email.value(), password.value(), req.remote_addr));
    });
  }

  void refresh(const httplib::Request& req, httplib::Response& res) {
    withFields(req, res, [&](const Fields& f) {
      auto token = f.text("refreshToken");
      if (!token) return sendError(res, token.error());
      respondSession(res, service_.accounts().refresh(token.value()));
    });
  }

  void signOut(const httplib::Request& req, httplib::Response& res) {
    withFields(req, res, [&](const Fields& f) {
      auto token = f.text("refreshToken");
      if (!token) return sendError(res, token.error());
      if (auto done = service_.accounts().signOut(token.value()); !done) return sendError(res, done.error());
      sendJson(res, {{"ok", true}});
    });
  }

  void me(const httplib::Request&, httplib::Response& res, const Principal& who) {
    auto user = service_.accounts().currentUser(who);
    if (!user) return sendError(res, user.error());
    sendJson(res, {{"user", userJson(user.value())}});
  }

  void profile(const httplib::Request& req, httplib::Response& res, const Principal& who) {
    withFields(req, res, [&](const Fields& f) {
      auto name = f.text("displayName");
      if (!name) return sendError(res, name.error());
      auto user = service_.accounts().updateDisplayName(who, name.value());
      if (!user) return sendError(res, user.error());
      sendJson(res, {{"user", userJson(user.value())}});
    });
  }

  static service::TreePath dataPath(const httplib::Request& req) {
    // The route patterns guarantee the prefix, so substr cannot start past the end:
    // "/v1/data/rooms/1" leaves "/rooms/1", and "/v1/data" leaves an empty view.
    return service::splitPath(std::string_view(req.path).substr(kDataPrefix.size()));
  }

  void getData(const httplib::Request& req, httplib::Response& res, const Principal& who) {
    auto value = service_.tree().get(who, dataPath(req));
    if (!value) return sendError(res, value.error());
    sendJson(res, value.value());
  }

  void setData(const httplib::Request& req, httplib::Response& res, const Principal& who) {
    if (auto done = service_.tree().set(who, dataPath(req), req.body); !done) return sendError(res, done.error());
    sendJson(res, {{"ok", true}});
  }

  service::Service& service_;
};

}  // namespace

void configureServer(httplib::Server& server, service::Service& service, const HttpSettings& settings, LogSink log) {
  // Copied out because the server keeps the factory after this call, when settings may be gone.
  // httplib takes ownership of the pool the factory returns.
  const auto threads = settings.threads;
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_payload_max_length(settings.maxBodyBytes);
  server.set_read_timeout(settings.readTimeoutSeconds, 0);
  server.set_write_timeout(settings.writeTimeoutSeconds, 0);
  server.set_keep_alive_timeout(settings.keepAliveSeconds);
  // Answers are small; without this, Nagle and delayed ACKs add ~40 ms to every keep-alive request.
  server.set_tcp_nodelay(true);

  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    requestStart = std::chrono::steady_clock::now();
    // cpp-httplib applies the payload limit to Content-Length bodies only; a chunked body would
    // be read in full whatever its size, so it is refused before it is read.
    if (req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos) {
      sendError(res, makeError(ErrorCode::InvalidArgument, "chunked request bodies are not accepted; send Content-Length"));
      // sendError has just set 400 for InvalidArgument, so 411 (Length Required) has to be set
      // after it.
      res.status = 411;
      // The body is still unread on the connection; if that stayed open, the leftover bytes could
      // be taken for the next request.
      res.set_header("Connection", "close");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  const auto maxBody = settings.maxBodyBytes;
  server.set_error_handler([maxBody](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return;  // a route already wrote its error
    if (res.status == 413 && req.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded")) {
      // cpp-httplib caps form-encoded bodies on its own (8 KiB), whatever the payload limit.
      return sendError(res, makeError(ErrorCode::TooLarge,
                                      "form-encoded bodies are limited to 8192 bytes; send application/json"));
    }
    if (res.status == 413) {
      return sendError(res, makeError(ErrorCode::TooLarge,
                                      "the request body is larger than " + std::to_string(maxBody) + " bytes"));
    }
    if (res.status == 404) return sendError(res, makeError(ErrorCode::NotFound, "no such endpoint"));
    // sendError writes 400 over the status, so the one already chosen is saved and put back
    // afterwards.
    const int status = res.status;
    sendError(res, makeError(ErrorCode::InvalidArgument, "the request could not be handled"));
    res.status = status;
  });

  // The exception's text is dropped: the client gets status 500 with a fixed message.
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    sendError(res, makeError(ErrorCode::StorageFailure, "internal error"));
  });

  server.set_logger([log = std::move(log)](const httplib::Request& req, const httplib::Response& res) {
    double ms = 0;
    // Empty when a request fails before the pre-routing hook, for example on an unreadable request
    // line; it is then logged with 0 ms. The reset keeps a later request on this thread from using
    // an old start.
    if (requestStart) {
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *requestStart).count();
      requestStart.reset();
    }
    if (log) log(requestLogLine(req.method, req.path, res.status, ms));
  });

  std::make_shared<Routes>(service)->install(server);
}

}  // namespace ludo::server
