#include "error.h"

namespace ludo::service {

std::string_view ErrorName(ErrorCode code) {
    switch (code) {
        case ErrorCode::EmailAlreadyInUse:
            return "EmailAlreadyInUse";
        case ErrorCode::InvalidEmail:
            return "InvalidEmail";
        case ErrorCode::WrongPassword:
            return "WrongPassword";
        case ErrorCode::UserNotFound:
            return "UserNotFound";
        case ErrorCode::WeakPassword:
            return "WeakPassword";
        case ErrorCode::MissingEmail:
            return "MissingEmail";
        case ErrorCode::MissingPassword:
            return "MissingPassword";
        case ErrorCode::TooManyAttempts:
            return "TooManyAttempts";
        case ErrorCode::InvalidToken:
            return "InvalidToken";
        case ErrorCode::PermissionDenied:
            return "PermissionDenied";
        case ErrorCode::MalformedJson:
            return "MalformedJson";
        case ErrorCode::BadPath:
            return "BadPath";
        case ErrorCode::TooLarge:
            return "TooLarge";
        case ErrorCode::InvalidArgument:
            return "InvalidArgument";
        case ErrorCode::NotFound:
            return "NotFound";
        case ErrorCode::StorageFailure:
            return "StorageFailure";
        case ErrorCode::Unavailable:
            return "Unavailable";
        case ErrorCode::NotSignedIn:
            return "NotSignedIn";
        case ErrorCode::BadPathEncoding:
            return "BadPathEncoding";
        case ErrorCode::QuotaExceeded:
            return "QuotaExceeded";
        case ErrorCode::UnsupportedEncoding:
            return "UnsupportedEncoding";
        case ErrorCode::HeadersTooLarge:
            return "HeadersTooLarge";
    }
    return "Unknown";
}

}  // namespace ludo::service
