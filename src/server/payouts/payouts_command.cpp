/*
 * Runs the payouts command line: it checks the arguments, opens the storage, does one action and
 * turns the outcome into an exit status. Results go to the output stream and complaints to the
 * error stream, so JSON output stays parseable even when some records are malformed. Parsing must
 * come first, because Run relies on it for a known action and for a user id where one is needed.
 * Errors returned by the storage and standard exceptions thrown on the way both end in the failure
 * status.
 */
#include "payouts_command.h"

#include <optional>
#include <vector>

#include "payout_report.h"
#include "server/core/coin_ledger.h"
#include "payouts.h"
#include "server/storage/storage_location.h"

namespace ludo::server {
namespace {

struct PayoutsArgs {
    std::string action;
    std::string storage;
    std::optional<std::string> userId;
    bool json = false;
};

struct UsageError {
    std::string message;
};

std::optional<UsageError> Parse(int argc, const char* const* argv, PayoutsArgs& args) {
    if (argc < 3) return UsageError{"say what to do: list, done, refuse or paid"};
    args.action = argv[2];
    const bool namesUser = args.action == "done" || args.action == "refuse";
    if (args.action != "list" && !namesUser && args.action != "paid") {
        return UsageError{"unknown payouts command " + args.action};
    }
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json") {
            args.json = true;
        } else if (arg == "--storage") {
            if (i + 1 >= argc) return UsageError{"--storage needs a value"};
            // Steps over the value so that the loop does not read it as an argument of its own.
            // When the option is repeated, the last value counts.
            args.storage = argv[++i];
        } else if (arg.starts_with("-")) {
            return UsageError{"unknown option " + arg};
        } else if (namesUser && !args.userId) {
            // Taken once, and only for done and refuse; a second bare word, or one after list or
            // paid, is reported as unexpected instead of being ignored.
            args.userId = arg;
        } else {
            return UsageError{"unexpected argument " + arg};
        }
    }
    if (args.storage.empty()) return UsageError{"--storage LOCATION is required"};
    if (args.action == "done" && !args.userId)
        return UsageError{"done needs the USER_ID whose request was paid"};
    if (args.action == "refuse" && !args.userId)
        return UsageError{"refuse needs the USER_ID whose request is turned down"};
    return std::nullopt;
}

bool AnyMalformed(const std::vector<Payout>& payouts) {
    for (const auto& p : payouts) {
        if (!p.problems.empty()) return true;
    }
    return false;
}

std::string Dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

int Report(const std::vector<Payout>& payouts, bool asJson, bool paid, std::ostream& out, std::ostream& err) {
    // Printed before the check, so malformed records are still shown: with three payouts of which
    // one has a problem, all three appear and the status is 3.
    out << (asJson ? Dump(PayoutsJson(payouts)) + "\n" : PayoutsTable(payouts, paid));
    if (!AnyMalformed(payouts)) return kPayoutsOk;
    err << "ludo-server payouts: some records are malformed; see their problems\n";
    return kPayoutsMalformed;
}

int Run(const PayoutsArgs& args, const service::Clock& clock, std::ostream& out, std::ostream& err) {
    // A mistyped path must not quietly make an empty database and list nothing.
    auto storage = service::OpenStorage(args.storage, false);
    auto fail = [&](const service::Error& error) {
        // The operator's own tool: the storage's own words help, where a player's answer holds none.
        err << "ludo-server payouts: " << error.message << (error.detail.empty() ? "" : " (" + error.detail + ")")
            << "\n";
        return kPayoutsFailed;
    };
    if (args.action == "list") {
        auto waiting = WaitingPayouts(*storage);
        if (!waiting) return fail(waiting.error());
        return Report(waiting.value(), args.json, false, out, err);
    }
    if (args.action == "paid") {
        auto paid = PaidPayouts(*storage);
        if (!paid) return fail(paid.error());
        return Report(paid.value(), args.json, true, out, err);
    }
    if (args.action == "refuse") {
        if (auto refused = RefusePayout(*storage, *args.userId); !refused) return fail(refused.error());
        // Read after the refusal, so that the balance shown already counts the freed coins.
        auto balance = storage->ReadCoinBalance(*args.userId);
        if (!balance) return fail(balance.error());
        if (args.json) {
            out << Dump({{"userId", *args.userId}, {"refused", true}, {"coins", service::BalanceJson(*balance)}}) << "\n";
        } else {
            out << "turned down the request of " << *args.userId << "; the ledger confirms "
                << balance->confirmed() << " coins again\n";
        }
        return kPayoutsOk;
    }
    // Only done is left, as Parse lets no other action through, and it has made sure of a user id.
    // The clock's time becomes the payment time in the ledger.
    auto done = MarkPaid(*storage, *args.userId, clock.NowSeconds());
    if (!done) return fail(done.error());
    if (args.json) {
        out << Dump(PayoutJson(done.value())) << "\n";
    } else {
        out << "moved to the paid ledger:\n" << PayoutsTable({done.value()}, true);
    }
    // The move is complete by now: status 3 says that the stored request is malformed, not that
    // the payment was left unrecorded.
    if (!done->problems.empty()) {
        err << "ludo-server payouts: the paid request is malformed; see its problems\n";
        return kPayoutsMalformed;
    }
    return kPayoutsOk;
}

}  // namespace

std::string PayoutsUsage() {
    // The statuses in the last line are typed out by hand and must agree with the kPayouts
    // constants.
    return R"(usage: ludo-server payouts list [--json] --storage LOCATION
       ludo-server payouts done USER_ID [--json] --storage LOCATION
       ludo-server payouts refuse USER_ID [--json] --storage LOCATION
       ludo-server payouts paid [--json] --storage LOCATION
  list    the waiting withdrawal requests, each with the coins it asks for (COIN) and those the
          server's coin ledger confirms for the account (CONFIRMED); pay none that asks for more
  done    moves USER_ID's waiting request into the paid ledger; the player may then ask again
  refuse  turns USER_ID's waiting request down: deletes it and frees the coins it held
  paid    the paid ledger, oldest payment first
  --storage LOCATION  SQLite file path, sqlite:PATH or postgres://... URL (also the game's online.db)
  --json              one JSON value instead of a table
exit status: 0 done, 1 failed, 2 wrong command line, 3 done but some records are malformed
)";
}

int RunPayoutsCommand(int argc, const char* const* argv, const service::Clock& clock, std::ostream& out,
                      std::ostream& err) {
    // Help is looked for before anything is checked, so it also works beside an incomplete or
    // wrong command line.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            out << PayoutsUsage();
            return kPayoutsOk;
        }
    }
    PayoutsArgs args;
    if (auto usage = Parse(argc, argv, args)) {
        err << "ludo-server payouts: " << usage->message << "\n" << PayoutsUsage();
        return kPayoutsUsage;
    }
    // Covers opening the storage as well as the action, so an exception from either is reported as
    // status 1.
    try {
        return Run(args, clock, out, err);
    } catch (const std::exception& ex) {
        err << "ludo-server payouts: " << ex.what() << "\n";
        return kPayoutsFailed;
    }
}

}  // namespace ludo::server
