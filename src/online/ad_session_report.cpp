#include "ad_session_report.h"

#include "await_operation.h"

namespace online {

void AdSessionReport::Started(ludo::online::OnlineClient& client, engine::Engine& engine,
                              const std::string& placement) {
    auto opening = std::make_shared<Opening>();
    opening->session = client.OpenAdSession(placement);
    opening->session->OnEnded([raw = opening.get(), &engine](const auto&) { raw->answeredAt = engine.time(); });
    opening_ = std::move(opening);
}

void AdSessionReport::Watched(engine::Component& owner, ludo::online::OnlineClient& client) {
    if (!opening_) return;
    owner.StartRoutine("finishAdSession", finishAdSession(std::exchange(opening_, nullptr), &client, &owner.engine()));
}

engine::Routine AdSessionReport::finishAdSession(std::shared_ptr<Opening> opening,
                                                 ludo::online::OnlineClient* client, engine::Engine* engine) {
    co_await engine::WaitUntil(HasEnded(opening->session));
    if (!opening->session->completed() || opening->session->result().empty()) co_return;
    const double due = opening->answeredAt + kVideoSeconds - engine->time();
    if (due > 0) co_await engine::Wait(due);
    client->FinishAdSession(opening->session->result());
}

}  // namespace online
