/*
 * Remembers which square each token last touched and plays the sounds of house and star squares.
 * Each name is a static string of its token's own class, so ContactName and AddContactTracker map
 * a colour and number known only at run time to that class. Capture in the turn's end reads and
 * resets the same strings.
 */
#include "player_contact_script.h"

#include <array>

#include "scenes/sound_manager.h"

namespace match {

namespace {
constexpr std::array<std::string_view, 4> kNumerals{"I", "II", "III", "IV"};

template <Colour C, int... Tokens>
constexpr std::array<std::string*, 4> NamesOf(std::integer_sequence<int, Tokens...>) {
    // The pack runs from 0, so 0 to 3 become the classes of tokens 1 to 4.
    return {&PlayerContactScript<C, Tokens + 1>::colName...};
}

// At most one number in the pack matches, so one tracker is added, or none for a number outside 1
// to 4.
template <Colour C, int... Tokens>
void AddTrackerOf(engine::GameObject& token, int number, std::integer_sequence<int, Tokens...>) {
    ((number == Tokens + 1 ? (token.AddComponent<PlayerContactScript<C, Tokens + 1>>(), 0) : 0), ...);
}

using TokenNumbers = std::make_integer_sequence<int, kTokensPerColour>;
}  // namespace

void ContactTracker::OnContactBegin(engine::GameObject& other) {
    if (other.tag != "Blocks") return;
    // Stored before `quiet` is tested, so a silent placement still leaves the right name for
    // captures.
    colName_ = other.name;
    if (quiet) return;
    if (other.name.find(houseWord_) != std::string::npos)
        scenes::SoundManager::Play(scenes::SoundManager::safeHouseAudioSource);
    if (other.name.find("Star") != std::string::npos)
        scenes::SoundManager::Play(scenes::SoundManager::playerAudioSource);
}

std::string& ContactName(Colour c, int token) {
    static const std::array<std::array<std::string*, 4>, 4> kNames{
        NamesOf<Colour::Red>(TokenNumbers{}), NamesOf<Colour::Green>(TokenNumbers{}),
        NamesOf<Colour::Yellow>(TokenNumbers{}), NamesOf<Colour::Blue>(TokenNumbers{})};
    // `token` must be 1 to 4, as it indexes the table directly.
    return *kNames[Index(c)][token - 1];
}

std::string ContactNameField(Colour c, int token) {
    return std::string(LowerName(c)) + "Player" + std::string(kNumerals[token - 1]) + "_ColName";
}

void AddContactTracker(engine::GameObject& token, Colour c, int number) {
    switch (c) {
        case Colour::Red: AddTrackerOf<Colour::Red>(token, number, TokenNumbers{}); break;
        case Colour::Green: AddTrackerOf<Colour::Green>(token, number, TokenNumbers{}); break;
        case Colour::Yellow: AddTrackerOf<Colour::Yellow>(token, number, TokenNumbers{}); break;
        case Colour::Blue: AddTrackerOf<Colour::Blue>(token, number, TokenNumbers{}); break;
    }
}

}  // namespace match
