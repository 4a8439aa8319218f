#pragma once

#include <string>
#include <string_view>

namespace ludo::service {

// A deliberately loose shape check: something@domain.tld, no blanks or control characters.
bool looksLikeEmail(std::string_view email);

// Accounts are keyed by the lower-cased address.
std::string normaliseEmail(std::string_view email);

}  // namespace ludo::service
