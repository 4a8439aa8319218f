/*
 * Adds the `db`, `fail` and `service` commands to a script runner, along with a hook that runs
 * before each frame. The hook ties two clocks together: it holds the frame back in real time until
 * the service has posted an outcome, so a command can wait by running single frames without using
 * up virtual time. Bad arguments and failed reads end in a ScriptError. The runner keeps
 * references to the engine and the client, so both must outlive it.
 */
#include "online_commands.h"

#include <charconv>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace app {

namespace {

using online_client::FaultInjectingClient;

// The whole text must be the number: "12a" parses as 12 but stops before the end, so it is
// refused, as are an empty text and one too large for an int.
int ParseCode(const std::string& text, int min, int max, const std::string& what) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max)
        throw ScriptError(what + " must be a whole number from " + std::to_string(min) + " to " +
                          std::to_string(max) + ", not \"" + text + "\"");
    return value;
}

// Empty parts are dropped, so "/users//42/" gives "users" and "42", and an empty text gives no
// segments at all.
online_client::PathSegments ParsePath(const std::string& text) {
    online_client::PathSegments segments;
    std::stringstream parts(text);
    for (std::string part; std::getline(parts, part, '/');)
        if (!part.empty()) segments.push_back(part);
    return segments;
}

// The service works on its own thread; give it the time it needs in real seconds while the
// virtual clock stands still. A service that does not answer at all is an error of its own.
void AwaitOutcome(engine::Engine& engine, const FaultInjectingClient& client) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Posted work ends the wait even while other operations are in flight, since only the coming
    // frame can run it. The limit starts again at each frame.
    while (client.inFlight() > 0 && engine.mainThread().empty()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw ScriptError("the online service has not answered for 60 seconds");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

void AddOnlineCommands(ScriptRunner& runner, engine::Engine& engine, FaultInjectingClient& client) {
    runner.AddBeforeFrame([&engine, &client] { AwaitOutcome(engine, client); });

    runner.AddCommand("db", [&runner, &client](const std::string& args) {
        auto read = client.OperatorRead(ParsePath(args));
        while (!read->ended()) runner.RunFrames(1);
        if (read->failed())
            throw ScriptError("the database read of \"" + args + "\" failed: " + read->errorMessage());
        // Parsed without exceptions: a result that is not JSON is printed as it came, and one that
        // is gets printed compactly on a single line.
        const auto value = nlohmann::json::parse(read->result(), nullptr, false);
        std::ostream& out = runner.output();
        out << (value.is_discarded() ? read->result() : value.dump()) << "\n";
    });

    runner.AddCommand("fail", [&client](const std::string& args) {
        static const std::map<std::string, FaultInjectingClient::Operation> kOperations = {
            {"createAccount", FaultInjectingClient::Operation::CreateAccount},
            {"signIn", FaultInjectingClient::Operation::SignIn},
            {"updateDisplayName", FaultInjectingClient::Operation::UpdateDisplayName},
            {"set", FaultInjectingClient::Operation::SetValue},
            {"get", FaultInjectingClient::Operation::GetValue}};
        std::istringstream words(args);
        std::string operation, code, extra;
        words >> operation >> code >> extra;
        const auto op = kOperations.find(operation);
        // A missing code passes this check as an empty string and is refused by ParseCode below.
        if (op == kOperations.end() || !extra.empty())
            throw ScriptError("\"fail\" takes createAccount, signIn, updateDisplayName, set or get and an error code");
        client.FailNext(op->second, ParseCode(code, 1, 99999, "an error code"));
    });

    runner.AddCommand("service", [&client](const std::string& args) {
        std::istringstream words(args);
        std::string state, status, extra;
        words >> state >> status >> extra;
        // Words are read in order, so an empty status means there is no third word either. Status
        // 0 lifts the override, which is why `unavailable` accepts only 1 to 7.
        if (state == "ready" && status.empty()) client.SetDependencyStatus(0);
        else if (state == "unavailable" && extra.empty())
            client.SetDependencyStatus(ParseCode(status, 1, 7, "a dependency status"));
        else throw ScriptError("\"service\" takes ready, or unavailable and a status from 1 to 7");
    });
}

}  // namespace app
