/*
 * Walks the game's scenes once in each language, draws each text on a memory canvas and measures
 * its visible pixels against the widget's box. CheckEveryScreen loads a scene and passes it to
 * CheckAuthored, which reads the texts off the live objects, then to CheckWritten, which puts in
 * the rows of WrittenTexts; both end in ExpectFits, which measures through InkOf. The English
 * texts met are gathered in a set that the test holds against the Bangla table, and checked_
 * counts the measurements so that the two passes can be compared. The chosen language outlives the
 * fixture, so it is chosen before the scenes load and set back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "support/app_fixture.h"  // before the match's parts, whose namespace would hide the online one

#include "match/match_journal.h"
#include "platform/sdl/text_cache.h"
#include "scenes/builders.h"
#include "authoring/ludo_parts.h"
#include "scenes/main_menu_manager.h"
#include "scenes/player_preferences.h"
#include "sdl_fixture.h"
#include "words/language.h"

// Every text of every screen, in English and in Bangla, laid out in its own widget as the
// window lays it out: its ink stays inside the widget's box. The texts that the game writes
// while it runs are written into the widgets that show them; together with the authored ones
// they hold every entry of the Bangla table, and in Bangla no English text is left.
namespace {

using words::Language;

// One row is one text in one widget. A text shown in two places has two rows, as "Missing Email"
// has for the login and the register warnings, because fitting one box says nothing about another.
struct Written {
    const char* english;  // the table's key
    const char* scene;
    const char* object;
    // Rows hold none, one or three values; CheckWritten reads the first three whenever there is
    // more than one.
    std::vector<std::string> values;  // for the holes, in English; numbers go through words::Number
    bool boldLine = false;             // set as the game sets names: one bold line, shrunk to fit
};

// 16 characters, the longest a name may be, of wide letters.
const std::string kLongName = "Muhammad Abdulla";

// CheckWritten picks rows by comparing the scene's name, then looks the object up by its name. An
// unknown object fails the test, but a row with a misspelt scene is passed over silently, and the
// comparison with the Bangla table notices it only if no other widget shows the same text.
const std::vector<Written>& WrittenTexts() {
    static const std::vector<Written> texts = {
        {"Online matches need a game server,\nand this copy of the game has none.\nPlay here instead: 2, 3 or 4 "
         "Players\nor vs Computer.",
         "MainScene", "onlineMatchText", {}},
        {"Sign in to play online:\ntap Sign in below.", "MainScene", "onlineMatchText", {}},
        {"Signed in as {}", "MainScene", "signedInText", {kLongName}},
        {"Invalid Email", "LoginScene", "warningLoginText", {}},
        {"Wrong Password", "LoginScene", "warningLoginText", {}},
        {"Account does not exist", "LoginScene", "warningLoginText", {}},
        {"Missing Email", "LoginScene", "warningLoginText", {}},
        {"Missing Password", "LoginScene", "warningLoginText", {}},
        {"Login Failed!", "LoginScene", "warningLoginText", {}},
        {"Not connected to the service yet, try again", "LoginScene", "warningLoginText", {}},
        {"Not connected to the service yet, asking it again...", "LoginScene", "warningRegisterText", {}},
        {"Text cut to {} characters", "LoginScene", "warningLoginText", {"256"}},
        {"Logged In", "LoginScene", "confirmLoginText", {}},
        {"Email Already In Use", "LoginScene", "warningRegisterText", {}},
        {"Weak Password", "LoginScene", "warningRegisterText", {}},
        {"Register Failed!", "LoginScene", "warningRegisterText", {}},
        {"Missing Email", "LoginScene", "warningRegisterText", {}},
        {"Missing Password", "LoginScene", "warningRegisterText", {}},
        {"Missing Username", "LoginScene", "warningRegisterText", {}},
        {"Username Set Failed!", "LoginScene", "warningRegisterText", {}},
        {"A password needs at least 8 characters.", "LoginScene", "registerRuleText", {}},
        {"An account needs a valid e-mail address and a password of at least 8 characters.", "LoginScene",
         "registerRuleText", {}},
        {"Registration Successfull", "LoginScene", "confirmLoginText", {}},
        {"Sound: Off", "SettingsScene", "soundButton", {}},
        {"Computer: Hard", "SettingsScene", "computerStrengthButton", {}},
        {"Auto-move: On", "SettingsScene", "moveOnlyTokenButton", {}},
        {"A name cannot hold control or text-direction characters: they are left out.", "SettingsScene", "namesHint",
         {}},
        {"Text cut to {} characters", "SettingsScene", "namesCutText", {"16"}},
        {"Player {}", "SettingsScene", "playerName4Caption", {"4"}},
        {"Your turn", "Ludo", "turnBanner", {}, true},
        {"{}'s turn", "Ludo", "turnBanner", {kLongName}, true},
        {"Rolled {}: no token can move", "Ludo", "noMoveText", {"6"}},
        {"1st", "Ludo", "redWinPlace", {}},
        {"2nd", "Ludo", "greenWinPlace", {}},
        {"3rd", "Ludo", "yellowWinPlace", {}},
        {"4th", "Ludo", "blueWinPlace", {}},
        {"Red", "Ludo", "redNameTag", {}, true},
        {"Green", "Ludo", "greenNameTag", {}, true},
        {"Yellow", "Ludo", "yellowNameTag", {}, true},
        {"Blue", "Ludo", "blueNameTag", {}, true},
        {"Computer", "Ludo", "redNameTag", {}, true},
        {"You", "Ludo", "yellowNameTag", {}, true},
        {"Player {}", "Ludo", "blueNameTag", {"4"}, true},
        {"Next video in {}", "Ludo", "adCountdownText", {"2:59"}},
        {"You have no seat in this room", "Ludo", "onlineStatusText", {}},
        {"It is not your turn", "Ludo", "onlineStatusText", {}},
        {"That token cannot move with this roll", "Ludo", "onlineStatusText", {}},
        {"Roll the die or move a token, as the turn asks", "Ludo", "onlineStatusText", {}},
        {"That tap came too late: the turn has moved on", "Ludo", "onlineStatusText", {}},
        {"Wait a moment before the next reaction", "Ludo", "onlineStatusText", {}},
        {"Played for {}: time ran out", "Ludo", "playedForText", {kLongName}},
        {"Muted", "Ludo", "redReactionText", {}},
        {"Hurry up!", "Ludo", "greenReactionText", {}},
        {"Well played", "Ludo", "yellowReactionText", {}},
        {"The match has not started yet", "Ludo", "onlineStatusText", {}},
        {"The match has ended", "Ludo", "onlineStatusText", {}},
        {"The server cannot be reached: check the connection and tap again", "Ludo", "onlineStatusText", {}},
        {"The server did not take that tap: try again", "Ludo", "onlineStatusText", {}},
        {"This match cannot follow the server: {}", "Ludo", "onlineStatusText", {"the log ends"}},
        {"The server revealed no valid seed: the dice cannot be checked", "Ludo", "diceCheckText", {}},
        {"Roll {} is missing from the log", "Ludo", "diceCheckText", {"120"}},
        {"The revealed seed does not match the commitment", "Ludo", "diceCheckText", {}},
        {"Roll {} does not match: it showed {}, the seed gives {}", "Ludo", "diceCheckText", {"120", "6", "3"}},
        {"Dice verified", "Ludo", "diceCheckText", {}},
        {"Reward in {} s", "Ludo", "adCountdown", {"30"}},
        {"Payout by {}", "Withdraw", "BkashOptionHeading", {"bKash"}},
        {"Payout by {}", "Withdraw", "PaypalOptionHeading", {"PayPal"}},
        {"Withdraw Successfull", "Withdraw", "bkashConfirm", {}},
        {"Sign in to withdraw your coins", "Withdraw", "bkashWarning", {}},
        {"Enter your bKash number: 11 to 14 digits, + allowed in front", "Withdraw", "bkashWarning", {}},
        {"Enter the e-mail address of your PayPal account", "Withdraw", "paypalWarning", {}},
        {"Sending your request...", "Withdraw", "paypalWarning", {}},
        {"Could not read your account ({}). Your coins are kept.", "Withdraw", "paypalWarning", {"timed out"}},
        {"The server has confirmed {} of your coins", "Withdraw", "bkashWarning", {"12500"}},
        {"The request could not be sent ({}). Your coins are kept.", "Withdraw", "bkashWarning", {"timed out"}},
        {"Your request is waiting to be paid.", "Withdraw", "bkashWarning", {}},
        {"Your earlier request is still waiting to be paid. Your coins are kept.", "Withdraw", "paypalWarning", {}},
        {"{} players", "LobbyScene", "create4Button", {"4"}},
        {"Room code: {}", "LobbyScene", "roomCodeText", {"K7QX2M"}},
        {"a player", "LobbyScene", "seat1Text", {}},
        {"waiting...", "LobbyScene", "seat2Text", {}},
        {"{} (you)", "LobbyScene", "seat3Text", {kLongName}},
        {"The room cannot be followed: {}", "LobbyScene", "statusText", {"the server stopped answering"}},
        {"Creating a room...", "LobbyScene", "statusText", {}},
        {"No room was created: {}", "LobbyScene", "statusText", {"the server stopped answering"}},
        {"Tell your friends the code; the host starts when every seat is taken.", "LobbyScene", "statusText", {}},
        {"Type the room's code first.", "LobbyScene", "statusText", {}},
        {"Joining the room...", "LobbyScene", "statusText", {}},
        {"The room cannot be joined: {}", "LobbyScene", "statusText", {"there is no room with that code"}},
        {"Waiting for the host to start the match.", "LobbyScene", "statusText", {}},
        {"Starting the match...", "LobbyScene", "statusText", {}},
        {"The match cannot start: {}", "LobbyScene", "statusText", {"a seat is empty"}},
        {"That match is over.", "MainScene", "onlineMatchText", {}},
        {"The code is copied: paste it to your friends.", "LobbyScene", "statusText", {}},
        {"This device cannot copy: tell your friends the code.", "LobbyScene", "statusText", {}},
        {"Looking for players...", "LobbyScene", "statusText", {}},
        {"No match was found: {}", "LobbyScene", "statusText", {"the server stopped answering"}},
        {"Waiting for players; the computer takes the empty seats soon.", "LobbyScene", "statusText", {}},
        {"The match is on.", "LobbyScene", "statusText", {}},
    };
    return texts;
}

// Latin words that Bangla keeps: the payout services' names, the close button's cross, the
// language button's English (each language is named in its own script), and the names the
// test writes.
bool KeptInLatin(const std::string& word) {
    // Compares whole words with their exact case: "PayPal" is kept, "Paypal" is not.
    // ExpectNoEnglish hands over one run of letters at a time, so a name of two words needs an
    // entry for each, as "Muhammad" and "Abdulla" have.
    static const std::set<std::string> kept = {"bKash", "PayPal", "X", "English", "Muhammad", "Abdulla", "K7QX2M"};
    return kept.count(word) > 0;
}

class TranslatedTextsFitTest : public testing_support::AppTest {
protected:
    TranslatedTextsFitTest()
        : target_(SDL_CreateRGBSurfaceWithFormat(0, 1024, 1024, 32, SDL_PIXELFORMAT_ARGB8888)),
          renderer_(SDL_CreateSoftwareRenderer(target_.get())),
          text_(std::make_unique<sdl::TextCache>(renderer_, &engine().log())) {}
    // Takes things down in the reverse of the order they were built: the cache goes first, because
    // SDL_DestroyRenderer also destroys the renderer's textures, and the surface goes last, when
    // its member is destroyed after this body. The language is set back because a later test in
    // the same process could otherwise start in Bangla.
    ~TranslatedTextsFitTest() override {
        text_.reset();
        SDL_DestroyRenderer(renderer_);
        words::Choose(Language::English, words::Digits::Western);
    }

    // Edges of the ink, inclusive on all four sides. The starting values are inside out, so the
    // first inked pixel replaces all of them; when there is no texture, right stays -1, which
    // ExpectFits reads as nothing drawn.
    struct Box {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    // Where the object's text inks the canvas, placed as the renderer places it.
    Box InkOf(const engine::GameObject& o, const std::string& text, bool editable) {
        const auto& a = o.appearance;
        sdl::TextStyle style;
        // The style takes whole pixels, so a text size of 27.6 is measured at 28.
        style.pixelSize = static_cast<int>(std::lround(a.textSize));
        style.bold = a.bold;
        style.color = {255, 255, 255, 255};
        // Input fields pass 0 here. Other texts pass their box's width in whole pixels, raised to
        // at least 1 so that a very narrow box is not given the fields' value.
        style.wrapWidth = editable ? 0 : std::max(1, static_cast<int>(o.size.width));
        style.centred = a.textAlign == engine::TextAlign::Center && !editable;
        const auto image = text_->Get(text, style);
        Box ink;
        if (!image.texture) return ink;
        // Cleared to full transparency before each text: ink left from the previous one would be
        // measured as well, and an opaque background would make every pixel count as ink.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        // Drawn in the canvas's corner rather than at its place on the screen, so that the
        // widget's position cannot push it off the canvas. The offset is added to the measured
        // edges further down.
        const SDL_Rect at{0, 0, image.width, image.height};
        SDL_RenderCopy(renderer_, image.texture, nullptr, &at);
        // Stops at the canvas's edge as well as the image's, since there are no pixels to read
        // beyond 1024.
        for (int y = 0; y < std::min(image.height, target_->h); ++y)
            for (int x = 0; x < std::min(image.width, target_->w); ++x) {
                const auto c = sdl_testing::PixelAt(target_.get(), x, y);
                // Leaves out the faint rims of smoothed glyphs: a pixel counts from an alpha of 96
                // out of 255, a little over a third.
                if (c.a < 96) continue;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        // A field's text starts 14 pixels inside its left edge. An object's position is its
        // centre, so a field 400 wide at x 360 has its text start at 360 - 200 + 14 = 174. A
        // centred image 300 wide at the same x starts at 210, and ink in its columns 5 to 290 then
        // lies at 215 to 500.
        const float padding = editable ? 14.0f : 0.0f;
        const float x = style.centred ? o.position().x - static_cast<float>(image.width) / 2
                                      : o.position().x - o.size.width / 2 + padding;
        const float y = o.position().y - static_cast<float>(image.height) / 2;
        // The casts drop less than one pixel, which the one-pixel allowance in ExpectFits takes
        // up.
        ink.left += static_cast<int>(x);
        ink.right += static_cast<int>(x);
        ink.top += static_cast<int>(y);
        ink.bottom += static_cast<int>(y);
        return ink;
    }

    // `checkWords` false: the text holds what others wrote (names, the server's reasons).
    void ExpectFits(const engine::GameObject& o, const std::string& text, bool editable, bool checkWords = true) {
        // Counted before the early return, so that a text that draws nothing fails without also
        // upsetting the count compared between the languages.
        ++checked_;
        const Box ink = InkOf(o, text, editable);
        if (ink.right < 0) {
            ADD_FAILURE() << o.name << " draws nothing of \"" << text << "\"";
            return;
        }
        // For example, a box 50 high centred at y 980 spans 955 to 1005. With a text size of 30
        // the allowance below is 0.2 * 30 + 1 = 7, so ink may lie between 948 and 1012.
        const float halfWidth = o.size.width / 2, halfHeight = o.size.height / 2;
        // Glyphs may reach a little over a tight box's top and bottom, never past its sides.
        const float reach = 0.2f * o.appearance.textSize + 1;
        // The same widget is checked in both languages, so the message has to say which one
        // failed.
        const std::string where =
            o.name + " (" + std::string(words::LanguageCode(words::ChosenLanguage())) + "): \"" + text + "\"";
        EXPECT_GE(ink.left, o.position().x - halfWidth - 1) << where;
        EXPECT_LE(ink.right, o.position().x + halfWidth + 1) << where;
        EXPECT_GE(ink.top, o.position().y - halfHeight - reach) << where;
        EXPECT_LE(ink.bottom, o.position().y + halfHeight + reach) << where;
        if (checkWords && words::ChosenLanguage() == Language::Bangla) ExpectNoEnglish(o.name, text);
    }

    // Collects runs of ASCII letters and looks each one up in KeptInLatin. The bytes of Bangla
    // letters in UTF-8 are all above the ASCII range, so in the default C locale they end a word
    // just as spaces, digits and punctuation do. Each foreign word adds its own failure.
    void ExpectNoEnglish(const std::string& name, const std::string& text) {
        std::string word;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            // One step past the end a space is supplied, so that a word standing last in the text
            // is closed and checked too.
            const char c = i < text.size() ? text[i] : ' ';
            if (std::isalpha(static_cast<unsigned char>(c))) {
                word += c;
                continue;
            }
            if (!word.empty() && !KeptInLatin(word))
                ADD_FAILURE() << name << " shows English in Bangla: \"" << text << "\"";
            word.clear();
        }
    }

    // The texts of every object of the live scene, as authored and started.
    void CheckAuthored(std::set<std::string>& seen) {
        for (const auto& object : engine().activeScene()->objects()) {
            const auto& o = *object;
            if (o.appearance.shape == engine::Shape::Token) continue;  // a token's number, inside its disc
            // An object gives one text at most: a field its placeholder, otherwise a label its
            // text, otherwise the appearance's own. Empty texts are not measured, since ExpectFits
            // would fail them for drawing nothing. Nothing here asks whether an object is active.
            if (auto* field = o.GetComponent<engine::InputField>()) {
                if (!field->placeholder.empty()) ExpectFits(o, field->placeholder, true);
                seen.insert(field->placeholder);
            } else if (auto* label = o.GetComponent<engine::Label>()) {
                if (!label->text.empty()) ExpectFits(o, label->text, false);
                seen.insert(label->text);
            } else if (!o.appearance.text.empty()) {
                ExpectFits(o, o.appearance.text, false);
                seen.insert(o.appearance.text);
            }
        }
    }

    // Leaves its texts in the live scene, so it must run after CheckAuthored, which would
    // otherwise read the test's names and reasons as authored texts and report them as English in
    // the Bangla pass. A failed ASSERT leaves only this function: the scene's remaining rows are
    // skipped and the walk goes on.
    void CheckWritten(const std::string& scene, std::set<std::string>& seen) {
        for (const auto& w : WrittenTexts()) {
            if (scene != w.scene) continue;
            auto* o = engine().Find(w.object);
            ASSERT_NE(o, nullptr) << w.object;
            // Numbers are written in the chosen digits, as the game writes them; names as typed.
            const auto isNumber = [](const std::string& v) {
                // The colon lets a time such as "2:59" count as a number; "K7QX2M" has letters and
                // stays as typed.
                return std::all_of(v.begin(), v.end(),
                                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == ':'; });
            };
            std::vector<std::string> values;
            for (const auto& v : w.values) values.push_back(isNumber(v) ? words::WithChosenDigits(v) : v);
            std::string text;
            // A braced list has its length fixed in the source, so each count of values needs a
            // call of its own.
            switch (values.size()) {
                case 0: text = words::Say(w.english); break;
                case 1: text = words::Say(w.english, {values[0]}); break;
                default: text = words::Say(w.english, {values[0], values[1], values[2]}); break;
            }
            // The key is noted, not the text as said, because the Bangla table is looked through
            // by its English keys.
            seen.insert(w.english);
            // Checked here without the row's values, and switched off in the ExpectFits calls
            // below: a value such as "timed out" stays English in either language and would fail.
            if (words::ChosenLanguage() == Language::Bangla) ExpectNoEnglish(w.object, words::Say(w.english));
            auto* label = o->GetComponent<engine::Label>();
            // Without a label the object is left unchanged, and the text is measured with the
            // object's own size and style.
            if (!label) {
                ExpectFits(*o, text, false, false);
                continue;
            }
            // Fitting has to come before measuring: ExpectFits is given the label's text as it
            // then stands and takes size and weight from the object's appearance, so it sees what
            // the fitting has made of them.
            if (w.boldLine) scenes::FitBoldLine(*label, text);
            else if (std::string(w.object) == "signedInText" || std::string(w.object).starts_with("seat"))
                engine::FitText(*label, text);  // as the menu and the lobby set them
            else
                label->text = text;
            ExpectFits(*o, label->text, false, false);
        }
    }

    // As a match cut off by the system leaves its journal, so that the menu offers Continue.
    void LeaveAMatchUnfinished() {
        // Nothing is recorded after the roll, so the file tells of a match still under way. The
        // journal object is gone when this returns, before the menu is loaded.
        match::MatchJournal kept(dir_.path() / "match-journal.txt", engine().log());
        kept.Begin(4);
        kept.Record({match::JournalEntry::Kind::Roll, 2, 0});
    }

    // Called once for each language, and both calls must meet the same widgets, or the final count
    // fails. Whatever it changes that lasts beyond a scene therefore has to be put back or set
    // afresh here.
    void CheckEveryScreen(std::set<std::string>& seen) {
        const char* scenes[] = {"StartScene", "MainScene", "LoginScene", "SettingsScene", "RulesScene",
                                "Withdraw",   "LobbyScene"};
        for (const char* scene : scenes) {
            // Left before the load, so that the menu finds the journal when it starts.
            if (std::string(scene) == "MainScene") LeaveAMatchUnfinished();
            engine().LoadSceneNow(scene);
            // Lets the scene run briefly, so that texts set as it starts are in place before they
            // are read.
            Script("wait 0.1\n");
            CheckAuthored(seen);
            CheckWritten(scene, seen);
        }
        // The menu again, with an online room kept for a return.
        auto prefs = scenes::PlayerPreferences::Load(engine());
        prefs.room = scenes::PlayerPreferences::KeptRoom{"K7QX2M", 1};
        // Saved before the load, because the menu is built anew and has only the stored
        // preferences to learn of the room from.
        prefs.Save(engine());
        engine().LoadSceneNow("MainScene");
        Script("wait 0.1\n");
        // Without this, a menu that ignored the kept room would pass, with the button's caption
        // never measured.
        EXPECT_NE(engine().Find("backToMatchButton"), nullptr);
        CheckAuthored(seen);
        // The stored room would otherwise last into the Bangla pass, whose first visit to the menu
        // would then differ from the English one.
        prefs.room.reset();
        prefs.Save(engine());
        for (int mode : {4, 5}) {
            // A static member, set before the load so that the new scene starts in this mode. The
            // Ludo rows are thus laid out once for each of the two modes.
            scenes::MainMenuManager::howManyPlayers = mode;
            engine().LoadSceneNow("Ludo");
            Script("wait 0.2\ntap clickAdButton\nwait 0.5\n");
            // The online match's own texts, authored into this match as a room's match has them.
            auto& gm = *static_cast<match::GameManager*>(engine().activeScene()->controller());
            // Added before the two checks, so that CheckAuthored reads these parts and
            // CheckWritten can find them by name. The cast above is unchecked and relies on this
            // scene's controller being a GameManager.
            authoring::match_scene::AuthorRoomParts(*engine().activeScene(), gm);
            CheckAuthored(seen);
            CheckWritten("Ludo", seen);
        }
    }

    // These three are declared in the order they depend on each other, which is the order C++
    // initialises them in: the renderer draws into the surface, and the cache is built on the
    // renderer. The renderer is a plain pointer owned by the fixture and released in its
    // destructor.
    sdl::UniqueSurface target_;
    SDL_Renderer* renderer_;
    std::unique_ptr<sdl::TextCache> text_;
    // Runs on through both languages and is never reset.
    int checked_ = 0;
};

TEST_F(TranslatedTextsFitTest, EveryTextFitsItsWidgetInEnglishAndInBanglaAndEveryTranslationIsShown) {
    // The player's name typed below is in Bangla script, so a widget that shows it in the Bangla
    // pass holds no Latin letters for ExpectNoEnglish to report.
    Begin();
    // Signed in, so that the signed-in screens, the coins and a video are there too.
    Script("tap onlineButton\nwait 0.2\ntap RegisterOptionButton\ntype usernameRegisterField রহিম\n"
           "type emailRegisterField rahim@example.com\ntype passwordRegisterField secret12\ntap RegisterButton\n"
           "wait 0.2\ntype emailLoginField rahim@example.com\ntype passwordLoginField secret12\ntap LoginButton\n"
           "wait 0.2\n");
    // Reaching the menu shows that registering and logging in went through; the test stops here
    // otherwise, as the walk would miss the signed-in texts.
    ASSERT_EQ(SceneName(), "MainScene");

    std::set<std::string> seenInEnglish;
    CheckEveryScreen(seenInEnglish);
    const int englishChecks = checked_;
    // A new entry in the Bangla table fails here until some walked scene shows its English text or
    // a row in WrittenTexts places it in a widget.
    for (const auto& [english, bangla] : words::BanglaTable())
        EXPECT_TRUE(seenInEnglish.count(std::string(english))) << "never shown, so never laid out: " << english;

    // Chosen before the second walk, which loads each scene again and so starts it in Bangla. The
    // set filled by that walk is not compared, as it mixes Bangla texts with English keys.
    words::Choose(Language::Bangla, words::Digits::Bengali);
    std::set<std::string> seenInBangla;
    CheckEveryScreen(seenInBangla);
    // The counter holds both passes: if English made 300 checks, it must now stand at 600. A text
    // left empty in one language only would show up here.
    EXPECT_EQ(checked_, 2 * englishChecks) << "the same widgets in both languages";
}

}  // namespace
