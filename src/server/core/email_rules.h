#pragma once

#include <string>
#include <string_view>

namespace ludo::service {

// A deliberately loose shape check: something@domain.tld, no blanks or control characters.
bool LooksLikeEmail(std::string_view email);

// Accounts are keyed by the lower-cased address.
std::string NormaliseEmail(std::string_view email);

}  // namespace ludo::service
