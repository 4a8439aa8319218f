#pragma once

#include <string>

#include "platform/online_client/online_client.h"

namespace online {

// What a routine waits on: the operation's end, watched through a plain pointer while the
// routine's own local keeps the operation alive. The routine dies with its scene, so nothing
// runs after the scene is gone.
template <class T>
auto HasEnded(const online_client::PendingPtr<T>& task) {
    return [raw = task.get()] { return raw->ended(); };
}

}  // namespace online
