/*
 * Checks the rough shape of an email address and lowers its letters byte by byte, with no locale
 * and no allocation in the check.
 */
#include "email_rules.h"

namespace ludo::service {

bool LooksLikeEmail(std::string_view email) {
    if (email.size() > 254) return false;
    const auto at = email.find('@');
    if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos)
        return false;
    const auto domain = email.substr(at + 1);
    const auto dot = domain.rfind('.');
    if (domain.empty() || dot == std::string_view::npos || dot == 0 || dot + 1 == domain.size()) return false;
    if (domain.front() == '.' || domain.find("..") != std::string_view::npos) return false;
    for (unsigned char c : email) {
        // Bytes from 0x80 up pass, so addresses in UTF-8 are accepted.
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\\' || c == ',' || c == ';' || c == '<' || c == '>')
            return false;
    }
    return true;
}

std::string NormaliseEmail(std::string_view email) {
    std::string out(email);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace ludo::service
