#include "colour.h"

namespace match {

namespace {
constexpr std::array<std::string_view, 4> kIds{"RED", "GREEN", "YELLOW", "BLUE"};
constexpr std::array<std::string_view, 4> kCapitalised{"Red", "Green", "Yellow", "Blue"};
constexpr std::array<std::string_view, 4> kLower{"red", "green", "yellow", "blue"};

constexpr Colour R = Colour::Red, G = Colour::Green, Y = Colour::Yellow, B = Colour::Blue;

// The turn order of every mode: successor of each colour, by mode 2 to 5.
constexpr std::optional<Colour> kSuccessor[4][4] = {
    /* RED    */ {Y, G, G, Y},
    /* GREEN  */ {std::nullopt, Y, Y, std::nullopt},
    /* YELLOW */ {R, R, B, R},
    /* BLUE   */ {std::nullopt, std::nullopt, R, std::nullopt},
};

bool KnownMode(std::int32_t mode) { return mode >= 2 && mode <= 5; }
}  // namespace

std::string_view Id(Colour c) { return kIds[Index(c)]; }
std::string_view CapitalisedName(Colour c) { return kCapitalised[Index(c)]; }
std::string_view LowerName(Colour c) { return kLower[Index(c)]; }

std::optional<Colour> FromId(std::string_view id) {
    for (Colour c : kColours)
        if (Id(c) == id) return c;
    return std::nullopt;
}

std::string Label(Colour c, int token) { return std::string(Id(c)) + " PLAYER " + std::to_string(token); }

std::optional<Colour> ColourOfLabel(std::string_view label) {
    for (Colour c : kColours)
        if (label.find(std::string(Id(c)) + " PLAYER") != std::string_view::npos) return c;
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

}  // namespace match
