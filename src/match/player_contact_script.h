#pragma once

#include <string>
#include <string_view>

#include "colour.h"
#include "rules/board.h"
#include "platform/engine/engine.h"

namespace match {

// Records the name of the last board square a token's contact area entered, and plays the
// house and star sounds as the token enters such squares.
class ContactTracker : public engine::Component {
public:
    // Reset on Awake, not Start: the setup may hide a token before its first frame.
    void Awake() override { colName_ = "none"; }
    void OnContactBegin(engine::GameObject& other) override;
    // While set, entering a square records it and plays nothing: a continued match puts its
    // tokens on their squares in one go.
    static inline bool quiet = false;

protected:
    ContactTracker(std::string& colName, std::string_view houseWord) : colName_(colName), houseWord_(houseWord) {}

private:
    std::string& colName_;
    std::string_view houseWord_;
};

using rules::HouseWord;

// One tracker class per token; the contact name is process-wide and outlives scene loads.
template <Colour C, int Token>
class PlayerContactScript : public ContactTracker {
public:
    PlayerContactScript() : ContactTracker(colName, HouseWord(C)) {}
    static inline std::string colName = "none";
};

using RedPlayerI_Script = PlayerContactScript<Colour::Red, 1>;
using RedPlayerII_Script = PlayerContactScript<Colour::Red, 2>;
using RedPlayerIII_Script = PlayerContactScript<Colour::Red, 3>;
using RedPlayerIV_Script = PlayerContactScript<Colour::Red, 4>;
using GreenPlayerI_Script = PlayerContactScript<Colour::Green, 1>;
using GreenPlayerII_Script = PlayerContactScript<Colour::Green, 2>;
using GreenPlayerIII_Script = PlayerContactScript<Colour::Green, 3>;
using GreenPlayerIV_Script = PlayerContactScript<Colour::Green, 4>;
using YellowPlayerI_Script = PlayerContactScript<Colour::Yellow, 1>;
using YellowPlayerII_Script = PlayerContactScript<Colour::Yellow, 2>;
using YellowPlayerIII_Script = PlayerContactScript<Colour::Yellow, 3>;
using YellowPlayerIV_Script = PlayerContactScript<Colour::Yellow, 4>;
using BluePlayerI_Script = PlayerContactScript<Colour::Blue, 1>;
using BluePlayerII_Script = PlayerContactScript<Colour::Blue, 2>;
using BluePlayerIII_Script = PlayerContactScript<Colour::Blue, 3>;
using BluePlayerIV_Script = PlayerContactScript<Colour::Blue, 4>;

inline std::string& redPlayerI_ColName = RedPlayerI_Script::colName;
inline std::string& redPlayerII_ColName = RedPlayerII_Script::colName;
inline std::string& redPlayerIII_ColName = RedPlayerIII_Script::colName;
inline std::string& redPlayerIV_ColName = RedPlayerIV_Script::colName;
inline std::string& greenPlayerI_ColName = GreenPlayerI_Script::colName;
inline std::string& greenPlayerII_ColName = GreenPlayerII_Script::colName;
inline std::string& greenPlayerIII_ColName = GreenPlayerIII_Script::colName;
inline std::string& greenPlayerIV_ColName = GreenPlayerIV_Script::colName;
inline std::string& yellowPlayerI_ColName = YellowPlayerI_Script::colName;
inline std::string& yellowPlayerII_ColName = YellowPlayerII_Script::colName;
inline std::string& yellowPlayerIII_ColName = YellowPlayerIII_Script::colName;
inline std::string& yellowPlayerIV_ColName = YellowPlayerIV_Script::colName;
inline std::string& bluePlayerI_ColName = BluePlayerI_Script::colName;
inline std::string& bluePlayerII_ColName = BluePlayerII_Script::colName;
inline std::string& bluePlayerIII_ColName = BluePlayerIII_Script::colName;
inline std::string& bluePlayerIV_ColName = BluePlayerIV_Script::colName;

// The contact name of token 1 to 4 of a colour.
std::string& ContactName(Colour c, int token);
// "redPlayerI_ColName" ...: the name under which the state dump prints it.
std::string ContactNameField(Colour c, int token);

// Puts the tracker of token 1 to 4 of a colour on its object.
void AddContactTracker(engine::GameObject& token, Colour c, int number);

}  // namespace match
