/*
 * Answers who plays, in which order and against whom, from tables indexed by colour and mode. The
 * successor table is the root: a colour has turns in a mode when it has a successor there, and the
 * lists of colours in play and of opponents are built on that. Lookups test the mode before they
 * index by it, so an unknown mode gives none, an empty list or false instead of a read outside a
 * table.
 */
#include "rules/colour.h"

#include "rules/mode.h"

namespace rules {

namespace {
// In the order of the Colour values, since Index(c) picks the entry.
constexpr std::array<std::string_view, 4> kIds{"RED", "GREEN", "YELLOW", "BLUE"};

constexpr Colour R = Colour::Red, G = Colour::Green, Y = Colour::Yellow, B = Colour::Blue;

// The turn order of every mode: successor of each colour, by mode 2 to 5.
constexpr std::optional<Colour> kSuccessor[4][4] = {
    /* RED    */ {Y, G, G, Y},
    /* GREEN  */ {std::nullopt, Y, Y, std::nullopt},
    /* YELLOW */ {R, R, B, R},
    /* BLUE   */ {std::nullopt, std::nullopt, R, std::nullopt},
};

constexpr std::int32_t kFirstMode = 2;
constexpr std::size_t kModes = 4;

bool KnownMode(std::int32_t mode) { return ModeOf(mode) != nullptr; }
// Valid only once KnownMode has said yes: a mode below 2 would wrap round to a huge index. Mode 5
// gives 3.
std::size_t ModeIndex(std::int32_t mode) { return static_cast<std::size_t>(mode - kFirstMode); }

// Returned by reference for an unknown mode, so it has to outlive the call.
const std::vector<Colour> kNoColours;
}  // namespace

std::string_view Id(Colour c) { return kIds[static_cast<std::size_t>(Index(c))]; }

std::optional<Colour> FromId(std::string_view id) {
    for (Colour c : kColours)
        if (Id(c) == id) return c;
    return std::nullopt;
}

// The tables below are made once: a match asks for them at every turn.
const std::string& Label(Colour c, int token) {
    static const auto kLabels = [] {
        std::array<std::array<std::string, kTokensPerColour>, 4> labels;
        for (Colour o : kColours)
            for (int k = 1; k <= kTokensPerColour; ++k)
                labels[static_cast<std::size_t>(Index(o))][static_cast<std::size_t>(k - 1)] =
                    std::string(Id(o)) + " PLAYER " + std::to_string(k);
        return labels;
    }();
    // at() makes a token number outside 1 to 4 throw std::out_of_range; 0 wraps to a huge index
    // and is caught too.
    return kLabels.at(static_cast<std::size_t>(Index(c))).at(static_cast<std::size_t>(token - 1));
}
const std::string& Label(TokenRef t) { return Label(t.colour, t.token); }

std::optional<Colour> ColourOfLabel(std::string_view label) {
    static constexpr std::array<std::string_view, 4> kPrefixes{"RED PLAYER", "GREEN PLAYER", "YELLOW PLAYER",
                                                               "BLUE PLAYER"};
    for (Colour c : kColours)
        if (label.find(kPrefixes[static_cast<std::size_t>(Index(c))]) != std::string_view::npos) return c;
    return std::nullopt;
}

std::optional<TokenRef> TokenOfLabel(std::string_view label) {
    const auto colour = ColourOfLabel(label);
    if (!colour) return std::nullopt;
    // The colour alone is not enough: "RED PLAYER 7" has a colour but equals none of its four
    // labels.
    for (int k = 1; k <= kTokensPerColour; ++k)
        if (label == Label(*colour, k)) return TokenRef{*colour, k};
    return std::nullopt;
}

std::optional<Colour> Successor(Colour c, std::int32_t mode) {
    if (!KnownMode(mode)) return std::nullopt;
    // Row by colour, column by mode: green in mode 3 reads kSuccessor[1][1], which is yellow.
    return kSuccessor[Index(c)][mode - 2];
}

bool HasTurns(Colour c, std::int32_t mode) { return Successor(c, mode).has_value(); }

namespace {
std::vector<Colour> MakeColoursInPlay(std::int32_t mode) {
    std::vector<Colour> out;
    for (Colour c : kColours)
        if (HasTurns(c, mode)) out.push_back(c);
    return out;
}

std::vector<Colour> MakeOpponents(Colour c, std::int32_t mode) {
    // Leaves out colours without turns, such as blue among three, and keeps ModeOf below from
    // being null, as a successor exists only in a known mode. The order within each list is the
    // order in which Captured reports tokens.
    if (!HasTurns(c, mode)) return {};
    switch (ModeOf(mode)->colours.size()) {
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
}  // namespace

const std::vector<Colour>& ColoursInPlay(std::int32_t mode) {
    static const auto kByMode = [] {
        std::array<std::vector<Colour>, kModes> byMode;
        for (std::size_t m = 0; m < kModes; ++m) byMode[m] = MakeColoursInPlay(kFirstMode + static_cast<std::int32_t>(m));
        return byMode;
    }();
    return KnownMode(mode) ? kByMode[ModeIndex(mode)] : kNoColours;
}

const std::vector<Colour>& Opponents(Colour c, std::int32_t mode) {
    // Built in full on the first call, then shared: callers get a reference into it, not a copy of
    // their own.
    static const auto kByMode = [] {
        std::array<std::array<std::vector<Colour>, 4>, kModes> byMode;
        for (std::size_t m = 0; m < kModes; ++m)
            for (Colour o : kColours)
                byMode[m][static_cast<std::size_t>(Index(o))] = MakeOpponents(o, kFirstMode + static_cast<std::int32_t>(m));
        return byMode;
    }();
    return KnownMode(mode) ? kByMode[ModeIndex(mode)][static_cast<std::size_t>(Index(c))] : kNoColours;
}

std::optional<Colour> FirstTurn(std::int32_t mode) {
    const Mode* m = ModeOf(mode);
    if (!m) return std::nullopt;
    return m->first;
}

bool ComputerPlays(Colour c, std::int32_t mode) {
    const Mode* m = ModeOf(mode);
    return m && m->computer == c;
}

}  // namespace rules
