/*
 * Builds the server's configuration from defaults, environment variables and command-line flags,
 * and holds the usage text. LoadServerConfig parses the flags with CLI11, then looks settings up
 * by flag name, checks them and writes them over the defaults in ServerConfig. Settings that
 * others are derived from go first: the CPU count before the thread counts, the body limit before
 * the value limit. Keys take a separate path through Secret, which reads a variable or a file. The
 * first problem reported ends the load with an error; a request for help ends it early with a
 * success.
 */
#include "server_config.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <CLI/CLI.hpp>

namespace ludo::server {
namespace {

using service::ErrorCode;
using service::MakeError;
using service::Result;

// from_chars takes no leading space or plus sign and stops at the first character that doesn't
// fit, so comparing end with the end of the text rejects 80x, which would otherwise pass as 80. A
// number too large for long long sets ec and gets the same range message. Both limits are
// inclusive.
Result<long long> Number(const std::string& name, const std::string& text, long long min, long long max) {
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < min || value > max) {
        return MakeError(ErrorCode::InvalidArgument, name + " must be a whole number from " +
                                                         std::to_string(min) + " to " + std::to_string(max));
    }
    return value;
}

// A decimal number of seconds, as whole milliseconds.
Result<std::int64_t> Millis(const std::string& name, const std::string& text, double min, double max) {
    double value = 0;
    // The fixed format reads no exponent: 1e3 stops after the 1 and fails the check for the end of
    // the text.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // Written as a negated range test so that NaN, which from_chars can parse, fails too; value <
    // min || value > max would let it through.
    if (ec != std::errc{} || end != text.data() + text.size() || !(value >= min && value <= max)) {
        std::ostringstream range;
        range << name << " must be a number of seconds from " << min << " to " << max << " (such as 0.05)";
        return MakeError(ErrorCode::InvalidArgument, range.str());
    }
    // Rounds instead of truncating, since a decimal fraction is seldom exact in binary and a
    // product just below a whole number would lose a millisecond. 0.05 gives 50, and 0.0126 gives
    // 13.
    return static_cast<std::int64_t>(std::llround(value * 1000));
}

// Reads in binary so that the key's bytes arrive unchanged, then cuts line ends off the tail,
// because text editors tend to add one. Other trailing whitespace stays and counts as part of the
// key. An empty file gives an empty key and no error.
Result<std::string> ReadSecretFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file is an error and not an empty key, so a mistyped path for an optional key
    // fails the load instead of quietly leaving the key unset.
    if (!in) return MakeError(ErrorCode::InvalidArgument, "cannot read the key file " + path);
    std::stringstream content;
    content << in.rdbuf();
    std::string key = content.str();
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    return key;
}

// Value of a secret: the variable itself, else the file its *_FILE variable or flag names.
Result<std::string> Secret(const EnvLookup& env, const char* variable, const std::string& fileFromFlag) {
    std::string file = fileFromFlag;
    // A file named by flag wins, and then neither variable is read. Without it, the variable
    // itself comes before its _FILE partner, and an empty one counts as unset.
    if (file.empty()) {
        if (const char* value = env(variable); value && *value) return std::string(value);
        if (const char* path = env((std::string(variable) + "_FILE").c_str()); path && *path) file = path;
    }
    // Nothing configured is a success with an empty string; the caller decides whether the key is
    // required.
    if (file.empty()) return std::string();
    return ReadSecretFile(file);
}

// Empty items are dropped, so a,,b gives a and b. Spaces are kept: in "a, b" the second item
// begins with a space.
std::vector<std::string> CommaList(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// A setting given by flag or, failing that, by its environment variable.
struct Setting {
    // The flag doubles as the lookup key of the value lambda in LoadServerConfig, so a name used
    // there must match this text exactly, or the lookup finds nothing and the default stays
    // without a message.
    const char* flag;
    const char* variable;
    const char* help;
    std::optional<std::string> value;
};

}  // namespace

// The text is a raw string cut in two so that the default for storage threads can be taken from
// HttpSettings. The other defaults and ranges are typed out, so a change to a setting or to its
// limits in LoadServerConfig needs the same change here.
std::string ServerUsage() {
    return R"(usage: ludo-server [options]
  --listen HOST           address to listen on (LUDO_LISTEN, default 127.0.0.1)
  --port N                port, 0 for any free one (LUDO_PORT, default 8080)
  --storage LOCATION      SQLite file path, sqlite:PATH or postgres://... URL
                          (LUDO_STORAGE, default ludo-server.db)
  --cpus N                CPUs to size the thread and process counts below for (LUDO_CPUS, default:
                          those this process may use: its affinity mask and its cgroup's CPU quota)
  --io-threads N          threads serving sockets, which also answer small SQLite reads
                          (LUDO_IO_THREADS, default: half the CPUs, at least 2)
  --poll-microseconds N   how long a socket thread polls for PostgreSQL's answers before it sleeps,
                          0 for never (LUDO_POLL_MICROSECONDS, default: 200 from 8 CPUs, else 0)
  --threads N             storage threads for writes (LUDO_THREADS, default )" +
           std::to_string(HttpSettings{}.storageThreads) + R"()
  --read-threads N        storage threads for reads (LUDO_READ_THREADS, default: half the CPUs, at least 4)
  --hash-threads N        sign-in and sign-up threads (LUDO_HASH_THREADS, default: two per CPU); the
                          hashes run in one worker process per CPU
  --hash-queue-bytes BYTES
                          memory that sign-ins and sign-ups waiting for a hash thread may hold; past
                          it they are answered 503, though one may always wait
                          (LUDO_HASH_QUEUE_BYTES, default 16777216)
  --hash-deadline-seconds S
                          a password hash still running after this is given up and its worker
                          replaced, decimals allowed (LUDO_HASH_DEADLINE_SECONDS, default 10)
  --max-body BYTES        largest request body accepted (LUDO_MAX_BODY, default 262144)
  --max-connections N     open connections in total (LUDO_MAX_CONNECTIONS, default 20000)
  --max-connections-per-address N
                          open connections from one address; behind a trusted proxy, the client's
                          requests under way (LUDO_MAX_CONNECTIONS_PER_ADDRESS, default 256)
  --max-connections-per-proxy N
                          open connections from one trusted proxy (LUDO_MAX_CONNECTIONS_PER_PROXY,
                          default 10000)
  --quota BYTES           stored bytes per user (LUDO_QUOTA, default 1048576)
  --trusted-proxies LIST  comma-separated proxy addresses whose X-Forwarded-For is believed
                          (LUDO_TRUSTED_PROXIES, default none)
  --turn-seconds S        seconds a room's seat has to act before the computer's rule plays it, 0.01 to
                          86400, decimals allowed (LUDO_TURN_SECONDS, default 30)
  --quick-match-seconds N seconds a quick-match player waits for people before the computer fills the
                          empty seats, unless they choose otherwise; 0 to 600 (LUDO_QUICK_MATCH_SECONDS,
                          default 30)
  --room-expiry-seconds N seconds without an event after which a room is deleted
                          (LUDO_ROOM_EXPIRY_SECONDS, default 3600)
  --room-creations-per-hour N
                          rooms one account may create within an hour (LUDO_ROOM_CREATIONS_PER_HOUR, default 20)
  --request-timeout S     seconds from a request's last byte after which its storage is sent nothing more
                          and a write still queued is dropped, decimals allowed (LUDO_REQUEST_TIMEOUT, default 10)
  --idempotency-seconds N seconds a request's Idempotency-Key is recognized, and a tree write's arrival
                          orders later ones; longer than clients go on retrying (LUDO_IDEMPOTENCY_SECONDS,
                          default 86400)
  --pg-connect-timeout N  seconds to connect to PostgreSQL, per host (LUDO_PG_CONNECT_TIMEOUT, default 3)
  --pg-statement-timeout S
                          PostgreSQL's statement_timeout; an answer later by a second more ends the
                          connection (LUDO_PG_STATEMENT_TIMEOUT, default 5)
  --pg-keepalives-idle N  --pg-keepalives-interval N  --pg-keepalives-count N
                          TCP keepalives of PostgreSQL connections (LUDO_PG_KEEPALIVES_IDLE,
                          LUDO_PG_KEEPALIVES_INTERVAL, LUDO_PG_KEEPALIVES_COUNT; defaults 2, 1, 3)
  --pg-tcp-user-timeout S seconds sent data may stay unacknowledged (LUDO_PG_TCP_USER_TIMEOUT, default 5)
                          (each PostgreSQL setting applies only where the storage URL sets none)
  --web-root DIR          serve the files of DIR (the game built for the browser) beside the API, from
                          the same origin; "/" serves DIR/index.html (LUDO_WEB_ROOT, default none)
  --ad-seconds N          seconds a house video runs: a session finished sooner earns nothing
                          (LUDO_AD_SECONDS, default 15)
  --ad-credits-per-hour N videos credited per account within an hour (LUDO_AD_CREDITS_PER_HOUR, default 20)
  --ad-callback-key-file PATH
                          file holding the key an ad network signs its reward callbacks with (or
                          LUDO_AD_CALLBACK_KEY / LUDO_AD_CALLBACK_KEY_FILE); optional, enables callbacks
  --token-key-file PATH   file holding the token signing key (or LUDO_TOKEN_KEY / LUDO_TOKEN_KEY_FILE);
                          required, at least 32 bytes
  --operator-key-file PATH  file holding the operator key (or LUDO_OPERATOR_KEY / LUDO_OPERATOR_KEY_FILE);
                          optional, enables read-only operator access
  --help                  this text

usage: ludo-server payouts list|paid|done USER_ID [--json] --storage LOCATION
                          the withdrawal requests, for whoever pays them (ludo-server payouts --help)
)";
}

Result<ServerConfig> LoadServerConfig(int argc, const char* const* argv, const EnvLookup& env) {
    // CLI11 is given references to the value members of these rows, so the vector must not grow
    // between add_option and the end of parsing. A new setting needs a row here, a call further
    // down that reads it, and a line in ServerUsage.
    std::vector<Setting> settings = {
        {"--listen", "LUDO_LISTEN", "address to listen on", {}},
        {"--port", "LUDO_PORT", "port", {}},
        {"--storage", "LUDO_STORAGE", "storage location", {}},
        {"--cpus", "LUDO_CPUS", "CPUs to size for", {}},
        {"--io-threads", "LUDO_IO_THREADS", "threads serving sockets", {}},
        {"--poll-microseconds", "LUDO_POLL_MICROSECONDS", "socket threads' poll for answers", {}},
        {"--threads", "LUDO_THREADS", "storage threads for writes", {}},
        {"--read-threads", "LUDO_READ_THREADS", "storage threads for reads", {}},
        {"--hash-threads", "LUDO_HASH_THREADS", "password hashing threads", {}},
        {"--hash-queue-bytes", "LUDO_HASH_QUEUE_BYTES", "memory of waiting sign-ins", {}},
        {"--hash-deadline-seconds", "LUDO_HASH_DEADLINE_SECONDS", "seconds a hash may run", {}},
        {"--max-body", "LUDO_MAX_BODY", "largest request body", {}},
        {"--max-connections", "LUDO_MAX_CONNECTIONS", "open connections in total", {}},
        {"--max-connections-per-address",
         "LUDO_MAX_CONNECTIONS_PER_ADDRESS",
         "open connections per address",
         {}},
        {"--max-connections-per-proxy", "LUDO_MAX_CONNECTIONS_PER_PROXY", "open connections per trusted proxy", {}},
        {"--quota", "LUDO_QUOTA", "stored bytes per user", {}},
        {"--trusted-proxies", "LUDO_TRUSTED_PROXIES", "trusted proxy addresses", {}},
        {"--turn-seconds", "LUDO_TURN_SECONDS", "seconds a seat has to act", {}},
        {"--quick-match-seconds", "LUDO_QUICK_MATCH_SECONDS", "seconds a quick match waits for people", {}},
        {"--room-expiry-seconds", "LUDO_ROOM_EXPIRY_SECONDS", "seconds until an idle room is deleted", {}},
        {"--room-creations-per-hour", "LUDO_ROOM_CREATIONS_PER_HOUR", "rooms an account may create per hour", {}},
        {"--web-root", "LUDO_WEB_ROOT", "folder of a site to serve", {}},
        {"--ad-seconds", "LUDO_AD_SECONDS", "seconds a house video runs", {}},
        {"--ad-credits-per-hour", "LUDO_AD_CREDITS_PER_HOUR", "videos credited per account per hour", {}},
        {"--request-timeout", "LUDO_REQUEST_TIMEOUT", "seconds a request may wait on storage", {}},
        {"--idempotency-seconds", "LUDO_IDEMPOTENCY_SECONDS", "seconds a request key is recognized", {}},
        {"--pg-connect-timeout", "LUDO_PG_CONNECT_TIMEOUT", "seconds to connect to PostgreSQL", {}},
        {"--pg-statement-timeout", "LUDO_PG_STATEMENT_TIMEOUT", "PostgreSQL statement timeout", {}},
        {"--pg-keepalives-idle", "LUDO_PG_KEEPALIVES_IDLE", "seconds idle before a keepalive", {}},
        {"--pg-keepalives-interval", "LUDO_PG_KEEPALIVES_INTERVAL", "seconds between keepalives", {}},
        {"--pg-keepalives-count", "LUDO_PG_KEEPALIVES_COUNT", "keepalives unanswered before a loss", {}},
        {"--pg-tcp-user-timeout", "LUDO_PG_TCP_USER_TIMEOUT", "seconds sent data may stay unacknowledged", {}},
    };
    std::string tokenKeyFile, operatorKeyFile, adCallbackKeyFile;
    ServerConfig config;

    CLI::App app("ludo-server", "ludo-server");
    app.set_help_flag();  // --help is answered with our own text
    bool help = false;
    app.add_flag("-h,--help", help);
    for (auto& s : settings) app.add_option(s.flag, s.value, s.help);
    app.add_option("--token-key-file", tokenKeyFile);
    app.add_option("--operator-key-file", operatorKeyFile);
    app.add_option("--ad-callback-key-file", adCallbackKeyFile);
    std::vector<std::string> args;
    // For --port 80 the vector holds 80 and then --port.
    for (int i = argc - 1; i >= 1; --i) args.emplace_back(argv[i]);  // CLI11 takes them in reverse
    try {
        app.parse(args);
    } catch (const CLI::ExtrasError&) {
        // CLI11's own message quotes every extra argument, which may be a secret given by mistake.
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // Walks the arguments again to name the one that isn't an option. A known option other
            // than help has one value, which is stepped over: in --port 80 --foo x, --port is
            // known, 80 is skipped and --foo is reported.
            if (app.get_option_no_throw(arg) == nullptr)
                return MakeError(ErrorCode::InvalidArgument, "unknown option " + arg);
            if (arg != "-h" && arg != "--help") ++i;
        }
        return MakeError(ErrorCode::InvalidArgument, "unexpected arguments");
    } catch (const CLI::ArgumentMismatch& e) {
        return MakeError(ErrorCode::InvalidArgument, std::string(e.what()) + ": the option needs a value");
    } catch (const CLI::ParseError& e) {
        // ParseError is the base class of the two types handled above, so this handler has to come
        // last or it would catch them first.
        return MakeError(ErrorCode::InvalidArgument, e.what());
    }
    // Answered before any setting or key is checked, so help works without a token key. The flags
    // are parsed by then, so an unknown option beside --help still gives the error.
    if (help) {
        config.showHelp = true;
        return config;
    }

    // Flags override the environment.
    auto value = [&](const char* flag) -> std::optional<std::string> {
        for (auto& s : settings) {
            if (std::string(s.flag) != flag) continue;
            if (s.value) return s.value;
            // An empty variable counts as unset, so LUDO_PORT= keeps the default instead of
            // failing as a number.
            if (const char* v = env(s.variable); v && *v) return std::string(v);
        }
        return std::nullopt;
    };
    // Leaves target alone when the setting is absent or bad, so what it held before the call
    // serves as the default. The limits are in seconds while target is in milliseconds: with
    // --turn-seconds 0.5, target becomes 500.
    auto millis = [&](const char* flag, double min, double max, std::int64_t& target) -> service::Status {
        auto text = value(flag);
        if (!text) return service::Ok{};
        auto n = Millis(flag, *text, min, max);
        if (!n) return n.error();
        target = n.value();
        return service::Ok{};
    };
    // The same for whole numbers, generic over the target's type. The cast to that type follows
    // the range check, so max must fit the target: 65535 does for port, an int.
    auto whole = [&](const char* flag, long long min, long long max, auto& target) -> service::Status {
        auto text = value(flag);
        if (!text) return service::Ok{};
        auto n = Number(flag, *text, min, max);
        if (!n) return n.error();
        target = static_cast<std::remove_reference_t<decltype(target)>>(n.value());
        return service::Ok{};
    };

    if (auto host = value("--listen")) config.host = *host;
    if (auto storage = value("--storage")) config.storage = *storage;
    if (auto root = value("--web-root")) {
        std::error_code ec;
        // The overload with an error_code doesn't throw: a missing or unreachable folder gives
        // false and the message below.
        if (!std::filesystem::is_directory(*root, ec))
            return MakeError(ErrorCode::InvalidArgument, "--web-root " + *root + " is not a directory");
        config.http.webRoot = *root;
    }
    if (auto proxies = value("--trusted-proxies")) config.http.trustedProxies = CommaList(*proxies);
    // The counts derived from the CPUs first, so a count given on its own overrides its share.
    std::size_t cpus = config.http.cpus;
    // cpus starts from the setting's own default, so SizeFor runs with or without the flag. With
    // --cpus 8 --io-threads 3, the counts are sized for 8 first, and the loop below then sets the
    // socket threads to 3.
    if (auto status = whole("--cpus", 1, 1024, cpus); !status) return status.error();
    config.http.SizeFor(cpus);
    // The helpers write plain integers, so a duration passes through a local and is put back after
    // the loop. Loading the default first is what keeps it when the flag is absent.
    std::int64_t hashDeadlineMillis = config.http.hashDeadline.count();
    // The service holds this one in milliseconds while the flag is in whole seconds, so 45 is
    // stored as 45000. The division means that a default with a fraction of a second would be
    // rounded down.
    std::int64_t quickMatchSeconds = config.service.rooms.quickMatchMillis / 1000;
    // The braces build a list of statuses, so all the calls run, left to right, before the loop
    // looks at the first result. Valid settings are thus written even when another is bad, and the
    // error returned is the first in this order: with a bad --port and a bad --quota, the one
    // about --port.
    for (auto status :
         {whole("--port", 0, 65535, config.port), whole("--threads", 1, 1024, config.http.storageThreads),
          whole("--io-threads", 1, 1024, config.http.ioThreads),
          whole("--poll-microseconds", 0, 1'000'000, config.http.pollMicroseconds),
          whole("--hash-queue-bytes", 0, 1ll << 40, config.http.hashQueueBytes),
          millis("--hash-deadline-seconds", 0.01, 3600, hashDeadlineMillis),
          whole("--read-threads", 1, 1024, config.http.readThreads),
          whole("--hash-threads", 1, 1024, config.http.hashThreads),
          whole("--max-body", 1024, 64ll * 1024 * 1024, config.http.maxBodyBytes),
          whole("--max-connections", 1, 1'000'000, config.http.maxConnections),
          whole("--max-connections-per-address", 1, 1'000'000, config.http.maxConnectionsPerAddress),
          whole("--max-connections-per-proxy", 1, 1'000'000, config.http.maxConnectionsPerProxy),
          whole("--quota", 1024, 1ll << 40, config.service.quotaBytes),
          millis("--turn-seconds", 0.01, 24 * 60 * 60, config.service.rooms.turnMillis),
          whole("--quick-match-seconds", 0, 600, quickMatchSeconds),
          whole("--room-expiry-seconds", 60, 365ll * 24 * 60 * 60, config.service.rooms.expirySeconds),
          whole("--room-creations-per-hour", 1, 1'000'000, config.service.rooms.creationsPerAccount.maxEvents),
          whole("--ad-seconds", 1, 3600, config.service.coins.adSeconds),
          whole("--ad-credits-per-hour", 0, 1'000'000, config.service.coins.adCreditsPerHour),
          whole("--idempotency-seconds", 60, 30ll * 24 * 60 * 60, config.service.requestKeySeconds)}) {
        if (!status) return status.error();
    }
    config.http.hashDeadline = std::chrono::milliseconds(hashDeadlineMillis);
    config.service.rooms.quickMatchMillis = quickMatchSeconds * 1000;
    auto& pg = config.postgres;
    // The same pattern for the storage deadline and the PostgreSQL durations. This group is in
    // milliseconds and the next in whole seconds, matching the conversions after the loop; a value
    // moved between them without its conversion would be off a thousandfold.
    std::int64_t requestMillis = config.http.storageDeadline.count(), statementMillis = pg.statementTimeout.count(),
                 tcpMillis = pg.tcpUserTimeout.count();
    long long connectSeconds = pg.connectTimeout.count(), idleSeconds = pg.keepalivesIdle.count(),
              intervalSeconds = pg.keepalivesInterval.count();
    // PostgreSQL reads a statement_timeout of 0 as no limit, so the lower limits above zero keep a
    // flag or variable from switching that timeout off.
    for (auto status : {millis("--request-timeout", 0.05, 3600, requestMillis),
                        millis("--pg-statement-timeout", 0.05, 3600, statementMillis),
                        millis("--pg-tcp-user-timeout", 0.05, 3600, tcpMillis),
                        whole("--pg-connect-timeout", 1, 3600, connectSeconds),
                        whole("--pg-keepalives-idle", 1, 3600, idleSeconds),
                        whole("--pg-keepalives-interval", 1, 3600, intervalSeconds),
                        whole("--pg-keepalives-count", 1, 100, pg.keepalivesCount)}) {
        if (!status) return status.error();
    }
    // --request-timeout is stored as the storage deadline, though the names differ.
    config.http.storageDeadline = std::chrono::milliseconds(requestMillis);
    pg.statementTimeout = std::chrono::milliseconds(statementMillis);
    pg.tcpUserTimeout = std::chrono::milliseconds(tcpMillis);
    pg.connectTimeout = std::chrono::seconds(connectSeconds);
    pg.keepalivesIdle = std::chrono::seconds(idleSeconds);
    pg.keepalivesInterval = std::chrono::seconds(intervalSeconds);
    pg.retryAfterSeconds = config.http.busyRetryAfterSeconds;
    // Has to follow the loop that reads --max-body, or the default would be copied. With
    // --max-body 4096, both limits are 4096.
    config.service.maxValueBytes = config.http.maxBodyBytes;
    config.service.revealUnknownAccounts =
        false;  // a public server tells no one which addresses have accounts

    auto tokenKey = Secret(env, "LUDO_TOKEN_KEY", tokenKeyFile);
    if (!tokenKey) return tokenKey.error();
    // Missing and too short get separate messages; an empty key file ends up here as well.
    if (tokenKey->empty()) {
        return MakeError(ErrorCode::InvalidArgument,
                         "no token signing key: set LUDO_TOKEN_KEY, LUDO_TOKEN_KEY_FILE or --token-key-file");
    }
    // A key from a file is measured without its trailing line ends: 31 bytes and a newline count
    // as 31 and fail.
    if (tokenKey->size() < 32)
        return MakeError(ErrorCode::InvalidArgument, "the token signing key must be at least 32 bytes");
    config.service.tokenSigningKey = std::move(tokenKey.value());

    auto operatorKey = Secret(env, "LUDO_OPERATOR_KEY", operatorKeyFile);
    if (!operatorKey) return operatorKey.error();
    // This key is optional, so an empty one passes and is stored as it is. One that is set must
    // meet the token key's minimum, so a truncated key fails here instead of being taken.
    if (!operatorKey->empty() && operatorKey->size() < 32) {
        return MakeError(ErrorCode::InvalidArgument, "the operator key must be at least 32 bytes");
    }
    config.service.operatorKey = std::move(operatorKey.value());

    // Players are paid from this server's storage: it keeps the coin ledger.
    config.service.coins.ledger = true;
    // Follows the operator key's rule: absent is fine, while an unreadable file or a key of 1 to
    // 31 bytes ends the load.
    auto callbackKey = Secret(env, "LUDO_AD_CALLBACK_KEY", adCallbackKeyFile);
    if (!callbackKey) return callbackKey.error();
    if (!callbackKey->empty() && callbackKey->size() < 32) {
        return MakeError(ErrorCode::InvalidArgument, "the ad callback key must be at least 32 bytes");
    }
    config.service.coins.callbackKey = std::move(callbackKey.value());
    return config;
}

}  // namespace ludo::server
