/*
 * The presence of one key in the device's store marks a submit as under way: Begin creates or
 * reuses its number, and Settle removes it.
 */
#include "withdraw_submit.h"

#include <limits>
#include <random>

namespace online {

namespace {
constexpr const char* kKey = "withdrawSubmit";
}  // namespace

bool WithdrawSubmit::Unsettled() const { return store_.HasKey(kKey); }

std::string WithdrawSubmit::Begin() {
    if (!Unsettled()) {
        std::random_device device;
        std::uniform_int_distribution<std::int32_t> pick(1, std::numeric_limits<std::int32_t>::max());
        store_.SetInt(kKey, pick(device));
        store_.Save();
    }
    // A stored 42 becomes "g42", the same on each call until Settle.
    return "g" + std::to_string(store_.GetInt(kKey));
}

void WithdrawSubmit::Settle() {
    if (!Unsettled()) return;
    store_.DeleteKey(kKey);
    store_.Save();
}

}  // namespace online
