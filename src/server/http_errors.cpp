/*
 * Maps service error codes to HTTP statuses and writes the JSON error answer; sendError takes both
 * the status and the body from the same Error.
 */
#include "http_errors.hpp"

#include <nlohmann/json.hpp>

namespace ludo::server {

using service::ErrorCode;

int httpStatusFor(ErrorCode code) {
  // There is no default case, so compilers that check enum switches can point out a new code
  // without a status. Such a value ends up as 500.
  switch (code) {
    case ErrorCode::EmailAlreadyInUse: return 409;
    case ErrorCode::WrongPassword:
    case ErrorCode::InvalidToken:
    case ErrorCode::NotSignedIn: return 401;
    case ErrorCode::UserNotFound:
    case ErrorCode::NotFound: return 404;
    case ErrorCode::PermissionDenied: return 403;
    case ErrorCode::TooManyAttempts: return 429;
    case ErrorCode::TooLarge: return 413;
    case ErrorCode::StorageFailure: return 500;
    case ErrorCode::Unavailable: return 503;
    case ErrorCode::InvalidEmail:
    case ErrorCode::WeakPassword:
    case ErrorCode::MissingEmail:
    case ErrorCode::MissingPassword:
    case ErrorCode::MalformedJson:
    case ErrorCode::BadPath:
    case ErrorCode::InvalidArgument: return 400;
  }
  return 500;
}

void sendError(httplib::Response& res, const service::Error& error) {
  nlohmann::json body = {{"error",
                          {{"code", static_cast<int>(error.code)},
                           {"name", std::string(service::errorName(error.code))},
                           {"message", error.message}}}};
  res.status = httpStatusFor(error.code);
  // A message that is not valid UTF-8 is repaired here, since dump() would otherwise throw while
  // an error is being reported.
  res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

}  // namespace ludo::server
