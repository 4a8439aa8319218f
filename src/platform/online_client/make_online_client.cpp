/*
 * Builds the online client from its settings: it checks the dispatcher, prepares the data
 * directory, picks the backend by the database URL and hands it to a ServiceClient, which owns it
 * from then on.
 */
#include "make_online_client.h"

#include <stdexcept>

#include "embedded_backend.h"
#include "platform/files/private_directory.h"
#include "http_backend.h"
#include "service_client.h"

namespace online_client {

std::filesystem::path SessionFileIn(const std::filesystem::path& dataDirectory) {
    return dataDirectory / "session.json";
}

std::unique_ptr<OnlineClient> MakeOnlineClient(const ClientSettings& settings) {
    // Checked first, so a bad setup fails at once and before the directory is touched.
    if (!settings.dispatch) throw std::invalid_argument("the online client needs a main-thread dispatcher");
    // A directory that cannot be made shows up as the embedded service's own failure.
    std::string ignored;
    files::CreatePrivateDirectory(settings.dataDirectory, ignored);

    std::unique_ptr<ServiceBackend> backend;
    if (settings.databaseUrl == "embedded") {
        backend = std::make_unique<EmbeddedBackend>(settings.dataDirectory / "online.db");
    } else if (settings.databaseUrl.starts_with("http://") || settings.databaseUrl.starts_with("https://")) {
        backend = std::make_unique<HttpBackend>(settings.databaseUrl, settings.operatorKey);
    } else {
        throw std::invalid_argument("unsupported database URL \"" + settings.databaseUrl +
                                    "\": use \"embedded\" or http://host:port");
    }
    // Both backends keep the session file in the same data directory.
    return std::make_unique<ServiceClient>(std::move(backend), settings.databaseUrl,
                                           SessionFileIn(settings.dataDirectory), settings.dispatch,
                                           settings.log);
}

}  // namespace online_client
