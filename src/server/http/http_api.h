#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "http_errors.h"
#include "http_message.h"
#include "request_log.h"
#include "server/core/service.h"

namespace ludo::server {

// Which pool a request runs on: password hashing is costly and has a pool of its own, so a
// flood of sign-ins cannot starve reads and writes; reads are quick and run best on a few
// threads, writes wait on commits and want many.
enum class Lane { Hashing, Reading, Writing };

// The API's routes as plain functions from request to response. `service` must outlive it.
class HttpApi {
public:
    HttpApi(service::Service& service, LogSink log) : service_(service), log_(std::move(log)) {}

    static Lane LaneOf(const HttpRequest& req);
    // Whether a decoded path is one of the API's, which a site served beside it never shadows.
    static bool IsApiPath(std::string_view path);
    // Never throws: failures become error answers, and what a client must not see is logged
    // under the request's id instead.
    HttpResponse Handle(const HttpRequest& req, const RequestContext& context);
    // The same for a read of the tree whose subtree holds at most `maxRows` rows, on a storage
    // whose reads are local: cheaper run at once than handed to a pool. Nothing (and no other
    // effect) for any other request, which then goes to its lane.
    std::optional<HttpResponse> HandleSmallRead(const HttpRequest& req, const RequestContext& context,
                                                std::size_t maxRows);
    // The same, on a storage reached over a socket, for a read made by `read` (an event loop's
    // own, say): it is started here and answered through `done` when `read` has the rows, with
    // nothing when the subtree turns out larger, so the request goes to its lane after all.
    // False, with no other effect, for any other request, for one to be refused (its lane says
    // why), and when `read` cannot start it.
    using SmallReader = std::function<bool(const service::TreePath&, std::size_t, service::SmallSubtreeDone)>;
    bool StartSmallRead(const HttpRequest& req, const RequestContext& context, std::size_t maxRows,
                        const SmallReader& read, std::function<void(std::optional<HttpResponse>)> done);
    // As Handle, but a wait for a room's events answers later, from another thread, holding
    // none meanwhile; `run` takes the work its wake-ups do. `done` runs once.
    void HandleAsync(const HttpRequest& req, const RequestContext& context,
                     std::function<void(HttpResponse)> done, service::RoomService::Runner run);
    // The same for a wait for a room's events that the server's memory answers, for a caller
    // that must not wait on storage: the wait and its wakes run on `quick`; only a wake that
    // needs the storage goes to `run`. False, with `done` never run, for any other request
    // (which then goes to its lane).
    bool AwaitEventsInMemory(const HttpRequest& req, const RequestContext& context,
                             service::RoomService::Runner quick, service::RoomService::Runner run,
                             std::function<void(HttpResponse)> done);
    // The server is stopping: waits answer now.
    void StopWaiting() { service_.rooms().StopWaiting(); }

private:
    // Who reads which node, for a GET of the data tree; nothing for any other request.
    struct SmallRead {
        service::Principal who;
        service::TreePath path;
    };
    service::Result<std::optional<SmallRead>> SmallReadOf(const HttpRequest& req);
    service::Result<nlohmann::json> Route(const HttpRequest& req, const RequestContext& context);
    service::Result<JsonText> ReadTree(const HttpRequest& req);
    template <class Fn>
    HttpResponse Answer(const RequestContext& context, Fn&& route);
    service::Result<service::Principal> PrincipalOf(const HttpRequest& req);
    void LogFailure(const RequestContext& context, const std::string& what);
    // Body: nlohmann::json, or JsonText made elsewhere.
    template <class Body>
    HttpResponse Answer(service::Result<Body> result, const RequestContext& context);
    HttpResponse InternalError(const RequestContext& context);

    service::Service& service_;
    LogSink log_;
};

}  // namespace ludo::server
