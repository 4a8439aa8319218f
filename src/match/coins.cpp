#include <algorithm>
#include <cmath>
#include <limits>

#include "game_manager.h"
#include "words/language.h"

namespace match {

namespace {
constexpr std::int32_t kCoinsPerVideo = 10;
constexpr double kAdButtonPause = 180;
constexpr std::int32_t kWithdrawalThreshold = 9999;  // a withdrawal needs more than this
}  // namespace

void GameManager::StartCoinsAndAccount() {
    coin = engine().store().GetInt("coin", 0);
    coinText->text = words::Number(coin);
    clickAdButton->AddListener([this] { ShowRewardedVideo(); });
    if (ads) {
        ads->AddListener(*this);
        ads->Initialize(gameId);
    }
    // The client was made for the configured database URL when the app started.
    auth = onlineClient;
    if (auth) User = auth->CurrentUser();
    const bool usable = User && engine().network().Reachable();
    if (usable) StartRoutine("clickAdButtonWait", clickAdButtonWait());
    else PauseAdButton();
    withdrawarrow->SetActive(usable);
    withdrawbtn->SetActive(usable);
    withdrawtext->SetActive(usable);
    if (User && nameText) greeting_.Start(scene(), *auth, User->id, *nameText);
}

void GameManager::OnDestroy() {
    if (ads) ads->RemoveListener(*this);
    // Left for another scene; a quit (or the system's kill) keeps the match to continue.
    if (journal && !room_ && !engine().quitRequested() && !keepJournal_) journal->End();
}

void GameManager::PauseAdButton() {
    clickAdButton->interactable = false;
    earnCoinText->SetActive(false);
}

void GameManager::ShowRewardedVideo() {
    if (ads) ads->Show(myPlacementId);
    PauseAdButton();
    StartRoutine("clickAdButtonWait", clickAdButtonWait());
    if (adCountdownText) StartRoutine("adCountdown", adCountdown(engine().time() + kAdButtonPause));
}

void GameManager::ShowRewardedVideoWin() {
    // A replayed win was seen, and its video shown, before.
    if (User && ads && !engine().catchingUp()) ads->Show(myPlacementId);
}

engine::Routine GameManager::clickAdButtonWait() {
    co_await engine::Wait(kAdButtonPause);
    clickAdButton->interactable = true;
    earnCoinText->SetActive(true);
    if (adCountdownText) adCountdownText->gameObject().SetActive(false);
}

// Its own routine, so the pause itself ends exactly as it always did; it ticks once a second.
engine::Routine GameManager::adCountdown(double endsAt) {
    auto& shown = adCountdownText->gameObject();
    for (double left = endsAt - engine().time(); left > 0 && !clickAdButton->interactable;
         left = endsAt - engine().time()) {
        const auto seconds = static_cast<int>(std::ceil(left - 1e-6));
        adCountdownText->text = words::Say("Next video in {}", {words::WithChosenDigits(
                                                                   std::to_string(seconds / 60) + ":" +
                                                                   (seconds % 60 < 10 ? "0" : "") +
                                                                   std::to_string(seconds % 60))});
        shown.SetActive(true);
        // Wakes when the shown second runs out.
        co_await engine::Wait(std::max(left - (seconds - 1), 1e-3));
    }
    shown.SetActive(false);
}

void GameManager::OnAdStarted(const std::string& placementId) {
    if (User && auth) adSession_.Started(*auth, engine(), placementId);
}

void GameManager::OnAdFinished(const std::string& /*placementId*/, ads::ShowResult result) {
    if (result != ads::ShowResult::Finished) return;
    if (User && auth) adSession_.Watched(*this, *auth);
    if (coin <= std::numeric_limits<std::int32_t>::max() - kCoinsPerVideo) coin += kCoinsPerVideo;
    coinstring = std::to_string(coin);
    coinText->text = words::WithChosenDigits(coinstring);
    // Kept at once: a credit held only in memory would be lost to a crash or a reload.
    WriteCoins();
}

void GameManager::OnApplicationQuit() {
    WriteCoins();
    if (journal && !room_) journal->Sync();
}

void GameManager::WriteCoins() {
    engine().store().SetInt("coin", coin);
    engine().store().Save();
}

void GameManager::WithdrawMethod() {
    if (coin > kWithdrawalThreshold) {
        engine().store().SetInt("coin", coin);
        keepJournal_ = true;
        engine().LoadScene("Withdraw");
    } else if (!withdrawDialog->activeSelf()) {
        withdrawDialog->SetActive(true);
    }
}

void GameManager::okWithdrawMethod() {
    if (withdrawDialog->activeSelf()) withdrawDialog->SetActive(false);
}

}  // namespace match
