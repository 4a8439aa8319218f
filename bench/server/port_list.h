#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// The load programs' PORTS argument: one port, or several servers' on one database, comma-separated.
inline std::vector<int> PortList(std::string_view list) {
    std::vector<int> ports;
    while (!list.empty()) {
        const auto comma = list.find(',');
        ports.push_back(std::atoi(std::string(list.substr(0, comma)).c_str()));
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return ports;
}
