#include "http_api.h"

#include <array>
#include <optional>

#include "http_errors.h"
#include "target_path.h"

namespace ludo::server {
namespace {

using nlohmann::json;
using service::ErrorCode;
using service::makeError;
using service::Principal;
using service::Result;

constexpr std::string_view kDataPrefix = "/v1/data";

json userJson(const service::UserInfo& user) {
    return {{"id", user.id}, {"email", user.email}, {"displayName", user.displayName}};
}

Result<json> sessionJson(const Result<service::SignedIn>& s, std::int64_t expiresIn) {
    if (!s) return s.error();
    return json{{"user", userJson(s->user)},
                {"idToken", s->idToken},
                {"refreshToken", s->refreshToken},
                {"expiresIn", expiresIn}};
}

// Account requests carry a small JSON object of string fields.
class Fields {
public:
    static Result<Fields> parse(const std::string& body) {
        auto parsed = json::parse(body, nullptr, false);
        if (parsed.is_discarded())
            return makeError(ErrorCode::MalformedJson, "the request body is not valid JSON");
        if (!parsed.is_object())
            return makeError(ErrorCode::MalformedJson, "the request body must be a JSON object");
        return Fields(std::move(parsed));
    }

    // A missing field reads as empty, so the service reports what is missing in its own terms.
    Result<std::string> text(const char* name) const {
        auto it = body_.find(name);
        if (it == body_.end() || it->is_null()) return std::string();
        if (!it->is_string())
            return makeError(ErrorCode::InvalidArgument, std::string("\"") + name + "\" must be a string");
        return it->get<std::string>();
    }

private:
    explicit Fields(json body) : body_(std::move(body)) {}
    json body_;
};

// The named string fields of the body, in order, or the first thing wrong with them.
template <std::size_t N>
Result<std::array<std::string, N>> textFields(const HttpRequest& req,
                                              const std::array<const char*, N>& names) {
    auto fields = Fields::parse(req.body());
    if (!fields) return fields.error();
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) {
        auto value = fields->text(names[i]);
        if (!value) return value.error();
        out[i] = std::move(value.value());
    }
    return out;
}

std::optional<std::string> bearerToken(const HttpRequest& req) {
    const auto header = req[http::field::authorization];
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size() || header.substr(0, scheme.size()) != scheme) return std::nullopt;
    return std::string(header.substr(scheme.size()));
}

bool isDataPath(std::string_view path) {
    return path.starts_with(kDataPrefix) &&
           (path.size() == kDataPrefix.size() || path[kDataPrefix.size()] == '/');
}

}  // namespace

Lane HttpApi::laneOf(const HttpRequest& req) {
    const auto target = req.target().substr(0, req.target().find('?'));
    if (target == "/v1/accounts/signin" || target == "/v1/accounts/signup") return Lane::Hashing;
    return req.method() == http::verb::get ? Lane::Reading : Lane::Writing;
}

Result<Principal> HttpApi::principalOf(const HttpRequest& req) {
    if (auto key = req.find("X-Operator-Key"); key != req.end()) {
        if (service_.accounts().isOperatorKey(key->value())) return Principal::operatorAccess();
        return makeError(ErrorCode::PermissionDenied, "the operator key is not accepted");
    }
    auto token = bearerToken(req);
    if (!token)
        return makeError(ErrorCode::InvalidToken,
                         "an \"Authorization: Bearer <ID token>\" header is required");
    return service_.accounts().authenticate(*token);
}

Result<json> HttpApi::route(const HttpRequest& req, const RequestContext& context) {
    auto decoded = decodedPath(req.target());
    if (!decoded) return decoded.error();
    const std::string& path = decoded.value();
    const auto method = req.method();
    auto& accounts = service_.accounts();
    const auto idSeconds = accounts.settings().idTokenSeconds;

    if (method == http::verb::get && path == "/health") {
        if (auto ok = service_.storage().ping(); !ok)
            return makeError(ErrorCode::Unavailable, "the storage does not answer");
        return json{{"status", "ok"}};
    }
    if (method == http::verb::post && path == "/v1/accounts/signup") {
        auto f = textFields<3>(req, {"email", "password", "displayName"});
        if (!f) return f.error();
        return sessionJson(accounts.signUp((*f)[0], (*f)[1], (*f)[2], context.clientAddress), idSeconds);
    }
    if (method == http::verb::post && path == "/v1/accounts/signin") {
        auto f = textFields<2>(req, {"email", "password"});
        if (!f) return f.error();
        return sessionJson(accounts.signIn((*f)[0], (*f)[1], context.clientAddress), idSeconds);
    }
    if (method == http::verb::post && path == "/v1/accounts/refresh") {
        auto f = textFields<1>(req, {"refreshToken"});
        if (!f) return f.error();
        return sessionJson(accounts.refresh((*f)[0]), idSeconds);
    }
    if (method == http::verb::post && path == "/v1/accounts/signout") {
        auto f = textFields<1>(req, {"refreshToken"});
        if (!f) return f.error();
        if (auto done = accounts.signOut((*f)[0]); !done) return done.error();
        return json{{"ok", true}};
    }

    const bool me = path == "/v1/accounts/me" && method == http::verb::get;
    const bool profile = path == "/v1/accounts/profile" && method == http::verb::post;
    const bool data = isDataPath(path) && (method == http::verb::get || method == http::verb::put);
    if (!me && !profile && !data) return makeError(ErrorCode::NotFound, "no such endpoint");

    auto who = principalOf(req);
    if (!who) return who.error();
    if (me) {
        auto user = accounts.currentUser(*who);
        if (!user) return user.error();
        return json{{"user", userJson(*user)}};
    }
    if (profile) {
        auto f = textFields<1>(req, {"displayName"});
        if (!f) return f.error();
        auto user = accounts.updateDisplayName(*who, (*f)[0]);
        if (!user) return user.error();
        return json{{"user", userJson(*user)}};
    }
    const auto treePath = service::splitPath(std::string_view(path).substr(kDataPrefix.size()));
    if (method == http::verb::get) return service_.tree().get(*who, treePath);
    if (auto done = service_.tree().set(*who, treePath, req.body()); !done) return done.error();
    return json{{"ok", true}};
}

void HttpApi::logFailure(const RequestContext& context, const std::string& what) {
    if (log_) log_(messageLogLine("error", what, context.requestId));
}

HttpResponse HttpApi::handle(const HttpRequest& req, const RequestContext& context) {
    try {
        auto result = route(req, context);
        if (result) return jsonResponse(*result);
        if (result.error().code != ErrorCode::StorageFailure) return errorResponse(result.error());
        // A storage's own words can name tables, paths or other users' keys: they go to the log only.
        logFailure(context, result.error().message);
    } catch (const std::exception& ex) {
        logFailure(context, std::string("exception: ") + ex.what());
    } catch (...) {
        logFailure(context, "unknown exception");
    }
    return errorResponse(
        makeError(ErrorCode::StorageFailure, "internal error; request " + context.requestId));
}

}  // namespace ludo::server
