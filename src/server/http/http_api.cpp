/*
 * Answers the HTTP API by turning requests into calls on the service and results into responses.
 * Handle is the blocking way in: a GET of the data tree goes to ReadTree, which yields stored
 * text, and the rest to Route, which yields JSON; both run inside Answer, where errors and
 * exceptions become responses. HandleAsync adds waits for room events, which finish later through
 * a callback. AwaitEventsInMemory, HandleSmallRead and StartSmallRead are shortcuts that may
 * decline a request, which the caller must then answer the ordinary way.
 */
#include "http_api.h"

#include <array>
#include <optional>

#include "coin_routes.h"
#include "server/core/deadline.h"
#include "http_errors.h"
#include "request_key.h"
#include "room_routes.h"
#include "target_path.h"

namespace ludo::server {
namespace {

using nlohmann::json;
using service::ErrorCode;
using service::MakeError;
using service::Principal;
using service::Result;

constexpr std::string_view kDataPrefix = "/v1/data";

json UserJson(const service::UserInfo& user) {
    return {{"id", user.id}, {"email", user.email}, {"displayName", user.displayName}};
}

Result<json> SessionJson(const Result<service::SignedIn>& s, std::int64_t expiresIn) {
    if (!s) return s.error();
    return json{{"user", UserJson(s->user)},
                {"idToken", s->idToken},
                {"refreshToken", s->refreshToken},
                {"expiresIn", expiresIn}};
}

// Account requests carry a small JSON object of string fields.
class Fields {
public:
    static Result<Fields> Parse(const std::string& body) {
        auto parsed = json::parse(body, nullptr, false);
        if (parsed.is_discarded())
            return MakeError(ErrorCode::MalformedJson, "the request body is not valid JSON");
        if (!parsed.is_object())
            return MakeError(ErrorCode::MalformedJson, "the request body must be a JSON object");
        return Fields(std::move(parsed));
    }

    // A missing field reads as empty, so the service reports what is missing in its own terms.
    Result<std::string> Text(const char* name) const {
        auto it = body_.find(name);
        // An explicit null counts as missing too; a value of another type is an error, never
        // converted.
        if (it == body_.end() || it->is_null()) return std::string();
        if (!it->is_string())
            return MakeError(ErrorCode::InvalidArgument, std::string("\"") + name + "\" must be a string");
        return it->get<std::string>();
    }

private:
    // Private, so that Parse is the way to build one and body_ is known to be an object when Text
    // searches it.
    explicit Fields(json body) : body_(std::move(body)) {}
    json body_;
};

// The named string fields of the body, in order, or the first thing wrong with them.
template <std::size_t N>
Result<std::array<std::string, N>> TextFields(const HttpRequest& req,
                                              const std::array<const char*, N>& names) {
    auto fields = Fields::Parse(req.body());
    if (!fields) return fields.error();
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) {
        auto value = fields->Text(names[i]);
        // Stops at the first bad field, so with several wrong ones the order of `names` decides
        // which is reported.
        if (!value) return value.error();
        out[i] = std::move(value.value());
    }
    return out;
}

std::optional<std::string> BearerToken(const HttpRequest& req) {
    const auto header = req[http::field::authorization];
    constexpr std::string_view scheme = "Bearer ";
    // The scheme is matched exactly, capital B and one space included. "Bearer " with nothing
    // after it counts as no token, because the length must exceed the scheme's.
    if (header.size() <= scheme.size() || header.substr(0, scheme.size()) != scheme) return std::nullopt;
    return std::string(header.substr(scheme.size()));
}

bool IsDataPath(std::string_view path) {
    // The character after the prefix must be a slash or the end: "/v1/data" and "/v1/data/x"
    // match, "/v1/database" does not.
    return path.starts_with(kDataPrefix) &&
           (path.size() == kDataPrefix.size() || path[kDataPrefix.size()] == '/');
}

service::TreePath DataTreePath(std::string_view path) {
    // Call it only after IsDataPath has accepted the path: substr throws on a path shorter than
    // the prefix. For "/v1/data/a/b" SplitPath receives "/a/b", for "/v1/data" an empty string.
    return service::SplitPath(path.substr(kDataPrefix.size()));
}

// A GET of the data tree, answered from the stored text (ReadTree) rather than by Route.
bool IsTreeRead(const HttpRequest& req) {
    // The raw target is tested first, so other requests skip the decoding. A target that fails to
    // decode gives false and goes to Route, which decodes again and reports the error.
    if (req.method() != http::verb::get || !req.target().starts_with(kDataPrefix)) return false;
    auto decoded = DecodedPath(req.target());
    return decoded && IsDataPath(decoded.value());
}

}  // namespace

Lane HttpApi::LaneOf(const HttpRequest& req) {
    // Without a "?" find gives npos and substr keeps the whole target. The target is compared
    // undecoded, and for the two account paths the method is not considered.
    const auto target = req.target().substr(0, req.target().find('?'));
    if (target == "/v1/accounts/signin" || target == "/v1/accounts/signup") return Lane::Hashing;
    return req.method() == http::verb::get ? Lane::Reading : Lane::Writing;
}

bool HttpApi::IsApiPath(std::string_view path) {
    return path == "/health" || path == "/v1" || path.starts_with("/v1/");
}

Result<Principal> HttpApi::PrincipalOf(const HttpRequest& req) {
    // The header's presence settles the matter: a wrong operator key is refused even when a good
    // bearer token comes with it.
    if (auto key = req.find("X-Operator-Key"); key != req.end()) {
        if (service_.accounts().IsOperatorKey(key->value())) return Principal::OperatorAccess();
        return MakeError(ErrorCode::PermissionDenied, "the operator key is not accepted");
    }
    auto token = BearerToken(req);
    if (!token)
        return MakeError(ErrorCode::InvalidToken,
                         "an \"Authorization: Bearer <ID token>\" header is required");
    return service_.accounts().Authenticate(*token);
}

Result<json> HttpApi::Route(const HttpRequest& req, const RequestContext& context) {
    auto decoded = DecodedPath(req.target());
    // The order below matters: endpoints that need no principal come first, then unknown ones are
    // turned away, and only then are credentials checked.
    if (!decoded) return decoded.error();
    const std::string& path = decoded.value();
    const auto method = req.method();
    auto& accounts = service_.accounts();
    const auto idSeconds = accounts.settings().idTokenSeconds;

    if (method == http::verb::get && path == "/health") {
        // Ok only when the storage takes writes, not merely answers.
        if (auto ok = service_.storage().Ping(); !ok) return ok.error();
        return json{{"status", "ok"}, {"writable", true}};
    }
    if (method == http::verb::post && path == "/v1/accounts/signup") {
        auto f = TextFields<3>(req, {"email", "password", "displayName"});
        if (!f) return f.error();
        auto key = RequestKeyOf(req);
        if (!key) return key.error();
        return SessionJson(accounts.SignUp((*f)[0], (*f)[1], (*f)[2], context.clientAddress, *key), idSeconds);
    }
    if (method == http::verb::post && path == "/v1/accounts/signin") {
        auto f = TextFields<2>(req, {"email", "password"});
        if (!f) return f.error();
        return SessionJson(accounts.SignIn((*f)[0], (*f)[1], context.clientAddress), idSeconds);
    }
    if (method == http::verb::post && path == "/v1/accounts/refresh") {
        auto f = TextFields<1>(req, {"refreshToken"});
        if (!f) return f.error();
        return SessionJson(accounts.Refresh((*f)[0]), idSeconds);
    }
    if (method == http::verb::post && path == "/v1/accounts/signout") {
        auto f = TextFields<1>(req, {"refreshToken"});
        if (!f) return f.error();
        if (auto done = accounts.SignOut((*f)[0]); !done) return done.error();
        return json{{"ok", true}};
    }

    // Must stay ahead of PrincipalOf, since a callback carries no player's token and would be
    // refused there.
    if (IsRewardCallback(method, path)) return RouteRewardCallback(service_.coins(), req.body());

    const bool me = path == "/v1/accounts/me" && method == http::verb::get;
    const bool profile = path == "/v1/accounts/profile" && method == http::verb::post;
    const bool data = IsDataPath(path) && method == http::verb::put;  // a GET is ReadTree's
    const bool rooms = IsRoomPath(path);
    const bool coins = IsCoinPath(path);
    // Comes before authentication, so an unknown endpoint gets NotFound rather than a demand for a
    // token. Rooms and coins match by path alone; a wrong method there is judged by their own
    // routers, after the credentials.
    if (!me && !profile && !data && !rooms && !coins) return MakeError(ErrorCode::NotFound, "no such endpoint");

    auto who = PrincipalOf(req);
    if (!who) return who.error();
    // The principal comes from the credentials alone; the address is added here, before any
    // service call that receives it.
    who->address = context.clientAddress;
    if (rooms) return RouteRoom(service_.rooms(), *who, method, path, req.body());
    if (coins) return RouteCoins(service_.coins(), *who, method, path, req.body());
    if (me) {
        auto user = accounts.CurrentUser(*who);
        if (!user) return user.error();
        return json{{"user", UserJson(*user)}};
    }
    if (profile) {
        auto f = TextFields<1>(req, {"displayName"});
        if (!f) return f.error();
        auto user = accounts.UpdateDisplayName(*who, (*f)[0]);
        if (!user) return user.error();
        return json{{"user", UserJson(*user)}};
    }
    // Only a PUT to the data tree is left at this point, the other four cases having returned.
    const auto treePath = DataTreePath(path);
    auto key = RequestKeyOf(req);
    if (!key) return key.error();
    // A named local, so the terms are still in place while Set runs; an unnamed temporary would be
    // gone before the next statement.
    const service::WriteTermsScope terms(
        TreeWriteTerms(req, context, service::PathKey(treePath), *key, accounts.settings().requestKeySeconds));
    if (auto done = service_.tree().Set(*who, treePath, req.body(), SubmitIdOf(req, *key)); !done) return done.error();
    return json{{"ok", true}};
}

void HttpApi::LogFailure(const RequestContext& context, const std::string& what) {
    if (log_) log_(MessageLogLine("error", what, context.requestId));
}

HttpResponse HttpApi::InternalError(const RequestContext& context) {
    // Built with ErrorResponse directly, because Answer withholds a StorageFailure's message and
    // itself calls this method. The request id lets a caller's report be matched to the log line.
    return ErrorResponse(
        MakeError(ErrorCode::StorageFailure, "internal error; request " + context.requestId));
}

template <class Body>
HttpResponse HttpApi::Answer(Result<Body> result, const RequestContext& context) {
    if (result) return JsonResponse(std::move(result.value()));
    // The detail is logged whatever the error's code, so a StorageFailure that carries one leaves
    // two log lines: the detail here and the message below.
    if (!result.error().detail.empty()) LogFailure(context, result.error().detail);
    if (result.error().code != ErrorCode::StorageFailure) return ErrorResponse(result.error());
    // A storage's own words can name tables, paths or other users' keys: they go to the log only.
    LogFailure(context, result.error().message);
    return InternalError(context);
}

template <class Fn>
HttpResponse HttpApi::Answer(const RequestContext& context, Fn&& route) {
    try {
        // The route runs inside the try, and so does building its response, so an exception from
        // either is logged and ends in InternalError.
        return Answer(route(), context);
    } catch (const std::exception& ex) {
        LogFailure(context, std::string("exception: ") + ex.what());
    } catch (...) {
        LogFailure(context, "unknown exception");
    }
    return InternalError(context);
}

void HttpApi::HandleAsync(const HttpRequest& req, const RequestContext& context,
                          std::function<void(HttpResponse)> done, service::RoomService::Runner run) {
    try {
        auto decoded = DecodedPath(req.target());
        // An undecodable target is treated as "no wait" rather than as an error here, so it falls
        // through to Handle, where the decoding error is answered.
        auto wait = decoded ? EventsWaitOf(req.method(), *decoded, req.target(),
                                           service_.rooms().settings().maxWaitSeconds)
                            : Result<std::optional<EventsWait>>(std::optional<EventsWait>());
        // `wait` has three states: an error, answered below; an empty optional, meaning an
        // ordinary request for Handle; and a wait to be started.
        if (wait && *wait) {
            auto who = PrincipalOf(req);
            if (!who) return done(Answer<json>(who.error(), context));
            who->address = context.clientAddress;
            // Shared, so that copies of the callback below all refer to the one `done`.
            auto shared = std::make_shared<std::function<void(HttpResponse)>>(std::move(done));
            // The callback may run after this method has returned, so it holds its own copy of the
            // context. It also holds `this`, so the HttpApi must outlive the waits it starts.
            service_.rooms().AwaitEvents(
                *who, (*wait)->code, (*wait)->after, (*wait)->waitSeconds,
                [this, context, shared](Result<json> events) {
                    // The server's clock, against which clients count the turn's time left.
                    if (events) (*events)["now"] = service_.rooms().NowMillis();
                    (*shared)(Answer(events, context));
                }, std::move(run));
            return;
        }
        if (!wait) return done(Answer<json>(wait.error(), context));
    } catch (const std::exception& ex) {
        LogFailure(context, std::string("exception: ") + ex.what());
        return done(InternalError(context));
    }
    // Outside the try, as Handle turns exceptions from its routes into responses itself.
    done(Handle(req, context));
}

bool HttpApi::AwaitEventsInMemory(const HttpRequest& req, const RequestContext& context,
                                  service::RoomService::Runner quick, service::RoomService::Runner run,
                                  std::function<void(HttpResponse)> done) {
    try {
        // The cheap tests come first, so other requests cost no decoding or authentication. Each
        // early false in this method leaves `done` uncalled, and the caller still owes the request
        // an answer.
        if (req.method() != http::verb::get || !IsRoomPath(req.target())) return false;
        auto decoded = DecodedPath(req.target());
        if (!decoded) return false;
        auto wait = EventsWaitOf(req.method(), *decoded, req.target(), service_.rooms().settings().maxWaitSeconds);
        if (!wait || !*wait) return false;
        auto who = PrincipalOf(req);
        // A refusal is not answered here; it is found again and reported when the request takes
        // the ordinary way.
        if (!who) return false;
        auto shared = std::make_shared<std::function<void(HttpResponse)>>(std::move(done));
        return service_.rooms().AwaitEventsInMemory(
            *who, (*wait)->code, (*wait)->after, (*wait)->waitSeconds,
            [this, context, shared](Result<json> events) {
                    // The server's clock, against which clients count the turn's time left.
                    if (events) (*events)["now"] = service_.rooms().NowMillis();
                    (*shared)(Answer(events, context));
                }, std::move(quick),
            std::move(run));
    } catch (const std::exception&) {
        return false;  // its lane answers it, and logs what went wrong
    }
}

Result<JsonText> HttpApi::ReadTree(const HttpRequest& req) {
    auto read = SmallReadOf(req);
    if (!read) return read.error();
    // The optional inside `read` is used without a test: Handle comes here only after IsTreeRead,
    // which accepts a request on the same method and path conditions that make SmallReadOf fill
    // it.
    auto text = service_.tree().GetText(read.value()->who, read.value()->path);
    if (!text) return text.error();
    return JsonText{std::move(text.value())};
}

HttpResponse HttpApi::Handle(const HttpRequest& req, const RequestContext& context) {
    // Declared before the branch, so the request's deadline is in force for tree reads and routed
    // requests alike until Handle returns.
    const service::DeadlineScope deadline(context.deadline);
    if (IsTreeRead(req)) return Answer(context, [&] { return ReadTree(req); });
    auto res = Answer(context, [&] { return Route(req, context); });
    // Only a success is changed to "created"; a failed attempt to create a room keeps its error
    // status.
    if (res.result() == http::status::ok) {
        if (auto path = DecodedPath(req.target()); path && CreatesRoom(req.method(), *path))
            res.result(http::status::created);
    }
    return res;
}

Result<std::optional<HttpApi::SmallRead>> HttpApi::SmallReadOf(const HttpRequest& req) {
    // Three outcomes: an empty optional for a request that is not a tree read, an error for a bad
    // target or refused credentials, and otherwise who reads which path. The path is settled
    // before the credentials are looked at.
    if (req.method() != http::verb::get || !req.target().starts_with(kDataPrefix))
        return std::optional<SmallRead>();
    auto decoded = DecodedPath(req.target());
    if (!decoded) return decoded.error();
    if (!IsDataPath(decoded.value())) return std::optional<SmallRead>();
    auto who = PrincipalOf(req);
    if (!who) return who.error();
    return std::optional(SmallRead{std::move(who.value()), DataTreePath(decoded.value())});
}

std::optional<HttpResponse> HttpApi::HandleSmallRead(const HttpRequest& req, const RequestContext& context,
                                                     std::size_t maxRows) {
    if (!service_.storage().ReadsAreLocal()) return std::nullopt;
    // The lambda can return only text or an error, so this flag carries the third outcome, "not
    // answered here". The response made from the empty JsonText is then thrown away.
    bool elsewhere = false;
    auto res = Answer(context, [&]() -> Result<JsonText> {
        auto read = SmallReadOf(req);
        // Unlike StartSmallRead, a refusal is answered at once, as an error response.
        if (!read) return read.error();
        if (!read.value()) {
            elsewhere = true;
            return JsonText{};
        }
        auto text = service_.tree().GetSmallText(read.value()->who, read.value()->path, maxRows);
        if (!text) return text.error();
        if (!text.value()) {
            elsewhere = true;
            return JsonText{};
        }
        return JsonText{std::move(*text.value())};
    });
    if (elsewhere) return std::nullopt;
    return res;
}

bool HttpApi::StartSmallRead(const HttpRequest& req, const RequestContext& context, std::size_t maxRows,
                             const SmallReader& read, std::function<void(std::optional<HttpResponse>)> done) {
    try {
        auto target = SmallReadOf(req);
        // False means that no read was started and `done` will not be called from here; the caller
        // must answer the request another way.
        if (!target || !target.value()) return false;  // its lane answers a refusal
        // Copied, because the callback needs the path and may run when `target` is gone.
        const auto path = target.value()->path;
        // Permission is checked before any rows are asked for, as the callback works from rows and
        // path alone and no longer knows who asked.
        if (!service::TreeService::CheckRead(target.value()->who, path)) return false;
        return read(path, maxRows, [this, context, path, done = std::move(done)](Result<service::SmallSubtree> rows) {
            // Only a successful read without a value is handed back as nullopt. A failed one goes
            // on into SmallText, within Answer, and so ends as a logged error response.
            if (rows && !rows.value()) return done(std::nullopt);
            done(Answer(context, [&]() -> Result<JsonText> {
                auto text = service::TreeService::SmallText(path, rows);
                if (!text) return text.error();
                return JsonText{std::move(*text.value())};
            }));
        });
    } catch (const std::exception&) {
        return false;  // its lane answers it, and logs what went wrong
    }
}

}  // namespace ludo::server
