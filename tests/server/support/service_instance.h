#pragma once

#include <memory>

#include "server/core/service.h"

namespace ludo::testing {

// One server's core over the test storage; several may share one database.
struct ServiceInstance {
    ServiceInstance(std::unique_ptr<service::Storage> storage, const service::Clock& clock,
                    service::ServiceSettings settings)
        : service(std::move(storage), clock, std::move(settings)) {}
    service::Service service;
    service::RoomService& rooms() { return service.rooms(); }
};

}  // namespace ludo::testing
