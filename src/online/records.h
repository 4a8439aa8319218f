#pragma once

#include <string>

namespace online {

// The player's record at "Users/<user id>".
struct User {
    std::string name;
    std::string email;
    std::string userid;

    User() = default;
    User(std::string name, std::string email, std::string userid)
        : name(std::move(name)), email(std::move(email)), userid(std::move(userid)) {}
};

// A withdrawal request at "Users/<user id>/withdraw".
struct Users {
    std::string number;
    std::string coin;

    Users() = default;
    Users(std::string number, std::string coin) : number(std::move(number)), coin(std::move(coin)) {}
};

// One JSON object, members in field order, every value a JSON string.
std::string ToJson(const User& user);
std::string ToJson(const Users& request);

}  // namespace online
