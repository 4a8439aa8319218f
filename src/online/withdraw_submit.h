#pragma once

#include <optional>
#include <string>

#include "platform/engine/key_value_store.h"

namespace online {

// The id of the submit under way, kept in the device's store from before the write is sent until
// its outcome is known, so a retry after a lost answer or a kill is the same submit to the server.
class WithdrawSubmit {
public:
    explicit WithdrawSubmit(engine::KeyValueStore& store) : store_(store) {}

    // A submit whose outcome was never learnt, if there is one.
    bool Unsettled() const;
    // That submit's id, or a new one; kept on disk before this returns.
    std::string Begin();
    // The server answered for good (stored it, or refused it): the id is not needed again.
    void Settle();

private:
    engine::KeyValueStore& store_;
};

}  // namespace online
