/*
 * Runs the coins command: it checks the whole command line, then opens the storage and grants
 * coins or reads a balance through CoinLedger. Parse and Count settle every usage error before the
 * storage is touched, so a mistyped command changes nothing. Both actions end in the same JSON
 * line on out, while errors go to err with a separate exit status for usage and for failure.
 */
#include "coins_command.h"

#include <charconv>
#include <optional>
#include <vector>

#include "server/core/coin_ledger.h"
#include "payouts_command.h"
#include "server/storage/storage_location.h"

namespace ludo::server {
namespace {

struct CoinsArgs {
    std::string action;
    std::string storage;
    std::vector<std::string> positional;
    std::optional<std::string> reason;
};

// Returns what is wrong with the command line, or nullopt when args is complete.
std::optional<std::string> Parse(int argc, const char* const* argv, CoinsArgs& args) {
    if (argc < 3) return "say what to do: grant or show";
    args.action = argv[2];
    if (args.action != "grant" && args.action != "show") return "unknown coins command " + args.action;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--storage" || arg == "--reason") {
            // The next argument is taken as the value whatever it looks like, even if it starts
            // with "--". When an option is repeated, the last value stands.
            if (i + 1 >= argc) return arg + " needs a value";
            (arg == "--storage" ? args.storage : args.reason.emplace()) = argv[++i];
        } else if (arg.starts_with("--")) {
            return "unknown option " + arg;
        } else {
            // Only a double dash marks an option, so "-5" lands here as a positional argument.
            args.positional.push_back(arg);
        }
    }
    if (args.storage.empty()) return "--storage LOCATION is required";
    const std::size_t wanted = args.action == "grant" ? 2 : 1;
    if (args.positional.size() != wanted) {
        return args.action == "grant" ? "grant needs USER_ID and a count of coins" : "show needs USER_ID";
    }
    // Only presence counts here: an empty reason passes this check, while an empty storage counts
    // as not given.
    if (args.action == "grant" && !args.reason) return "grant needs --reason TEXT, kept in the ledger";
    if (args.action == "show" && args.reason) return "show takes no --reason";
    return std::nullopt;
}

// The digits must fill the text, so "10x" and "1.5" give nullopt, as does a number too large for
// 64 bits. Only the form is judged: "-5" gives -5.
std::optional<std::int64_t> Count(const std::string& text) {
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

}  // namespace

std::string CoinsUsage() {
    return R"(usage: ludo-server coins grant USER_ID N --reason TEXT --storage LOCATION
       ludo-server coins show USER_ID --storage LOCATION
  grant   credits N coins (1 to 1000000000) to USER_ID by hand; the ledger keeps the reason
  show    the account's coins as the ledger has them
  each prints one JSON line: {"confirmed":...,"held":...,"paid":...}
  --storage LOCATION  SQLite file path, sqlite:PATH or postgres://... URL
exit status: 0 done, 1 failed, 2 wrong command line
)";
}

int RunCoinsCommand(int argc, const char* const* argv, const service::Clock& clock, std::ostream& out,
                    std::ostream& err) {
    // Looked for before parsing, so help is printed even when the rest of the line is incomplete.
    for (int i = 2; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            out << CoinsUsage();
            return kPayoutsOk;
        }
    }
    CoinsArgs args;
    if (auto usage = Parse(argc, argv, args)) {
        err << "ludo-server coins: " << *usage << "\n" << CoinsUsage();
        return kPayoutsUsage;
    }
    std::optional<std::int64_t> amount;
    // The assignment runs only for grant, where Parse has made sure of a second positional
    // argument. For show, amount stays empty.
    if (args.action == "grant" && !(amount = Count(args.positional[1]))) {
        err << "ludo-server coins: the count of coins must be a whole number\n" << CoinsUsage();
        return kPayoutsUsage;
    }
    try {
        auto storage = service::OpenStorage(args.storage, false);
        service::CoinLedger ledger(*storage, clock, {});
        const auto& userId = args.positional[0];
        // amount and reason are dereferenced for grant alone, where the checks above have filled
        // both.
        auto balance = args.action == "grant" ? ledger.Grant(userId, *amount, *args.reason) : ledger.BalanceOf(userId);
        if (!balance) {
            err << "ludo-server coins: " << balance.error().message << "\n";
            return kPayoutsFailed;
        }
        out << service::BalanceJson(*balance).dump() << "\n";
        return kPayoutsOk;
    } catch (const std::exception& ex) {
        // Exceptions thrown while opening the storage or using the ledger end here, as a message
        // and the failure status.
        err << "ludo-server coins: " << ex.what() << "\n";
        return kPayoutsFailed;
    }
}

}  // namespace ludo::server
