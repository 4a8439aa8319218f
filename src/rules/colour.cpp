#include "rules/colour.h"

namespace rules {

namespace {
constexpr std::array<std::string_view, 4> kIds{"RED", "GREEN", "YELLOW", "BLUE"};

constexpr Colour R = Colour::Red, G = Colour::Green, Y = Colour::Yellow, B = Colour::Blue;

// The turn order of every mode: successor of each colour, by mode 2 to 5.
constexpr std::optional<Colour> kSuccessor[4][4] = {
    /* RED    */ {Y, G, G, Y},
    /* GREEN  */ {std::nullopt, Y, Y, std::nullopt},
    /* YELLOW */ {R, R, B, R},
    /* BLUE   */ {std::nullopt, std::nullopt, R, std::nullopt},
};

bool KnownMode(std::int32_t mode) { return mode >= 2 && mode <= kComputerMode; }
}  // namespace

std::string_view Id(Colour c) { return kIds[static_cast<std::size_t>(Index(c))]; }

std::optional<Colour> FromId(std::string_view id) {
    for (Colour c : kColours)
        if (Id(c) == id) return c;
    return std::nullopt;
}

std::string Label(Colour c, int token) { return std::string(Id(c)) + " PLAYER " + std::to_string(token); }
std::string Label(TokenRef t) { return Label(t.colour, t.token); }

std::optional<Colour> ColourOfLabel(std::string_view label) {
    for (Colour c : kColours)
        if (label.find(std::string(Id(c)) + " PLAYER") != std::string_view::npos) return c;
    return std::nullopt;
}

std::optional<TokenRef> TokenOfLabel(std::string_view label) {
    const auto colour = ColourOfLabel(label);
    if (!colour) return std::nullopt;
    for (int k = 1; k <= kTokensPerColour; ++k)
        if (label == Label(*colour, k)) return TokenRef{*colour, k};
    return std::nullopt;
}

std::optional<Colour> Successor(Colour c, std::int32_t mode) {
    if (!KnownMode(mode)) return std::nullopt;
    return kSuccessor[Index(c)][mode - 2];
}

bool HasTurns(Colour c, std::int32_t mode) { return Successor(c, mode).has_value(); }

std::vector<Colour> ColoursInPlay(std::int32_t mode) {
    std::vector<Colour> out;
    for (Colour c : kColours)
        if (HasTurns(c, mode)) out.push_back(c);
    return out;
}

std::vector<Colour> Opponents(Colour c, std::int32_t mode) {
    if (!HasTurns(c, mode)) return {};
    switch (mode) {
        case 3:
            if (c == R) return {Y, G};
            if (c == G) return {R, Y};
            return {R, G};
        case 4:
            if (c == R) return {G, B, Y};
            if (c == G) return {R, B, Y};
            if (c == Y) return {R, G, B};
            return {R, G, Y};
        default:  // two colours: red and yellow
            return {c == R ? Y : R};
    }
}

std::optional<Colour> FirstTurn(std::int32_t mode) {
    if (!KnownMode(mode)) return std::nullopt;
    return mode == kComputerMode ? Y : R;
}

bool ComputerPlays(Colour c, std::int32_t mode) { return mode == kComputerMode && c == R; }

}  // namespace rules
