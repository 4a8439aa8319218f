#include "records.h"

#include <nlohmann/json.hpp>

namespace online {

namespace {
// Invalid UTF-8 typed into a field is replaced rather than refused, so a record is always written.
std::string Dump(const nlohmann::ordered_json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }
}  // namespace

std::string ToJson(const User& user) {
    nlohmann::ordered_json j;
    j["name"] = user.name;
    j["email"] = user.email;
    j["userid"] = user.userid;
    return Dump(j);
}

std::string ToJson(const Users& request) {
    nlohmann::ordered_json j;
    j["number"] = request.number;
    j["coin"] = request.coin;
    return Dump(j);
}

}  // namespace online
