/*
 * Maps a service error code to an English sentence for the player. The text is not translated
 * here; ReactionRefusalText, for one, passes it through words::Say.
 */
#include "refusal_text.h"

#include "server/core/error.h"

namespace online {

std::string RefusalText(int errorCode) {
    using ludo::service::ErrorCode;
    // The code arrives as a plain int, so a value without a case of its own is possible and falls
    // to the default text.
    switch (static_cast<ErrorCode>(errorCode)) {
        case ErrorCode::NotYourTurn: return "It is not your turn";
        case ErrorCode::NotOffered: return "That token cannot move with this roll";
        case ErrorCode::WrongPhase: return "Roll the die or move a token, as the turn asks";
        case ErrorCode::StaleIntent: return "That tap came too late: the turn has moved on";
        case ErrorCode::NotYourSeat: return "You have no seat in this room";
        case ErrorCode::RoomNotStarted: return "The match has not started yet";
        case ErrorCode::RoomEnded: return "The match has ended";
        case ErrorCode::Unavailable: return "The server cannot be reached: check the connection and tap again";
        default: return "The server did not take that tap: try again";
    }
}

}  // namespace online
