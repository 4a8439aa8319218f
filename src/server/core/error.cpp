/*
 * Maps an error code to a fixed text spelled like its enumerator. The mapping is one switch
 * without state or allocation, so it can be called from several threads at once. A number that
 * matches no enumerator gets a fallback text instead of failing.
 */
#include "error.h"

namespace ludo::service {

// The returned view points at a string literal, so it stays valid for the whole run and can be
// kept without a copy.
std::string_view ErrorName(ErrorCode code) {
    // There is no default label on purpose of coverage: a compiler that warns about unhandled
    // enumerators can then name a code that was added to the enum but not here. A default would
    // silence that warning.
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
        case ErrorCode::RoomNotFound:
            return "RoomNotFound";
        case ErrorCode::RoomFull:
            return "RoomFull";
        case ErrorCode::NotYourTurn:
            return "NotYourTurn";
        case ErrorCode::NotOffered:
            return "NotOffered";
        case ErrorCode::NotYourSeat:
            return "NotYourSeat";
        case ErrorCode::RoomNotStarted:
            return "RoomNotStarted";
        case ErrorCode::RoomEnded:
            return "RoomEnded";
        case ErrorCode::NotHost:
            return "NotHost";
        case ErrorCode::RoomNotFull:
            return "RoomNotFull";
        case ErrorCode::AlreadyStarted:
            return "AlreadyStarted";
        case ErrorCode::WrongPhase:
            return "WrongPhase";
        case ErrorCode::StaleIntent:
            return "StaleIntent";
        case ErrorCode::CoinsNotConfirmed:
            return "CoinsNotConfirmed";
        case ErrorCode::RequestWaiting:
            return "RequestWaiting";
        case ErrorCode::AdNotCredited:
            return "AdNotCredited";
        case ErrorCode::BadSignature:
            return "BadSignature";
        case ErrorCode::OutcomeUnknown:
            return "OutcomeUnknown";
        case ErrorCode::StaleWrite:
            return "StaleWrite";
        case ErrorCode::RequestKeyReused:
            return "RequestKeyReused";
        case ErrorCode::UnknownReaction:
            return "UnknownReaction";
    }
    // Reached when the value is no enumerator. The enum has int as its fixed underlying type, so a
    // cast such as static_cast<ErrorCode>(99) is legal, matches no case and ends here; without
    // this return the function would run off its end.
    return "Unknown";
}

}  // namespace ludo::service
