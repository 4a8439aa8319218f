/*
 * Keeps the server's account of a player's coins: it checks callers and input, lets the storage
 * record credits, ad sessions and payout holds, and reads balances back from there. An ad session
 * is opened first and finished later by the same user, while grants and signed callbacks enter the
 * ledger directly as credits. Tree writes for which Governs answers true belong in WriteGoverned,
 * which passes a new request on to WriteRequest and refuses other changes while a request waits.
 * The object holds only its settings and references to the storage and the clock.
 */
#include "coin_ledger.h"

#include <algorithm>
#include <charconv>

#include "crypto.h"
#include "payout/payout_address.h"

namespace ludo::service {
namespace {

constexpr std::string_view kConfirmedPrefix = "The server has confirmed ";
constexpr std::string_view kConfirmedSuffix = " of your coins";
constexpr std::size_t kMaxPlacementBytes = 64;
constexpr std::size_t kMaxSubmitIdBytes = 64;
constexpr std::size_t kMaxReasonBytes = 500;
// Twelve digits stay far below the 64-bit limit, so a "coin" text of allowed length cannot
// overflow in Digits.
constexpr std::size_t kMaxCoinDigits = 12;
constexpr std::int64_t kMaxGrant = 1'000'000'000;
constexpr std::size_t kSessionIdBytes = 16;
constexpr std::int64_t kMaxCallbackCoins = 10'000;
constexpr std::int64_t kCallbackSkewSeconds = 5 * 60;  // clocks of the network and the server differ a little
constexpr std::int64_t kForgetSessionsMillis = 24 * 60 * 60 * 1000;

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

bool IsWord(std::string_view text, std::size_t maxBytes) {
    return !text.empty() && text.size() <= maxBytes && std::all_of(text.begin(), text.end(), IsWordChar);
}

// The whole text must be consumed, so "12a" is refused, and so is a number too large for 64 bits.
// Leading zeros pass ("007" gives 7), and so does a minus sign, which is why a caller that needs a
// positive count must still check the value.
std::optional<std::int64_t> Digits(std::string_view text, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.front() == '+') return std::nullopt;
    return value;
}

Error UserOnly() { return MakeError(ErrorCode::PermissionDenied, "coins belong to a signed-in player"); }

// The text is empty for Credit, so this is meant for verdicts that refuse.
std::string AdRefusal(AdVerdict verdict, const CoinSettings& settings) {
    switch (verdict) {
        case AdVerdict::Unknown:
            return "this account opened no such ad session";
        case AdVerdict::AlreadyFinished:
            return "the ad session was finished before";
        case AdVerdict::TooEarly:
            return "the video ended sooner than " + std::to_string(settings.adSeconds) + " s after it started";
        case AdVerdict::OverHourlyCap:
            return "the account was credited for " + std::to_string(settings.adCreditsPerHour) +
                   " videos in the last hour";
        case AdVerdict::Credit:
            break;
    }
    return {};
}

}  // namespace

nlohmann::json BalanceJson(const CoinBalance& balance) {
    return {{"confirmed", balance.confirmed()}, {"held", balance.held}, {"paid", balance.paid}};
}

// A balance below zero is shown as 0, which also keeps a minus sign out of the text that
// ConfirmedCoinsIn reads back.
std::string NotConfirmedMessage(std::int64_t confirmed) {
    return std::string(kConfirmedPrefix) + std::to_string(std::max<std::int64_t>(confirmed, 0)) +
           std::string(kConfirmedSuffix);
}

std::optional<std::int64_t> ConfirmedCoinsIn(std::string_view message) {
    if (!message.starts_with(kConfirmedPrefix) || !message.ends_with(kConfirmedSuffix)) return std::nullopt;
    message.remove_prefix(kConfirmedPrefix.size());
    message.remove_suffix(kConfirmedSuffix.size());
    // The largest signed 64-bit number has 19 digits, so whatever count NotConfirmedMessage wrote
    // fits.
    return Digits(message, 19);
}

Result<std::string> CoinLedger::OpenAdSession(const Principal& who, std::string_view placement) {
    if (who.isOperator()) return UserOnly();
    if (!IsWord(placement, kMaxPlacementBytes)) {
        return MakeError(ErrorCode::InvalidArgument, "\"placement\" must be 1 to 64 letters, digits, '-', '_' or '.'");
    }
    const auto now = clock_.NowMillis();
    AdSessionRecord session{RandomHex(kSessionIdBytes), who.userId, std::string(placement), now};
    if (auto opened = storage_.OpenAdSession(session, now - kForgetSessionsMillis); !opened) return opened.error();
    return session.id;
}

Result<CoinBalance> CoinLedger::FinishAdSession(const Principal& who, std::string_view sessionId) {
    if (who.isOperator()) return UserOnly();
    // The settings count the video's length in seconds and the rules in milliseconds: 15 s becomes
    // 15000.
    AdFinishRequest finish{std::string(sessionId), who.userId, clock_.NowMillis(),
                           AdRules{settings_.adSeconds * 1000, settings_.adCreditsPerHour, settings_.creditPerVideo}};
    // Session ids are 16 random bytes written as 32 hex digits. An id that is longer, empty or
    // holds other characters cannot be one of them, so it is answered as Unknown without asking
    // the storage.
    auto verdict = IsWord(sessionId, 2 * kSessionIdBytes) ? storage_.FinishAdSession(finish)
                                                          : Result<AdVerdict>(AdVerdict::Unknown);
    if (!verdict) return verdict.error();
    if (verdict.value() != AdVerdict::Credit) {
        return MakeError(ErrorCode::AdNotCredited, AdRefusal(verdict.value(), settings_));
    }
    // The balance is a separate read after the finish, so it can already include other changes
    // made in between.
    return storage_.ReadCoinBalance(who.userId);
}

Result<CoinBalance> CoinLedger::Balance(const Principal& who) {
    if (who.isOperator()) return UserOnly();
    return storage_.ReadCoinBalance(who.userId);
}

Result<CoinBalance> CoinLedger::Grant(const std::string& userId, std::int64_t amount, std::string_view reason) {
    if (amount < 1 || amount > kMaxGrant) {
        return MakeError(ErrorCode::InvalidArgument, "a grant is 1 to " + std::to_string(kMaxGrant) + " coins");
    }
    if (reason.empty() || reason.size() > kMaxReasonBytes) {
        return MakeError(ErrorCode::InvalidArgument, "a grant needs a reason of at most 500 bytes");
    }
    auto account = storage_.FindAccountById(userId);
    if (!account) return account.error();
    if (!account.value()) return MakeError(ErrorCode::NotFound, "no account has the id " + userId);
    // The id is random for each call, so calling Grant twice with the same arguments credits
    // twice; unlike Reward, nothing here recognises a repeat.
    CoinCredit credit{"grant:" + RandomHex(kSessionIdBytes), userId, amount, "grant", std::string(reason),
                      clock_.NowMillis()};
    if (auto inserted = storage_.InsertCoinCredit(credit); !inserted) return inserted.error();
    return storage_.ReadCoinBalance(userId);
}

std::string RewardCallbackMessage(const RewardCallback& callback) {
    return callback.transaction + "\n" + callback.user + "\n" + std::to_string(callback.amount) + "\n" +
           std::to_string(callback.timestamp);
}

// The checks run from cheap to costly: settings, shape and amount first, then signature and age,
// and the storage is asked only for a callback that passed them all.
Result<bool> CoinLedger::Reward(const RewardCallback& callback) {
    if (!settings_.ledger || settings_.callbackKey.empty()) {
        return MakeError(ErrorCode::NotFound, "this server takes no reward callbacks");
    }
    // The allowed characters leave out the newline that separates the signed lines. Otherwise
    // "a\nb" with user "c" and "a" with user "b\nc" would give the same message, and one signature
    // would fit both.
    if (!IsWord(callback.transaction, kMaxSubmitIdBytes) || !IsWord(callback.user, kMaxSubmitIdBytes)) {
        return MakeError(ErrorCode::InvalidArgument,
                         "\"transaction\" and \"user\" are 1 to 64 letters, digits, '-', '_' or '.'");
    }
    if (callback.amount < 1 || callback.amount > kMaxCallbackCoins) {
        return MakeError(ErrorCode::InvalidArgument,
                         "\"amount\" is 1 to " + std::to_string(kMaxCallbackCoins) + " coins");
    }
    const auto expected = HmacSha256Hex(settings_.callbackKey, RewardCallbackMessage(callback));
    // The expected value is lower-case hex and the comparison is exact, so a signature sent in
    // upper case is refused.
    if (!SecretsEqual(expected, callback.signature)) {
        return MakeError(ErrorCode::BadSignature, "the callback is not signed with the callback key");
    }
    const auto now = clock_.NowSeconds();
    // Both ends are included: with now at 10000 and a maximum age of 3600 s, timestamps from 6400
    // to 10300 are accepted.
    if (callback.timestamp < now - settings_.callbackMaxAgeSeconds || callback.timestamp > now + kCallbackSkewSeconds) {
        return MakeError(ErrorCode::BadSignature, "the callback was signed too long ago, or in the future");
    }
    auto account = storage_.FindAccountById(callback.user);
    if (!account) return account.error();
    if (!account.value()) return MakeError(ErrorCode::NotFound, "no account has the id " + callback.user);
    // The id is built from the network's transaction, so a repeat carries the same id, and the
    // prefix keeps it apart from "grant:" ids. The storage's answer is passed on as the result.
    return storage_.InsertCoinCredit({"network:" + callback.transaction, callback.user, callback.amount, "network", "",
                                      clock_.NowMillis()});
}

Result<CoinBalance> CoinLedger::BalanceOf(const std::string& userId) { return storage_.ReadCoinBalance(userId); }

// With the ledger on, Users/<id>, Users/<id>/withdraw and paths below the latter are governed;
// Users/<id>/name is not, because its third part differs. With the ledger off nothing is.
bool CoinLedger::Governs(const TreePath& path) const {
    return settings_.ledger && path.size() >= 2 && path[0] == "Users" && (path.size() == 2 || path[2] == "withdraw");
}

Result<bool> CoinLedger::RequestWaits(const std::string& userId) {
    auto balance = storage_.ReadCoinBalance(userId);
    if (!balance) return balance.error();
    return balance->held > 0;
}

// Expects a path that Governs accepted: a path of three parts is taken to be the withdraw node
// without looking at its name again.
Status CoinLedger::WriteGoverned(const Principal& who, const TreePath& path, const nlohmann::json& value,
                                 const std::vector<NodeRow>& rows, const TreeOwner& owner,
                                 std::string_view submitId) {
    if (path.size() > 3) return MakeError(ErrorCode::PermissionDenied, "a withdrawal request is written whole");
    // The member's mere presence is refused, even with a null value, so a request can't slip in
    // unchecked as part of the whole record.
    if (path.size() == 2 && value.is_object() && value.contains("withdraw")) {
        return MakeError(ErrorCode::PermissionDenied, "a withdrawal request is written at Users/<id>/withdraw");
    }
    // A null value means deletion, so it goes on to the waiting check below instead of being read
    // as a request.
    if (path.size() == 3 && !value.is_null()) return WriteRequest(path, value, rows, owner, submitId);
    // Replacing the record, or deleting the request, would drop a request the operator is to settle.
    auto waits = RequestWaits(who.userId);
    if (!waits) return waits.error();
    if (waits.value()) {
        return MakeError(ErrorCode::RequestWaiting, "the earlier withdrawal request is still waiting to be paid");
    }
    return storage_.ReplaceSubtree(path, rows, owner);
}

// Checks the request's form completely before the single storage call that places the hold and
// writes the rows, so a malformed request never reaches the ledger.
Status CoinLedger::WriteRequest(const TreePath& path, const nlohmann::json& value, const std::vector<NodeRow>& rows,
                                const TreeOwner& owner, std::string_view submitId) {
    // On a JSON value that is not an object, find answers end(), so this yields nothing and the
    // object test below can come afterwards.
    const auto member = [&](const char* name) -> std::optional<std::string> {
        auto it = value.find(name);
        if (it == value.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const auto number = member("number");
    const auto coin = member("coin");
    // The size test refuses extra members: a third one beside "number" and "coin" fails the
    // request.
    if (!value.is_object() || value.size() != 2 || !number || !coin) {
        return MakeError(ErrorCode::InvalidArgument,
                         "a withdrawal request is an object of two strings, \"number\" and \"coin\"");
    }
    if (!payout::PayoutMethodOf(*number)) {
        return MakeError(ErrorCode::InvalidArgument, "\"number\" is neither a bKash number nor a PayPal address");
    }
    const auto amount = Digits(*coin, kMaxCoinDigits);
    // Digits lets "-5" and "0" through as numbers; this is where they are refused.
    if (!amount || *amount < 1) {
        return MakeError(ErrorCode::InvalidArgument, "\"coin\" must be a count of 1 to 12 decimal digits");
    }
    if (!submitId.empty() && !IsWord(submitId, kMaxSubmitIdBytes)) {
        return MakeError(ErrorCode::InvalidArgument,
                         "a submit id is 1 to 64 letters, digits, '-', '_' or '.'");
    }
    // A generated id differs on each call, so only a submit id given by the caller can lead to
    // AlreadyPlaced. The "server:" prefix contains a colon, which IsWord refuses, so a caller's id
    // never equals a generated one.
    const PayoutHold hold{owner.userId, submitId.empty() ? "server:" + RandomHex(kSessionIdBytes) : std::string(submitId),
                          *amount, clock_.NowSeconds()};
    auto outcome = storage_.HoldAndWriteRequest(hold, path, rows, owner);
    if (!outcome) return outcome.error();
    switch (outcome->verdict) {
        case HoldVerdict::Place:
        // A retry of a stored submit reports success just like the first write, so the caller need
        // not tell them apart.
        case HoldVerdict::AlreadyPlaced:
            return Ok{};
        case HoldVerdict::RequestWaiting:
            return MakeError(ErrorCode::RequestWaiting, "the earlier withdrawal request is still waiting to be paid");
        case HoldVerdict::NotEnough:
            break;
    }
    // Only NotEnough gets here. The count named is what was free before this request: 120
    // credited, 0 held and 50 paid gives 70.
    return MakeError(ErrorCode::CoinsNotConfirmed, NotConfirmedMessage(outcome->balance.confirmed()));
}

}  // namespace ludo::service
