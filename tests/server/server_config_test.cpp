/*
 * Checks how command-line flags and environment variables become a ServerConfig, without starting
 * a server. A helper builds the argument list and serves the variables from a map, so cases don't
 * depend on the machine's environment. A table of cases covers what must be refused and which
 * words the message must hold; the single tests cover flags winning over variables, keys read from
 * files, units, defaults and the counts derived from the CPUs. A token key is needed for any of it
 * to load, so nearly every case supplies one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>

#include "server/http/server_config.h"
#include "test_storage.h"

namespace ludo::server {
namespace {

// 40 bytes, above the minimum of 32, and unlike any ordinary wording, so finding it in an error
// message means the key was leaked.
const std::string kKey(40, 'k');

// `name` becomes part of the gtest name, so it must be unique and made of letters and digits.
// `args` leaves out the program name, which Load adds.
struct ConfigCase {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string errorFragment;  // empty: loads
};

// gtest finds this by the argument's type; without it a failing case would be printed as raw
// bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ServerConfigTest : public ::testing::TestWithParam<ConfigCase> {};

// Calls the loader as main would: the program name first, then the flags, and a lookup that
// answers null for an unset variable, as getenv does. Callers pass temporaries and use the result
// afterwards, so nothing in the config may point into the arguments or the map.
service::Result<ServerConfig> Load(const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& env) {
    std::vector<const char*> argv{"ludo-server"};
    // These pointers borrow from `args`, which outlives the call to the loader.
    for (const auto& a : args) argv.push_back(a.c_str());
    return LoadServerConfig(static_cast<int>(argv.size()), argv.data(), [&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

TEST_P(ServerConfigTest, LoadsOrExplainsWhatIsWrong) {
    const auto& c = GetParam();
    auto config = Load(c.args, c.env);
    if (c.errorFragment.empty()) {
        EXPECT_TRUE(config.ok()) << config.error().message;
    } else {
        // Fatal, because the lines below read error(), which has a meaning only when loading
        // failed.
        ASSERT_FALSE(config.ok());
        EXPECT_NE(config.error().message.find(c.errorFragment), std::string::npos) << config.error().message;
        // Checked for every refusal, but it bites hardest for UnknownFlag, where the key itself
        // stands on the command line as the value of a flag that doesn't exist.
        EXPECT_EQ(config.error().message.find(kKey), std::string::npos) << "never echoes a key";
    }
}

// Cases about other settings carry a valid token key, so the message comes from the setting under
// test. A bad value from a variable is still reported by its flag's name, as
// StatementTimeoutNotANumber and PollOverASecond show. Several values sit just past a limit: 59
// seconds, 0.009, 86400.5 and 1000001. 5e-2 would be 0.05 and in range, but is refused for its
// form, like values with a unit such as 80x, 16M or 0.5s.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerConfigTest,
    ::testing::Values(
        ConfigCase{"KeyFromEnvironment", {}, {{"LUDO_TOKEN_KEY", kKey}}, ""},
        ConfigCase{"NoKeyRefusesToStart", {}, {}, "no token signing key"},
        ConfigCase{"ShortKey", {}, {{"LUDO_TOKEN_KEY", "short"}}, "at least 32 bytes"},
        ConfigCase{"MissingKeyFile", {"--token-key-file", "/nonexistent/key"}, {}, "cannot read"},
        ConfigCase{"BadPort", {"--port", "70000"}, {{"LUDO_TOKEN_KEY", kKey}}, "--port"},
        ConfigCase{"PortNotANumber", {"--port", "80x"}, {{"LUDO_TOKEN_KEY", kKey}}, "--port"},
        ConfigCase{"UnknownFlag", {"--token-key", kKey}, {{"LUDO_TOKEN_KEY", kKey}}, "unknown option"},
        ConfigCase{"NoIoThreads", {"--io-threads", "0"}, {{"LUDO_TOKEN_KEY", kKey}}, "--io-threads"},
        ConfigCase{"FlagWithoutValue", {"--storage"}, {{"LUDO_TOKEN_KEY", kKey}}, "needs a value"},
        ConfigCase{"NoRequestTimeout", {"--request-timeout", "0"}, {{"LUDO_TOKEN_KEY", kKey}}, "--request-timeout"},
        ConfigCase{"RequestKeysForgottenAtOnce", {"--idempotency-seconds", "59"}, {{"LUDO_TOKEN_KEY", kKey}},
                   "--idempotency-seconds"},
        ConfigCase{"ConnectTimeoutInDecimals", {"--pg-connect-timeout", "1.5"}, {{"LUDO_TOKEN_KEY", kKey}},
                   "--pg-connect-timeout"},
        ConfigCase{"StatementTimeoutNotANumber", {}, {{"LUDO_TOKEN_KEY", kKey}, {"LUDO_PG_STATEMENT_TIMEOUT", "5s"}},
                   "--pg-statement-timeout"},
        ConfigCase{"NoKeepalives", {"--pg-keepalives-count", "0"}, {{"LUDO_TOKEN_KEY", kKey}}, "--pg-keepalives-count"},
        ConfigCase{"NoTurnTime", {"--turn-seconds", "0"}, {{"LUDO_TOKEN_KEY", kKey}}, "--turn-seconds"},
        ConfigCase{"TurnTimeBelowTenMilliseconds", {"--turn-seconds", "0.009"}, {{"LUDO_TOKEN_KEY", kKey}},
                   "from 0.01 to 86400"},
        ConfigCase{"TurnTimeOverADay", {"--turn-seconds", "86400.5"}, {{"LUDO_TOKEN_KEY", kKey}}, "--turn-seconds"},
        ConfigCase{"TurnTimeNotANumber", {"--turn-seconds", "nan"}, {{"LUDO_TOKEN_KEY", kKey}}, "--turn-seconds"},
        ConfigCase{"TurnTimeWithUnit", {"--turn-seconds", "0.5s"}, {{"LUDO_TOKEN_KEY", kKey}}, "--turn-seconds"},
        ConfigCase{"TurnTimeInExponentForm", {"--turn-seconds", "5e-2"}, {{"LUDO_TOKEN_KEY", kKey}}, "--turn-seconds"},
        ConfigCase{"NoConnectionsPerProxy", {"--max-connections-per-proxy", "0"}, {{"LUDO_TOKEN_KEY", kKey}},
                   "--max-connections-per-proxy"},
        ConfigCase{"NoCpus", {"--cpus", "0"}, {{"LUDO_TOKEN_KEY", kKey}}, "--cpus"},
        ConfigCase{"NegativePoll", {"--poll-microseconds", "-1"}, {{"LUDO_TOKEN_KEY", kKey}}, "--poll-microseconds"},
        ConfigCase{"PollOverASecond", {}, {{"LUDO_TOKEN_KEY", kKey}, {"LUDO_POLL_MICROSECONDS", "1000001"}},
                   "--poll-microseconds"},
        ConfigCase{"HashQueueNotANumber", {"--hash-queue-bytes", "16M"}, {{"LUDO_TOKEN_KEY", kKey}},
                   "--hash-queue-bytes"},
        ConfigCase{"NoHashDeadline", {"--hash-deadline-seconds", "0"}, {{"LUDO_TOKEN_KEY", kKey}},
                   "--hash-deadline-seconds"},
        ConfigCase{"ShortRoomExpiry", {"--room-expiry-seconds", "5"}, {{"LUDO_TOKEN_KEY", kKey}}, "--room-expiry-seconds"},
        ConfigCase{"NoAdSeconds", {"--ad-seconds", "0"}, {{"LUDO_TOKEN_KEY", kKey}}, "--ad-seconds"},
        ConfigCase{"AdCreditsNotANumber", {"--ad-credits-per-hour", "many"}, {{"LUDO_TOKEN_KEY", kKey}},
                   "--ad-credits-per-hour"},
        ConfigCase{"ShortAdCallbackKey", {}, {{"LUDO_TOKEN_KEY", kKey}, {"LUDO_AD_CALLBACK_KEY", "x"}}, "ad callback key"},
        ConfigCase{"MissingAdCallbackKeyFile", {"--ad-callback-key-file", "/nonexistent/key"}, {{"LUDO_TOKEN_KEY", kKey}},
                   "cannot read"},
        ConfigCase{
            "ShortOperatorKey", {}, {{"LUDO_TOKEN_KEY", kKey}, {"LUDO_OPERATOR_KEY", "x"}}, "operator key"}),
    [](const auto& info) { return info.param.name; });

TEST(ServerConfig, FlagsOverrideTheEnvironmentAndKeysComeFromFiles) {
    testing::TempDir dir;
    const auto keyFile = dir.path() / "key";
    // The temporary stream is destroyed at the end of the statement, which writes and closes the
    // file before Load reads it.
    std::ofstream(keyFile) << kKey << "\n";
    // LUDO_TOKEN_KEY is left out on purpose here: the config can load only if the key comes from
    // the file. The port is set both ways, and the flag's 0 must win over 9000.
    auto config =
        Load({"--port", "0", "--storage", "postgres://db/ludo", "--token-key-file", keyFile.string()},
             {{"LUDO_PORT", "9000"}, {"LUDO_LISTEN", "0.0.0.0"}, {"LUDO_MAX_BODY", "4096"}, {"LUDO_IO_THREADS", "3"}});
    ASSERT_TRUE(config.ok()) << config.error().message;
    EXPECT_EQ(config->port, 0);
    EXPECT_EQ(config->host, "0.0.0.0");
    EXPECT_EQ(config->storage, "postgres://db/ludo");
    EXPECT_EQ(config->service.tokenSigningKey, kKey) << "the file's trailing newline is not part of the key";
    // One variable, LUDO_MAX_BODY, sets two limits: the HTTP body and the largest value the
    // service accepts. They must stay equal.
    EXPECT_EQ(config->http.maxBodyBytes, 4096u);
    EXPECT_EQ(config->service.maxValueBytes, 4096u);
    EXPECT_EQ(config->http.ioThreads, 3u);
    EXPECT_EQ(config->http.maxConnectionsPerProxy, 10'000u) << "the default";
    // A second load, because the first leaves the proxy limit unset to see its default. Here the
    // flag's 30000 must win over the variable's 5.
    auto proxied = Load({"--max-connections-per-proxy", "30000"},
                        {{"LUDO_TOKEN_KEY", kKey}, {"LUDO_MAX_CONNECTIONS_PER_PROXY", "5"}});
    ASSERT_TRUE(proxied.ok()) << proxied.error().message;
    EXPECT_EQ(proxied->http.maxConnectionsPerProxy, 30'000u);
    EXPECT_FALSE(config->service.revealUnknownAccounts);
}

TEST(ServerConfig, RoomSettingsComeFromFlagsOrTheEnvironment) {
    auto defaults = Load({}, {{"LUDO_TOKEN_KEY", kKey}});
    ASSERT_TRUE(defaults.ok());
    // Given in seconds but kept in milliseconds, so the default of 30 seconds reads 30,000.
    EXPECT_EQ(defaults->service.rooms.turnMillis, 30'000);
    // The turn time is set both ways and the flag's 5 wins over 9; the expiry comes from its
    // variable alone and the creation limit from its flag alone.
    auto set = Load({"--turn-seconds", "5", "--room-creations-per-hour", "7"},
                    {{"LUDO_TOKEN_KEY", kKey}, {"LUDO_ROOM_EXPIRY_SECONDS", "600"}, {"LUDO_TURN_SECONDS", "9"}});
    ASSERT_TRUE(set.ok()) << set.error().message;
    EXPECT_EQ(set->service.rooms.turnMillis, 5'000);
    EXPECT_EQ(set->service.rooms.expirySeconds, 600);
    EXPECT_EQ(set->service.rooms.creationsPerAccount.maxEvents, 7);
    // Decimal seconds become whole milliseconds: 0.0504 is 50.4 ms and is kept as 50. 0.01 and
    // 86400 are the ends of the allowed range and are accepted, while the table above refuses
    // values just outside them.
    for (const auto& [text, millis] : std::vector<std::pair<std::string, std::int64_t>>{
             {"0.05", 50}, {"0.01", 10}, {"1.5", 1'500}, {"0.0504", 50}, {"86400", 86'400'000}}) {
        auto decimal = Load({}, {{"LUDO_TOKEN_KEY", kKey}, {"LUDO_TURN_SECONDS", text}});
        ASSERT_TRUE(decimal.ok()) << text << ": " << decimal.error().message;
        EXPECT_EQ(decimal->service.rooms.turnMillis, millis) << text;
    }
}

TEST(ServerConfig, CountsAreSizedForTheCpusAndEachCanBeSetOnItsOwn) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::size_t io, reads, hashThreads, hashWorkers, poll;
    };
    // Where nothing overrides them, the rows fit these rules: I/O threads are half the CPUs but at
    // least 2, read threads half but at least 4, hash threads twice the CPUs, hash workers as many
    // as the CPUs. So 15 CPUs give 7, 7, 30 and 15, with the half rounded down. Polling is 0 up to
    // 4 CPUs and 200 from 8. Setting one count leaves the others derived: --hash-threads 3 on 2
    // CPUs still gives 2 workers.
    const std::vector<Case> cases = {
        {{"--cpus", "2"}, {}, 2, 4, 4, 2, 0},
        {{}, {{"LUDO_CPUS", "1"}}, 2, 4, 2, 1, 0},
        {{"--cpus", "4"}, {}, 2, 4, 8, 4, 0},
        {{"--cpus", "8"}, {}, 4, 4, 16, 8, 200},
        {{"--cpus", "15"}, {{"LUDO_CPUS", "2"}}, 7, 7, 30, 15, 200},
        {{"--cpus", "2", "--hash-threads", "3", "--poll-microseconds", "50"}, {}, 2, 4, 3, 2, 50},
        {{"--cpus", "16"}, {{"LUDO_POLL_MICROSECONDS", "0"}, {"LUDO_IO_THREADS", "3"}}, 3, 8, 32, 16, 0},
    };
    for (const auto& c : cases) {
        // A copy, since the case is const and needs the key added; the label below prints the
        // case's own variables without the key.
        auto env = c.env;
        env["LUDO_TOKEN_KEY"] = kKey;
        auto config = Load(c.args, env);
        ASSERT_TRUE(config.ok()) << config.error().message;
        const auto& http = config->http;
        const std::string what = ::testing::PrintToString(c.args) + " " + ::testing::PrintToString(c.env);
        EXPECT_EQ(http.ioThreads, c.io) << what;
        EXPECT_EQ(http.readThreads, c.reads) << what;
        EXPECT_EQ(http.hashThreads, c.hashThreads) << what;
        EXPECT_EQ(http.hashWorkers, c.hashWorkers) << what;
        EXPECT_EQ(http.pollMicroseconds, c.poll) << what;
    }
    auto defaults = Load({}, {{"LUDO_TOKEN_KEY", kKey}});
    ASSERT_TRUE(defaults.ok());
    // The number differs from machine to machine, so it is compared with UsableCpus() and not with
    // a constant.
    EXPECT_EQ(defaults->http.cpus, UsableCpus()) << "unless told, the CPUs this process may use";
    EXPECT_EQ(defaults->http.hashWorkers, UsableCpus());
}

TEST(ServerConfig, TheHelpNamesEachSizingFlagWithItsVariable) {
    // The flags are searched together with their placeholder, so the help must keep the two side
    // by side with one space between, as in "--cpus N".
    for (const auto& [flag, variable] : std::vector<std::pair<std::string, std::string>>{
             {"--cpus N", "LUDO_CPUS"},
             {"--poll-microseconds N", "LUDO_POLL_MICROSECONDS"},
             {"--hash-queue-bytes BYTES", "LUDO_HASH_QUEUE_BYTES"},
             {"--hash-deadline-seconds S", "LUDO_HASH_DEADLINE_SECONDS"}}) {
        EXPECT_NE(ServerUsage().find(flag), std::string::npos) << flag;
        EXPECT_NE(ServerUsage().find(variable), std::string::npos) << variable;
    }
}

TEST(ServerConfig, TheHashQueueAndDeadlineComeFromFlagsOrTheEnvironment) {
    auto defaults = Load({}, {{"LUDO_TOKEN_KEY", kKey}});
    ASSERT_TRUE(defaults.ok());
    // 16u << 20 is 16 MiB, or 16,777,216 bytes.
    EXPECT_EQ(defaults->http.hashQueueBytes, 16u << 20);
    EXPECT_EQ(defaults->http.hashDeadline, std::chrono::seconds(10));
    // The deadline takes decimals, so 0.25 becomes 250 ms and wins over the variable's 3 seconds.
    // A queue of 0 bytes is a valid setting, unlike a deadline of 0, which the table refuses.
    auto set = Load({"--hash-deadline-seconds", "0.25"},
                    {{"LUDO_TOKEN_KEY", kKey}, {"LUDO_HASH_QUEUE_BYTES", "0"}, {"LUDO_HASH_DEADLINE_SECONDS", "3"}});
    ASSERT_TRUE(set.ok()) << set.error().message;
    EXPECT_EQ(set->http.hashQueueBytes, 0u);
    EXPECT_EQ(set->http.hashDeadline, std::chrono::milliseconds(250));
}

TEST(ServerConfig, TheServerKeepsTheCoinLedgerWithItsLimitsAndCallbackKey) {
    auto defaults = Load({}, {{"LUDO_TOKEN_KEY", kKey}});
    ASSERT_TRUE(defaults.ok());
    EXPECT_TRUE(defaults->service.coins.ledger);
    EXPECT_EQ(defaults->service.coins.adSeconds, 15);
    EXPECT_EQ(defaults->service.coins.adCreditsPerHour, 20);
    EXPECT_EQ(defaults->service.coins.callbackKey, "") << "no callbacks unless a key is given";
    testing::TempDir dir;
    const auto keyFile = dir.path() / "callback.key";
    // The file ends in a newline but the key compared below has none: it is trimmed as the token
    // key's file is. 48 bytes is long enough to be accepted, where the table's one-byte key is
    // not.
    std::ofstream(keyFile) << std::string(48, 'c') << "\n";
    // One limit comes from a flag and the other from a variable, and both differ from the defaults
    // of 15 and 20, so a value that was ignored would show.
    auto set = Load({"--ad-seconds", "30", "--ad-callback-key-file", keyFile.string()},
                    {{"LUDO_TOKEN_KEY", kKey}, {"LUDO_AD_CREDITS_PER_HOUR", "6"}});
    ASSERT_TRUE(set.ok()) << set.error().message;
    EXPECT_EQ(set->service.coins.adSeconds, 30);
    EXPECT_EQ(set->service.coins.adCreditsPerHour, 6);
    EXPECT_EQ(set->service.coins.callbackKey, std::string(48, 'c'));
}

TEST(ServerConfig, DeadlinesAndPostgresTimeoutsComeFromFlagsOrTheEnvironment) {
    auto defaults = Load({}, {{"LUDO_TOKEN_KEY", kKey}});
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(defaults->http.storageDeadline, std::chrono::seconds(10));
    EXPECT_EQ(defaults->postgres.connectTimeout, std::chrono::seconds(3));
    EXPECT_EQ(defaults->postgres.statementTimeout, std::chrono::seconds(5));
    // With the defaults this bound lies above the statement timeout of 5 seconds and below the
    // storage deadline of 10.
    EXPECT_EQ(defaults->postgres.AnswerBound(), std::chrono::seconds(6));
    // Kept in seconds: one day is 86,400.
    EXPECT_EQ(defaults->service.requestKeySeconds, 24 * 60 * 60);
    auto keys = Load({}, {{"LUDO_TOKEN_KEY", kKey}, {"LUDO_IDEMPOTENCY_SECONDS", "600"}});
    ASSERT_TRUE(keys.ok()) << keys.error().message;
    EXPECT_EQ(keys->service.requestKeySeconds, 600);
    // The request, statement and TCP user timeouts take decimals, so 2.5 becomes 2,500 ms and 0.25
    // becomes 250 ms. The connect timeout takes whole seconds, as the table's refusal of 1.5
    // shows; its flag's 4 wins over the variable's 8.
    auto set = Load({"--request-timeout", "2.5", "--pg-connect-timeout", "4", "--pg-statement-timeout", "0.25",
                     "--pg-keepalives-idle", "7", "--pg-tcp-user-timeout", "1.5"},
                    {{"LUDO_TOKEN_KEY", kKey},
                     {"LUDO_PG_KEEPALIVES_INTERVAL", "3"},
                     {"LUDO_PG_KEEPALIVES_COUNT", "9"},
                     {"LUDO_PG_CONNECT_TIMEOUT", "8"}});
    ASSERT_TRUE(set.ok()) << set.error().message;
    EXPECT_EQ(set->http.storageDeadline, std::chrono::milliseconds(2'500));
    EXPECT_EQ(set->postgres.connectTimeout, std::chrono::seconds(4));
    EXPECT_EQ(set->postgres.statementTimeout, std::chrono::milliseconds(250));
    EXPECT_EQ(set->postgres.keepalivesIdle, std::chrono::seconds(7));
    EXPECT_EQ(set->postgres.keepalivesInterval, std::chrono::seconds(3));
    EXPECT_EQ(set->postgres.keepalivesCount, 9);
    EXPECT_EQ(set->postgres.tcpUserTimeout, std::chrono::milliseconds(1'500));
    // Searches for the flag names alone, without placeholder or variable, so the help may word the
    // rest freely.
    for (const char* flag : {"--request-timeout", "--pg-connect-timeout", "--pg-statement-timeout",
                             "--pg-keepalives-idle", "--pg-keepalives-interval", "--pg-keepalives-count",
                             "--pg-tcp-user-timeout", "--idempotency-seconds"})
        EXPECT_NE(ServerUsage().find(flag), std::string::npos) << flag;
}

}  // namespace
}  // namespace ludo::server
