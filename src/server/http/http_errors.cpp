/*
 * Turns service errors and JSON values into HTTP answers. An error is written as a JSON object
 * through the same path as a successful body, which starts out as 200, and then has its status
 * replaced by the one chosen for its code. The functions share no state, so any thread may call
 * them. The answers leave here without a request id or a Content-Length; the session adds both
 * before writing.
 */
#include "http_errors.h"

namespace ludo::server {

using service::ErrorCode;

http::status HttpStatusFor(ErrorCode code) {
    switch (code) {
        case ErrorCode::EmailAlreadyInUse:
        case ErrorCode::RoomFull:
        case ErrorCode::NotYourTurn:
        case ErrorCode::NotOffered:
        case ErrorCode::RoomNotStarted:
        case ErrorCode::RoomEnded:
        case ErrorCode::RoomNotFull:
        case ErrorCode::AlreadyStarted:
        case ErrorCode::WrongPhase:
        case ErrorCode::StaleIntent:
        case ErrorCode::CoinsNotConfirmed:
        case ErrorCode::RequestWaiting:
        case ErrorCode::AdNotCredited:
        case ErrorCode::StaleWrite:
            return http::status::conflict;
        case ErrorCode::RequestKeyReused:
            return http::status::unprocessable_entity;
        case ErrorCode::UnknownReaction:
            return http::status::bad_request;
        case ErrorCode::WrongPassword:
        case ErrorCode::InvalidToken:
        case ErrorCode::NotSignedIn:
            return http::status::unauthorized;
        case ErrorCode::UserNotFound:
        case ErrorCode::NotFound:
        case ErrorCode::RoomNotFound:
            return http::status::not_found;
        case ErrorCode::PermissionDenied:
        case ErrorCode::BadSignature:
        case ErrorCode::NotYourSeat:
        case ErrorCode::NotHost:
            return http::status::forbidden;
        case ErrorCode::TooManyAttempts:
            return http::status::too_many_requests;
        case ErrorCode::TooLarge:
        case ErrorCode::QuotaExceeded:
            return http::status::payload_too_large;
        case ErrorCode::UnsupportedEncoding:
            return http::status::unsupported_media_type;
        case ErrorCode::HeadersTooLarge:
            return http::status::request_header_fields_too_large;
        case ErrorCode::StorageFailure:
            return http::status::internal_server_error;
        case ErrorCode::Unavailable:
            return http::status::service_unavailable;
        // Not 503: a client that repeats whatever answered 503 must not repeat this unasked.
        case ErrorCode::OutcomeUnknown:
            return http::status::gateway_timeout;
        case ErrorCode::InvalidEmail:
        case ErrorCode::WeakPassword:
        case ErrorCode::MissingEmail:
        case ErrorCode::MissingPassword:
        case ErrorCode::MalformedJson:
        case ErrorCode::BadPath:
        case ErrorCode::BadPathEncoding:
        case ErrorCode::InvalidArgument:
            return http::status::bad_request;
    }
    // Reached only by a value no case lists. Without a default label, compilers that check enum
    // switches can warn about a newly added code; until it gets a case it answers 500.
    return http::status::internal_server_error;
}

HttpResponse JsonResponse(const nlohmann::json& body) {
    // Compact output, with non-ASCII text left as UTF-8. The replace handler puts U+FFFD where
    // bytes are not valid UTF-8; the default handler would throw here instead.
    return JsonResponse(JsonText{body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

HttpResponse JsonResponse(JsonText body) {
    // 11 means HTTP/1.1; the session's Respond overwrites it with the request's own version, while
    // Refuse keeps it.
    HttpResponse res{http::status::ok, 11};
    res.set(http::field::content_type, "application/json");
    res.body() = std::move(body.text);
    return res;
}

HttpResponse ErrorResponse(const service::Error& error) {
    // The enumerator's number goes out to clients, so reordering the enum changes what they
    // receive.
    auto res = JsonResponse(nlohmann::json{{"error",
                              {{"code", static_cast<int>(error.code)},
                               {"name", std::string(service::ErrorName(error.code))},
                               {"message", error.message}}}});
    res.result(HttpStatusFor(error.code));
    // Zero means no advice on when to retry: 30 sends "Retry-After: 30", 0 sends no such header.
    if (error.retryAfterSeconds > 0) res.set(http::field::retry_after, std::to_string(error.retryAfterSeconds));
    return res;
}

}  // namespace ludo::server
