#include "withdraw_script.h"

#include <nlohmann/json.hpp>

#include "await_operation.h"
#include "records.h"

namespace online {

namespace {
constexpr const char* kSuccess = "Withdraw Successfull";
}  // namespace

void WithdrawScript::Start() {
    auth = client_;
    if (auth) User = auth->CurrentUser();
    coinString = std::to_string(engine().store().GetInt("coin", 0));
    coin->text = coinString;
    // The client was made for the configured database URL; the database root is the empty path.
    reference = {};
}

void WithdrawScript::selectBkash() {
    if (BkashOption->activeSelf()) return;
    BkashOption->SetActive(true);
    WithdrawOption->SetActive(false);
    PaypalOption->SetActive(false);
    coinBkash->text = coinString;
}

void WithdrawScript::selectPaypal() {
    if (PaypalOption->activeSelf()) return;
    BkashOption->SetActive(false);
    WithdrawOption->SetActive(false);
    PaypalOption->SetActive(true);
    coinPaypal->text = coinString;
}

void WithdrawScript::BkashSubmitButton() { Submit({PayoutMethod::Bkash, bkashNumber, bkashConfirm, bkashWarning}); }

void WithdrawScript::PaypalSubmitButton() {
    Submit({PayoutMethod::Paypal, paypalEmail, paypalConfirm, paypalWarning});
}

void WithdrawScript::Submit(const Panel& panel) {
    if (sending_) return;
    panel.confirm->text.clear();
    if (User) usersid = User->id;
    if (usersid.empty() || !auth) {
        panel.warning->text = "Sign in to withdraw your coins";
        return;
    }
    const auto number = ludo::payout::PayoutAddress(panel.method, panel.typed->text);
    if (!number) {
        panel.warning->text = panel.method == PayoutMethod::Bkash
                                  ? "Enter your bKash number: 11 to 14 digits, + allowed in front"
                                  : "Enter the e-mail address of your PayPal account";
        return;
    }
    StartRoutine("writeNewUser", writeNewUser(*number, coinString, panel));
}

engine::Routine WithdrawScript::writeNewUser(std::string number, std::string coin, Panel panel) {
    sending_ = true;
    panel.warning->text = "Sending your request...";
    auto path = reference;
    path.insert(path.end(), {"Users", usersid, "withdraw"});

    auto waiting = auth->GetValue(path);
    co_await engine::WaitUntil(HasEnded(waiting));
    const auto earlier =
        waiting->failed() ? nlohmann::json(nlohmann::json::value_t::discarded)
                          : nlohmann::json::parse(waiting->result(), nullptr, false);
    if (earlier.is_discarded()) {
        const std::string why = waiting->failed() ? waiting->errorMessage() : "an answer that is not JSON";
        panel.warning->text = "Could not read your account (" + why + "). Your coins are kept.";
        sending_ = false;
        co_return;
    }
    if (!earlier.is_null()) {
        // The record holds one request; writing over it would drop a payout already asked for.
        panel.warning->text = "Your earlier request is still waiting to be paid. Your coins are kept.";
        sending_ = false;
        co_return;
    }

    auto written = auth->SetRawJson(path, ToJson(Users(std::move(number), std::move(coin))));
    co_await engine::WaitUntil(HasEnded(written));
    sending_ = false;
    if (written->failed()) {
        engine().log().Warning("The withdrawal request was not stored: " + written->errorMessage());
        panel.warning->text = "The request could not be sent (" + written->errorMessage() + "). Your coins are kept.";
        co_return;
    }
    panel.warning->text.clear();
    panel.confirm->text = kSuccess;
    engine().store().DeleteAll();
    engine().store().Save();
}

void WithdrawScript::BackMethod() {
    // A request on its way is seen through: leaving now could keep coins that were paid out.
    if (engine().BackPressed() && !sending_) engine().LoadScene("Ludo");
}

void WithdrawScript::WriteState(nlohmann::json& out) const {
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
