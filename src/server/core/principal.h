#pragma once

#include <string>

namespace ludo::service {

// Who is asking: a signed-in user, or the operator (tools and the game's scripted mode).
struct Principal {
    enum class Kind { User, Operator };
    Kind kind = Kind::User;
    std::string userId;
    // Where the request comes from, as the edge sees it, for per-address limits; empty when unknown.
    std::string address;

    static Principal User(std::string id) { return Principal{Kind::User, std::move(id), {}}; }
    static Principal OperatorAccess() { return Principal{Kind::Operator, {}, {}}; }
    bool isOperator() const { return kind == Kind::Operator; }
};

}  // namespace ludo::service
