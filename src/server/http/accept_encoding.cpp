/*
 * Picks from a list of wanted encodings those an Accept-Encoding header allows, best first. The
 * header is cut at commas, each element's weight is read, and the weights are then matched to the
 * wanted names, with the wildcard filling in for names not listed. The views returned are those
 * passed in `wanted`, not parts of the header.
 */
#include "accept_encoding.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace ludo::server {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string Lowered(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The q-value of one list element's parameters ("q=0.5"); 1 when none is given, 0 for a
// malformed one, so a garbled element allows nothing.
double Quality(std::string_view params) {
    while (!params.empty()) {
        const auto semicolon = params.find(';');
        const auto param = Trim(params.substr(0, semicolon));
        params = semicolon == std::string_view::npos ? std::string_view() : params.substr(semicolon + 1);
        if (param.size() < 2 || (param[0] != 'q' && param[0] != 'Q') || param[1] != '=') continue;
        const auto text = Trim(param.substr(2));
        double q = 0;
        // The whole text must be a plain decimal: fixed format stops at the e of "1e0", so the end
        // test turns that into 0.
        const auto [end, ec] =
            std::from_chars(text.data(), text.data() + text.size(), q, std::chars_format::fixed);
        if (ec != std::errc{} || end != text.data() + text.size() || q < 0 || q > 1) return 0;
        return q;
    }
    return 1;
}

}  // namespace

std::vector<std::string_view> AcceptedEncodings(std::string_view header,
                                               const std::vector<std::string_view>& wanted) {
    // Unset differs from 0 here: an encoding refused by name must not be let back in by the
    // wildcard.
    std::vector<std::optional<double>> named(wanted.size());
    std::optional<double> any;
    while (!header.empty()) {
        const auto comma = header.find(',');
        const auto element = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const auto semicolon = element.find(';');
        auto coding = Lowered(Trim(element.substr(0, semicolon)));
        const double q =
            Quality(semicolon == std::string_view::npos ? std::string_view() : element.substr(semicolon + 1));
        if (coding == "x-gzip") coding = "gzip";
        if (coding == "*") any = q;
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            // The coding was lowered, so `wanted` must hold lower-case names; a repeated coding
            // keeps its last weight.
            if (coding == wanted[i]) named[i] = q;
        }
    }
    std::vector<std::pair<double, std::size_t>> allowed;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // For "gzip;q=0, *;q=0.5" and wanted br and gzip, br takes 0.5 from the wildcard and gzip
        // keeps 0, leaving only br. An empty header allows nothing.
        const double q = named[i] ? *named[i] : any.value_or(0);
        if (q > 0) allowed.emplace_back(q, i);
    }
    // Stability keeps the caller's order among equal weights, so `wanted` should list the
    // preferred encoding first.
    std::stable_sort(allowed.begin(), allowed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string_view> out;
    for (const auto& [q, i] : allowed) out.push_back(wanted[i]);
    return out;
}

}  // namespace ludo::server
