/*
 * Reads the player's own record and fits the name in it to a label. A read that does not complete,
 * or a record without a usable name, leaves the label as it was.
 */
#include "name_greeting.h"

#include <nlohmann/json.hpp>

namespace online {

std::optional<std::string> NameInRecord(const std::string& recordJson) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so yields no name.
    const auto record = nlohmann::json::parse(recordJson, nullptr, false);
    if (!record.is_object()) return std::nullopt;
    const auto name = record.find("name");
    if (name == record.end() || !name->is_string()) return std::nullopt;
    return name->get<std::string>();
}

void NameGreeting::Start(engine::Scene& scene, online_client::OnlineClient& client, std::string uid,
                         engine::Label& nameText) {
    uid_ = std::move(uid);
    scene.Await(client.GetValue({"Users", uid_}), [label = &nameText](const online_client::Pending<std::string>& read) {
        if (!read.completed()) return;
        if (auto name = NameInRecord(read.result())) engine::FitText(*label, *name);
    });
}

}  // namespace online
