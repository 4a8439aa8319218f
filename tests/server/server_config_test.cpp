#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>

#include "server_config.h"
#include "test_storage.h"

namespace ludo::server {
namespace {

const std::string kKey(40, 'k');

struct ConfigCase {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string errorFragment;  // empty: loads
};

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ServerConfigTest : public ::testing::TestWithParam<ConfigCase> {};

service::Result<ServerConfig> Load(const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& env) {
    std::vector<const char*> argv{"ludo-server"};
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
        ASSERT_FALSE(config.ok());
        EXPECT_NE(config.error().message.find(c.errorFragment), std::string::npos) << config.error().message;
        EXPECT_EQ(config.error().message.find(kKey), std::string::npos) << "never echoes a key";
    }
}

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
        ConfigCase{"ShortRoomExpiry", {"--room-expiry-seconds", "5"}, {{"LUDO_TOKEN_KEY", kKey}}, "--room-expiry-seconds"},
        ConfigCase{
            "ShortOperatorKey", {}, {{"LUDO_TOKEN_KEY", kKey}, {"LUDO_OPERATOR_KEY", "x"}}, "operator key"}),
    [](const auto& info) { return info.param.name; });

TEST(ServerConfig, FlagsOverrideTheEnvironmentAndKeysComeFromFiles) {
    testing::TempDir dir;
    const auto keyFile = dir.path() / "key";
    std::ofstream(keyFile) << kKey << "\n";
    auto config =
        Load({"--port", "0", "--storage", "postgres://db/ludo", "--token-key-file", keyFile.string()},
             {{"LUDO_PORT", "9000"}, {"LUDO_LISTEN", "0.0.0.0"}, {"LUDO_MAX_BODY", "4096"}, {"LUDO_IO_THREADS", "3"}});
    ASSERT_TRUE(config.ok()) << config.error().message;
    EXPECT_EQ(config->port, 0);
    EXPECT_EQ(config->host, "0.0.0.0");
    EXPECT_EQ(config->storage, "postgres://db/ludo");
    EXPECT_EQ(config->service.tokenSigningKey, kKey) << "the file's trailing newline is not part of the key";
    EXPECT_EQ(config->http.maxBodyBytes, 4096u);
    EXPECT_EQ(config->service.maxValueBytes, 4096u);
    EXPECT_EQ(config->http.ioThreads, 3u);
    EXPECT_EQ(config->http.maxConnectionsPerProxy, 10'000u) << "the default";
    auto proxied = Load({"--max-connections-per-proxy", "30000"},
                        {{"LUDO_TOKEN_KEY", kKey}, {"LUDO_MAX_CONNECTIONS_PER_PROXY", "5"}});
    ASSERT_TRUE(proxied.ok()) << proxied.error().message;
    EXPECT_EQ(proxied->http.maxConnectionsPerProxy, 30'000u);
    EXPECT_FALSE(config->service.revealUnknownAccounts);
}

TEST(ServerConfig, RoomSettingsComeFromFlagsOrTheEnvironment) {
    auto defaults = Load({}, {{"LUDO_TOKEN_KEY", kKey}});
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(defaults->service.rooms.turnMillis, 30'000);
    auto set = Load({"--turn-seconds", "5", "--room-creations-per-hour", "7"},
                    {{"LUDO_TOKEN_KEY", kKey}, {"LUDO_ROOM_EXPIRY_SECONDS", "600"}, {"LUDO_TURN_SECONDS", "9"}});
    ASSERT_TRUE(set.ok()) << set.error().message;
    EXPECT_EQ(set->service.rooms.turnMillis, 5'000);
    EXPECT_EQ(set->service.rooms.expirySeconds, 600);
    EXPECT_EQ(set->service.rooms.creationsPerAccount.maxEvents, 7);
    for (const auto& [text, millis] : std::vector<std::pair<std::string, std::int64_t>>{
             {"0.05", 50}, {"0.01", 10}, {"1.5", 1'500}, {"0.0504", 50}, {"86400", 86'400'000}}) {
        auto decimal = Load({}, {{"LUDO_TOKEN_KEY", kKey}, {"LUDO_TURN_SECONDS", text}});
        ASSERT_TRUE(decimal.ok()) << text << ": " << decimal.error().message;
        EXPECT_EQ(decimal->service.rooms.turnMillis, millis) << text;
    }
}

TEST(ServerConfig, DeadlinesAndPostgresTimeoutsComeFromFlagsOrTheEnvironment) {
    auto defaults = Load({}, {{"LUDO_TOKEN_KEY", kKey}});
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(defaults->http.storageDeadline, std::chrono::seconds(10));
    EXPECT_EQ(defaults->postgres.connectTimeout, std::chrono::seconds(3));
    EXPECT_EQ(defaults->postgres.statementTimeout, std::chrono::seconds(5));
    EXPECT_EQ(defaults->postgres.AnswerBound(), std::chrono::seconds(6));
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
    for (const char* flag : {"--request-timeout", "--pg-connect-timeout", "--pg-statement-timeout",
                             "--pg-keepalives-idle", "--pg-keepalives-interval", "--pg-keepalives-count",
                             "--pg-tcp-user-timeout"})
        EXPECT_NE(ServerUsage().find(flag), std::string::npos) << flag;
}

}  // namespace
}  // namespace ludo::server
