#pragma once

#include <optional>

namespace engine {

// Whether the device reports a connection. The machine's own answer (an interface other
// than loopback that is up and has an address) unless a setting or a script overrides it.
class Network {
public:
    explicit Network(std::optional<bool> override = std::nullopt) : override_(override) {}
    bool Reachable() const;
    void Override(std::optional<bool> value) { override_ = value; }

    static bool DeviceReachable();

private:
    std::optional<bool> override_;
};

}  // namespace engine
