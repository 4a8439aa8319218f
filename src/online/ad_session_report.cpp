/*
 * Times a rewarded video and finishes its session no sooner than the service could have seen it
 * run. Started keeps one opening with its start time and pending session; Watched takes that
 * opening and hands it to a routine that waits for the answer, then for the remaining time.
 */
#include "ad_session_report.h"

#include "await_operation.h"

namespace online {

void AdSessionReport::Started(online_client::OnlineClient& client, engine::Engine& engine,
                              const std::string& placement) {
    auto opening = std::make_shared<Opening>();
    opening->startedAt = engine.time();
    opening->session = client.OpenAdSession(placement);
    // The answer may come after the opening is dropped (a skipped video, a new one started).
    opening->session->OnEnded([weak = std::weak_ptr<Opening>(opening), &engine](const auto&) {
        if (auto live = weak.lock()) live->answeredAt = engine.time();
    });
    opening_ = std::move(opening);
}

void AdSessionReport::Watched(engine::Component& owner, online_client::OnlineClient& client) {
    // Taking the opening out below means a second call for the same video finds none and does
    // nothing.
    if (!opening_) return;
    const double ranFor = owner.engine().time() - opening_->startedAt;
    owner.StartRoutine("finishAdSession",
                       finishAdSession(std::exchange(opening_, nullptr), &client, &owner.engine(), ranFor));
}

engine::Routine AdSessionReport::finishAdSession(std::shared_ptr<Opening> opening,
                                                 online_client::OnlineClient* client, engine::Engine* engine,
                                                 double ranFor) {
    co_await engine::WaitUntil(HasEnded(opening->session));
    if (!opening->session->completed() || opening->session->result().empty()) co_return;
    // With a start at 100, an answer at 102 and an end at 130, ranFor is 30 and due is 102 + 30 -
    // 130 = 2 seconds more.
    const double due = opening->answeredAt + ranFor - engine->time();
    if (due > 0) co_await engine::Wait(due);
    client->FinishAdSession(opening->session->result());
}

}  // namespace online
