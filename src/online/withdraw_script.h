#pragma once

#include <functional>
#include <optional>
#include <string>

#include "payout/payout_address.h"
#include "platform/engine/engine.h"
#include "platform/online_client/online_client.h"

namespace online {

using ludo::payout::PayoutMethod;

// The withdrawal screen: the player's whole coin count, paid by bKash or PayPal, is asked
// for by a request written to the player's record.
class WithdrawScript : public engine::Component {
public:
    explicit WithdrawScript(online_client::OnlineClient* client) : client_(client) {}

    void Start() override;
    void Update() override { BackMethod(); }
    void WriteState(nlohmann::json& out) const override;

    void selectBkash();
    void selectPaypal();
    void BkashSubmitButton();
    void PaypalSubmitButton();
    void BackMethod();

    // Bound when the scene is authored.
    engine::GameObject* WithdrawOption = nullptr;
    engine::GameObject* BkashOption = nullptr;
    engine::GameObject* PaypalOption = nullptr;
    engine::Label* coin = nullptr;
    engine::Label* coinBkash = nullptr;
    engine::Label* coinPaypal = nullptr;
    engine::Label* bkashConfirm = nullptr;
    engine::Label* paypalConfirm = nullptr;
    engine::InputField* bkashNumber = nullptr;
    engine::InputField* paypalEmail = nullptr;
    // What went wrong with a request, on each method's panel.
    engine::Label* bkashWarning = nullptr;
    engine::Label* paypalWarning = nullptr;

    // Runs as the Back key leaves for "Ludo": the match left for this screen goes on there.
    std::function<void()> beforeBack;

    online_client::PathSegments reference;
    online_client::OnlineClient* auth = nullptr;
    std::optional<online_client::UserProfile> User;
    std::string usersid;
    std::string coinString;

private:
    struct Panel {
        PayoutMethod method;
        engine::InputField* typed;
        engine::Label* confirm;
        engine::Label* warning;
    };
    void Submit(const Panel& panel);
    // Files the request: refuses one while an earlier request still waits, and clears the
    // coins only once the database has the new one.
    engine::Routine writeNewUser(std::string number, std::string coin, Panel panel);
    // The request is stored: the coins leave the device.
    void Sent(const Panel& panel);
    // Why no request is written while one waits, as the store stands.
    std::string RequestWaits();

    online_client::OnlineClient* client_;
    bool sending_ = false;
};

}  // namespace online
