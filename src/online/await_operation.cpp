#include "await_operation.h"

namespace online {

using ludo::online::Done;
using ludo::online::Pending;

ludo::online::PendingPtr<Done> Write(ludo::online::OnlineClient& client, const ludo::online::PathSegments& path,
                                     const std::string& jsonText) {
    auto outcome = std::make_shared<Pending<Done>>();
    // The outcome is shared, so a write that ends after its scene still has somewhere to land.
    client.setRawJson(path, jsonText, [outcome](const Pending<Done>& written) {
        if (written.failed()) outcome->fail(written.errorCode(), written.errorMessage());
        else outcome->complete({});
    });
    return outcome;
}

}  // namespace online
