/*
 * Shows a panel for each payout method and files one request for the whole coin count. Submit
 * checks the sign-in and the typed address, then starts writeNewUser, which reads the player's
 * record, writes only if no request is there, and reaches Sent once the request is known to be
 * stored. Only Sent clears the coins; the other endings leave them. sending_ spans the whole
 * exchange and blocks both a second submit and the Back key.
 */
#include "withdraw_script.h"

#include <nlohmann/json.hpp>

#include "await_operation.h"
#include "server/core/coin_ledger.h"
#include "records.h"
#include "withdraw_submit.h"
#include "words/language.h"

namespace online {

namespace {
constexpr const char* kSuccess = "Withdraw Successfull";
}  // namespace

void WithdrawScript::Start() {
    auth = client_;
    if (auth) User = auth->CurrentUser();
    // Read once: the panels show this text and the request asks for this count, even if the store
    // changes while the screen is open.
    coinString = std::to_string(engine().store().GetInt("coin", 0));
    coin->text = words::WithChosenDigits(coinString);
    // The client was made for the configured database URL; the database root is the empty path.
    reference = {};
}

void WithdrawScript::selectBkash() {
    if (BkashOption->activeSelf()) return;
    BkashOption->SetActive(true);
    WithdrawOption->SetActive(false);
    PaypalOption->SetActive(false);
    coinBkash->text = words::WithChosenDigits(coinString);
}

void WithdrawScript::selectPaypal() {
    if (PaypalOption->activeSelf()) return;
    BkashOption->SetActive(false);
    WithdrawOption->SetActive(false);
    PaypalOption->SetActive(true);
    coinPaypal->text = words::WithChosenDigits(coinString);
}

void WithdrawScript::BkashSubmitButton() { Submit({PayoutMethod::Bkash, bkashNumber, bkashConfirm, bkashWarning}); }

void WithdrawScript::PaypalSubmitButton() {
    Submit({PayoutMethod::Paypal, paypalEmail, paypalConfirm, paypalWarning});
}

void WithdrawScript::Submit(const Panel& panel) {
    if (sending_) return;
    // Removes the success message of an earlier submit, so it cannot stand beside a new warning.
    panel.confirm->text.clear();
    if (User) usersid = User->id;
    if (usersid.empty() || !auth) {
        panel.warning->text = words::Say("Sign in to withdraw your coins");
        return;
    }
    const auto number = ludo::payout::PayoutAddress(panel.method, panel.typed->text);
    if (!number) {
        panel.warning->text = words::Say(panel.method == PayoutMethod::Bkash
                                             ? "Enter your bKash number: 11 to 14 digits, + allowed in front"
                                             : "Enter the e-mail address of your PayPal account");
        return;
    }
    StartRoutine("writeNewUser", writeNewUser(*number, coinString, panel));
}

// The arguments are taken by value because the routine goes on across frames, after Submit's own
// locals and the caller's Panel are gone.
engine::Routine WithdrawScript::writeNewUser(std::string number, std::string coin, Panel panel) {
    // Each way out must clear this again; one that did not would leave submitting and Back
    // blocked.
    sending_ = true;
    panel.warning->text = words::Say("Sending your request...");
    auto path = reference;
    path.insert(path.end(), {"Users", usersid, "withdraw"});
    WithdrawSubmit submit(engine().store());
    // Has to be read before Begin, which stores an id itself and would make this true for a first
    // submit too.
    const bool unsettled = submit.Unsettled();
    const std::string request = ToJson(Users(std::move(number), std::move(coin)));
    const auto isThisRequest = [&request](const std::string& stored) {
        // Compares parsed values, so spacing and key order in the stored text do not matter. Text
        // that is not JSON matches nothing.
        return nlohmann::json::parse(stored, nullptr, false) == nlohmann::json::parse(request);
    };

    auto waiting = auth->GetValue(path);
    co_await engine::WaitUntil(HasEnded(waiting));
    // A failed read and an unreadable answer both become a discarded value, which is kept apart
    // from null, the sign of an empty record.
    const auto earlier =
        waiting->failed() ? nlohmann::json(nlohmann::json::value_t::discarded)
                          : nlohmann::json::parse(waiting->result(), nullptr, false);
    // Without knowing what the record holds, writing could replace a waiting request, so the
    // routine stops before sending.
    if (earlier.is_discarded()) {
        const std::string why = waiting->failed() ? waiting->errorMessage() : "an answer that is not JSON";
        panel.warning->text = words::Say("Could not read your account ({}). Your coins are kept.", {why});
        sending_ = false;
        co_return;
    }
    // Both tests count: an equal request with no unsettled id here may have been filed from
    // elsewhere, and an unsettled id alone does not show that this request is the stored one.
    if (!earlier.is_null()) {
        // This device's own submit, whose answer was lost or whose coins a kill kept: it was sent.
        if (unsettled && isThisRequest(waiting->result())) co_return Sent(panel);
        // The record holds one request; writing over it would drop a payout already asked for.
        panel.warning->text = RequestWaits();
        sending_ = false;
        co_return;
    }

    // Begin runs before the call is made, so the id is on disk before the request leaves. A retry
    // after a lost answer sends the same id.
    auto written = auth->SubmitRawJson(path, request, submit.Begin());
    co_await engine::WaitUntil(HasEnded(written));
    if (written->completed()) co_return Sent(panel);
    const auto confirmed = ludo::service::ConfirmedCoinsIn(written->errorMessage());
    // Needs the count as well as the code; if the message holds no count, the record is read below
    // instead.
    if (written->errorCode() == static_cast<int>(ludo::service::ErrorCode::CoinsNotConfirmed) && confirmed) {
        // A definite refusal ends this submit, so the next try gets a new id. The coins in the
        // store are untouched.
        submit.Settle();
        panel.warning->text = words::Say("The server has confirmed {} of your coins",
                                         {words::Number(std::max<std::int64_t>(*confirmed, 0))});
        sending_ = false;
        co_return;
    }
    // Another request can be filed between the read above and this write; the server then refuses,
    // and the waiting one stands.
    if (written->errorCode() == static_cast<int>(ludo::service::ErrorCode::RequestWaiting)) {
        submit.Settle();
        panel.warning->text = RequestWaits();
        sending_ = false;
        co_return;
    }
    // The answer may be what was lost, after the request was stored: the record says.
    auto stored = auth->GetValue(path);
    co_await engine::WaitUntil(HasEnded(stored));
    // A failed read counts as not stored, which keeps the coins.
    if (stored->completed() && isThisRequest(stored->result())) co_return Sent(panel);
    // The id stays unsettled on purpose of the check above: if the request turns up in the record
    // later, the next submit recognises it and finishes through Sent.
    sending_ = false;
    engine().log().Warning("The withdrawal request was not stored: " + written->errorMessage());
    panel.warning->text =
        words::Say("The request could not be sent ({}). Your coins are kept.", {written->errorMessage()});
}

void WithdrawScript::Sent(const Panel& panel) {
    sending_ = false;
    panel.warning->text.clear();
    panel.confirm->text = words::Say(kSuccess);
    // The submit's id goes with the coins, in one write of the store.
    engine().store().DeleteAll();
    // DeleteAll empties the whole store, not just the coins, and this makes it last across a
    // restart.
    engine().store().Save();
}

std::string WithdrawScript::RequestWaits() {
    // With no "coin" key, as after Sent, there are no coins to speak of, so the message does not
    // promise that they are kept.
    if (!engine().store().HasKey("coin")) return words::Say("Your request is waiting to be paid.");
    return words::Say("Your earlier request is still waiting to be paid. Your coins are kept.");
}

// Called every frame from Update. beforeBack runs ahead of the scene change, while this screen's
// component still exists.
void WithdrawScript::BackMethod() {
    // A request on its way is seen through: leaving now could keep coins that were paid out.
    if (!engine().BackPressed() || sending_) return;
    if (beforeBack) beforeBack();
    engine().LoadScene("Ludo");
}

void WithdrawScript::WriteState(nlohmann::json& out) const {
    // Bindings start out null, so an unbound one is written as empty text, or as not shown,
    // instead of being dereferenced.
    auto text = [](const auto* component) { return component ? component->text : std::string(); };
    auto shown = [](const engine::GameObject* o) { return o && o->activeSelf(); };
    out["WithdrawOption"] = shown(WithdrawOption);
    out["BkashOption"] = shown(BkashOption);
    out["PaypalOption"] = shown(PaypalOption);
    out["coin"] = text(coin);
    out["coinBkash"] = text(coinBkash);
    out["coinPaypal"] = text(coinPaypal);
    out["bkashConfirm"] = text(bkashConfirm);
    out["paypalConfirm"] = text(paypalConfirm);
    out["bkashNumber"] = text(bkashNumber);
    out["paypalEmail"] = text(paypalEmail);
    out["bkashWarning"] = text(bkashWarning);
    out["paypalWarning"] = text(paypalWarning);
    out["auth"] = auth != nullptr;
    out["User"] = User ? User->id : std::string();
    out["usersid"] = usersid;
    out["coinString"] = coinString;
}

}  // namespace online
