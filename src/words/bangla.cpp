// The Bangla of every text the game shows. Each English key is the text or pattern exactly as
// the place that makes it writes it; "{}" holds a name or a number. Numbers written here in
// Western digits are shown in the player's chosen digits. Brand names (bKash, PayPal) and what a
// player or the server wrote stay as they are.
#include <algorithm>
#include <unordered_map>

#include "language.h"

namespace words {

namespace {
using Entry = std::pair<std::string_view, std::string_view>;

// Keys match byte for byte, so case and line breaks count: "Play Offline" and "Play offline" are
// separate entries, and rewording a text where it is made without changing its key here makes Say
// fall back to English. Holes are filled from left to right, so the Bangla must keep the English
// order of values, as in "Roll {} does not match: it showed {}, the seed gives {}", where roll,
// shown and expected number come in that order on both sides. An entry split over several literals
// is still one string, and the commas alone separate key from translation.
const std::initializer_list<Entry> kTable = {
    // The start screen and the main menu.
    {"LUDO", "লুডু"},
    {"Play with friends on one phone", "এক ফোনে বন্ধুদের সাথে খেলুন"},
    {"Play Online", "অনলাইনে খেলুন"},
    {"Play Offline", "অফলাইনে খেলুন"},
    {"No internet connection.\nConnect to play online.", "ইন্টারনেট সংযোগ নেই।\nঅনলাইনে খেলতে সংযোগ দিন।"},
    {"OK", "ঠিক আছে"},
    {"Choose a match", "খেলা বেছে নিন"},
    {"2 Players", "2 জন খেলোয়াড়"},
    {"3 Players", "3 জন খেলোয়াড়"},
    {"4 Players", "4 জন খেলোয়াড়"},
    {"vs Computer", "কম্পিউটারের সাথে"},
    {"Online match", "অনলাইন খেলা"},
    {"Quit", "বন্ধ করুন"},
    {"Rules", "নিয়ম"},
    {"Settings", "সেটিংস"},
    {"Continue", "চালিয়ে যান"},
    {"Back to the match", "ম্যাচে ফিরে যান"},
    {"That match is over.", "সেই ম্যাচ শেষ হয়ে গেছে।"},
    {"Reconnecting…", "আবার সংযোগ হচ্ছে…"},
    {"Copy code", "কোড কপি করুন"},
    {"The code is copied: paste it to your friends.", "কোড কপি হয়েছে: বন্ধুদের পাঠিয়ে দিন।"},
    {"This device cannot copy: tell your friends the code.", "এই যন্ত্রে কপি করা যায় না: বন্ধুদের কোডটি বলুন।"},
    {"Sign in", "সাইন ইন"},
    {"Sign out", "সাইন আউট"},
    {"Signed in as {}", "{} হিসেবে সাইন ইন করা আছে"},
    {"Online matches need a game server,\nand this copy of the game has none.\nPlay here instead: 2, 3 or 4 Players\n"
     "or vs Computer.",
     "অনলাইনে খেলতে গেম সার্ভার লাগে,\nগেমের এই কপিতে তা নেই।\nবরং এখানেই খেলুন: 2, 3 বা 4 জন\nঅথবা "
     "কম্পিউটারের সাথে।"},
    {"Sign in to play online:\ntap Sign in below.", "অনলাইনে খেলতে সাইন ইন করুন:\nনিচের সাইন ইন-এ চাপুন।"},

    // Signing in and registering.
    {"Create an account", "অ্যাকাউন্ট খুলুন"},
    {"E-mail", "ই-মেইল"},
    {"Password", "পাসওয়ার্ড"},
    {"User name", "ব্যবহারকারীর নাম"},
    {"Play offline", "অফলাইনে খেলুন"},
    {"Register", "নিবন্ধন করুন"},
    {"Back to sign in", "সাইন ইনে ফিরে যান"},
    {"Invalid Email", "ই-মেইল সঠিক নয়"},
    {"Wrong Password", "পাসওয়ার্ড ভুল"},
    {"Account does not exist", "এমন কোনো অ্যাকাউন্ট নেই"},
    {"Missing Email", "ই-মেইল দিন"},
    {"Missing Password", "পাসওয়ার্ড দিন"},
    {"Login Failed!", "সাইন ইন হয়নি!"},
    {"Email Already In Use", "এই ই-মেইল আগেই ব্যবহার হচ্ছে"},
    {"Weak Password", "দুর্বল পাসওয়ার্ড"},
    {"Register Failed!", "নিবন্ধন হয়নি!"},
    {"A password needs at least 8 characters.", "পাসওয়ার্ডে অন্তত 8টি অক্ষর লাগে।"},
    {"An account needs a valid e-mail address and a password of at least 8 characters.",
     "অ্যাকাউন্টের জন্য সঠিক ই-মেইল ঠিকানা আর অন্তত 8 অক্ষরের পাসওয়ার্ড লাগে।"},
    {"Not connected to the service yet, try again", "সেবায় এখনও সংযোগ নেই, আবার চেষ্টা করুন"},
    {"Not connected to the service yet, asking it again...", "সেবায় এখনও সংযোগ নেই, আবার খোঁজা হচ্ছে..."},
    {"Logged In", "সাইন ইন হয়েছে"},
    {"Missing Username", "ব্যবহারকারীর নাম দিন"},
    {"Username Set Failed!", "নাম রাখা যায়নি!"},
    {"Registration Successfull", "নিবন্ধন সফল হয়েছে"},
    {"Text cut to {} characters", "লেখা {}টি অক্ষরে ছাঁটা হয়েছে"},

    // Settings.
    {"Sound: On", "শব্দ: চালু"},
    {"Sound: Off", "শব্দ: বন্ধ"},
    {"Player names", "খেলোয়াড়দের নাম"},
    {"Player {}", "খেলোয়াড় {}"},
    {"Names stand at the players' corners in turn order, up to 16 characters each. An empty name shows as Player 1 "
     "to Player 4.",
     "পালার ক্রমে নামগুলো খেলোয়াড়দের কোণে থাকে, প্রতিটি 16 অক্ষর পর্যন্ত। খালি নাম খেলোয়াড় 1 থেকে "
     "খেলোয়াড় 4 হিসেবে দেখায়।"},
    {"A name cannot hold control or text-direction characters: they are left out.",
     "নামে নিয়ন্ত্রণ বা লেখার দিক বদলানোর অক্ষর রাখা যায় না: সেগুলো বাদ পড়ে।"},
    {"Computer: Easy", "কম্পিউটার: সহজ"},
    {"Computer: Hard", "কম্পিউটার: কঠিন"},
    {"Auto-move: On", "নিজে চলা: চালু"},
    {"Auto-move: Off", "নিজে চলা: বন্ধ"},
    {"Back", "ফিরে যান"},

    // The rules.
    {"How to play", "কীভাবে খেলবেন"},
    {"Moving", "চাল দেওয়া"},
    {"Tap the die, then one of your tokens that pulse. It walks as many squares as the die shows, once round the "
     "board and up your own coloured column.",
     "ছক্কায় চাপুন, তারপর আপনার যে গুটিগুলো দপদপ করছে তার একটিতে। ছক্কায় যত ওঠে গুটি তত ঘর এগোয়: বোর্ড "
     "একবার ঘুরে আপনার নিজের রঙের সারি ধরে।"},
    {"Sixes", "ছয়"},
    {"A token leaves its yard only on a six. A six also gives you another roll. When no token can move with your "
     "roll, the turn passes.",
     "ছয় উঠলেই কেবল গুটি ঘাঁটি থেকে বের হয়, আর ছয়ে আবার চাল মেলে। চালার মতো গুটি না থাকলে পালা চলে যায়।"},
    {"Safe stars", "নিরাপদ তারা"},
    {"The star squares are safe: no token standing on a star can be sent home.",
     "তারা আঁকা ঘর নিরাপদ: তারার উপরের কোনো গুটিকে ঘাঁটিতে ফেরানো যায় না।"},
    {"Capture", "গুটি কাটা"},
    {"End your walk on a square where an opponent's tokens stand and they go back to their yard. You roll again.",
     "প্রতিপক্ষের গুটি যে ঘরে আছে সেখানে আপনার চাল শেষ হলে সেগুলো ঘাঁটিতে ফিরে যায়। আপনি আবার চালেন।"},
    {"Winning", "জেতা"},
    {"A token must reach the centre by the exact count, and earns another roll. Bring all four home to finish. Two "
     "players or against the computer: the first to finish wins. Three players: the match ends when two have "
     "finished; four players: when three have.",
     "গুটিকে ঠিক গুনে কেন্দ্রে পৌঁছাতে হয়, তাতে আরেকবার চাল মেলে। চারটি গুটিই ঘরে তুললে শেষ। দুজন বা "
     "কম্পিউটারের সাথে: যে আগে শেষ করে সে জেতে। তিনজন: দুজন শেষ করলে খেলা শেষ; চারজন: তিনজন শেষ করলে।"},

    // The match.
    {"WINNER!", "বিজয়ী!"},
    {"ROLL", "চালুন"},
    {"COMPUTER", "কম্পিউটার"},
    {"Computer", "কম্পিউটার"},
    {"You", "আপনি"},
    {"Your turn", "আপনার পালা"},
    {"{}'s turn", "{}-এর পালা"},
    {"Rolled {}: no token can move", "{} উঠেছে:\nকোনো গুটি চলবে না"},
    {"1st", "1ম"},
    {"2nd", "2য়"},
    {"3rd", "3য়"},
    {"4th", "4র্থ"},
    {"Red", "লাল"},
    {"Green", "সবুজ"},
    {"Yellow", "হলুদ"},
    {"Blue", "নীল"},
    {"Leave the match?", "খেলা ছেড়ে যাবেন?"},
    {"This match will be lost.", "এই খেলায় হার ধরা হবে।"},
    {"YES", "হ্যাঁ"},
    {"NO", "না"},
    {"Play again?", "আবার খেলবেন?"},

    // Coins and videos.
    {"WATCH", "দেখুন"},
    {"Watch a video: +10 coins", "ভিডিও দেখুন: +10 কয়েন"},
    {"Next video in {}", "পরের ভিডিও {} পরে"},
    {"WITHDRAW", "টাকা তুলুন"},
    {"Cash out from 10000 coins", "10000 কয়েন হলে টাকা তুলুন"},
    {"You need 10000 coins to withdraw", "টাকা তুলতে 10000 কয়েন লাগবে"},
    {"Ad", "অ্যাড"},
    {"Reward in {} s", "{} সেকেন্ডে পুরস্কার"},
    {"Roll a six, race home, play with friends!", "ছয় তুলুন, ঘরে ছুটুন, বন্ধুদের সাথে খেলুন!"},

    // Withdrawals.
    {"Withdraw", "টাকা তোলা"},
    {"Your coins", "আপনার কয়েন"},
    {"Choose a payout method", "কীভাবে টাকা নেবেন বেছে নিন"},
    {"bKash: to your mobile wallet number", "bKash: আপনার মোবাইল ওয়ালেট নম্বরে"},
    {"PayPal: to your PayPal e-mail", "PayPal: আপনার PayPal ই-মেইলে"},
    {"Your whole coin count is paid out", "আপনার সব কয়েন একসাথে দেওয়া হয়"},
    {"Payout by {}", "{} দিয়ে টাকা তোলা"},
    {"Coins to withdraw:", "তোলার কয়েন:"},
    {"Request payout", "টাকা চান"},
    {"bKash number, e.g. 01712345678", "bKash নম্বর, যেমন 01712345678"},
    {"PayPal e-mail address", "PayPal ই-মেইল ঠিকানা"},
    {"Back returns to the match", "ফিরে গেলে খেলায় ফিরবেন"},
    {"Withdraw Successfull", "টাকা তোলার অনুরোধ সফল"},
    {"Sign in to withdraw your coins", "কয়েন তুলতে সাইন ইন করুন"},
    {"Enter your bKash number: 11 to 14 digits, + allowed in front",
     "আপনার bKash নম্বর দিন: 11 থেকে 14 অঙ্ক, শুরুতে + চলে"},
    {"Enter the e-mail address of your PayPal account", "আপনার PayPal অ্যাকাউন্টের ই-মেইল ঠিকানা দিন"},
    {"Sending your request...", "আপনার অনুরোধ পাঠানো হচ্ছে..."},
    {"Could not read your account ({}). Your coins are kept.", "আপনার অ্যাকাউন্ট পড়া যায়নি ({})। কয়েন রাখা আছে।"},
    {"The server has confirmed {} of your coins", "সার্ভার আপনার {} কয়েন নিশ্চিত করেছে"},
    {"The request could not be sent ({}). Your coins are kept.", "অনুরোধ পাঠানো যায়নি ({})। কয়েন রাখা আছে।"},
    {"Your request is waiting to be paid.", "আপনার অনুরোধ টাকা পাওয়ার অপেক্ষায় আছে।"},
    {"Your earlier request is still waiting to be paid. Your coins are kept.",
     "আপনার আগের অনুরোধ এখনও টাকা পাওয়ার অপেক্ষায়। কয়েন রাখা আছে।"},

    // Online rooms.
    {"Create a room for", "কতজনের রুম খুলবেন"},
    {"{} players", "{} জন"},
    {"or join one with its code", "অথবা কোড দিয়ে কোনো রুমে যোগ দিন"},
    {"Room code", "রুম কোড"},
    {"Join", "যোগ দিন"},
    {"Start", "শুরু করুন"},
    {"Back: to the main menu", "ফিরে যান: মূল মেনুতে"},
    {"Room code: {}", "রুম কোড: {}"},
    {"a player", "একজন খেলোয়াড়"},
    {"waiting...", "অপেক্ষা চলছে..."},
    {"{} (you)", "{} (আপনি)"},
    {"The room cannot be followed: {}", "রুমের খবর পাওয়া যাচ্ছে না: {}"},
    {"Creating a room...", "রুম খোলা হচ্ছে..."},
    {"No room was created: {}", "রুম খোলা যায়নি: {}"},
    {"Tell your friends the code; the host starts when every seat is taken.",
     "বন্ধুদের কোডটি জানান; সব আসন ভরলে আয়োজক খেলা শুরু করবেন।"},
    {"Type the room's code first.", "আগে রুমের কোড লিখুন।"},
    {"Play with anyone", "যে কারও সাথে খেলুন"},
    {"Looking for players...", "খেলোয়াড় খোঁজা হচ্ছে..."},
    {"No match was found: {}", "কোনো খেলা পাওয়া যায়নি: {}"},
    {"Waiting for players; the computer takes the empty seats soon.", "খেলোয়াড়দের অপেক্ষা চলছে; একটু পরে খালি আসনগুলো কম্পিউটার নেবে।"},
    {"The match is on.", "খেলা শুরু হয়েছে।"},
    {"Joining the room...", "রুমে যোগ দেওয়া হচ্ছে..."},
    {"The room cannot be joined: {}", "রুমে যোগ দেওয়া যায়নি: {}"},
    {"Waiting for the host to start the match.", "আয়োজক খেলা শুরু করার অপেক্ষা চলছে।"},
    {"Starting the match...", "খেলা শুরু হচ্ছে..."},
    {"The match cannot start: {}", "খেলা শুরু করা যায়নি: {}"},
    {"You have no seat in this room", "এই রুমে আপনার কোনো আসন নেই"},
    {"It is not your turn", "এখন আপনার পালা নয়"},
    {"That token cannot move with this roll", "এই চালে ওই গুটি চলতে পারে না"},
    {"Roll the die or move a token, as the turn asks", "পালা যা চায়: ছক্কা চালুন বা গুটি সরান"},
    {"That tap came too late: the turn has moved on", "চাপটি দেরিতে এসেছে: পালা এগিয়ে গেছে"},
    // The online match's turn clock and reactions.
    {"Played for {}: time ran out", "{}-এর হয়ে খেলা হলো: সময় শেষ"},
    {"Are you still there?", "আপনি কি এখনও আছেন?"},
    {"I'm here", "আমি আছি"},
    {"React", "প্রতিক্রিয়া"},
    {"Muted", "নিঃশব্দ"},
    {"Wait a moment before the next reaction", "পরের প্রতিক্রিয়ার আগে একটু অপেক্ষা করুন"},
    {"Nice!", "দারুণ!"},
    {"Ha ha!", "হা হা!"},
    {"Wow!", "বাহ!"},
    {"Oh no!", "হায় হায়!"},
    {"Good game", "ভালো খেলা"},
    {"Well played", "ভালো খেলেছেন"},
    {"Oops!", "উফ!"},
    {"Hurry up!", "তাড়াতাড়ি করুন!"},
    {"The match has not started yet", "খেলা এখনও শুরু হয়নি"},
    {"The match has ended", "খেলা শেষ হয়ে গেছে"},
    {"The server cannot be reached: check the connection and tap again",
     "সার্ভারে পৌঁছানো যাচ্ছে না: সংযোগ দেখে আবার চাপুন"},
    {"The server did not take that tap: try again", "সার্ভার চাপটি নেয়নি: আবার চেষ্টা করুন"},
    {"This match cannot follow the server: {}", "এই খেলা সার্ভারের সাথে তাল রাখতে পারছে না: {}"},
    {"The server revealed no valid seed: the dice cannot be checked",
     "সার্ভার বৈধ বীজ দেখায়নি: ছক্কা যাচাই হয় না"},
    {"Roll {} is missing from the log", "লগে {} নম্বর চাল নেই"},
    {"The revealed seed does not match the commitment", "দেখানো বীজ আগের প্রতিশ্রুতির সাথে মেলে না"},
    {"Roll {} does not match: it showed {}, the seed gives {}", "{} নম্বর চাল মেলে না: উঠেছিল {}, বীজ বলে {}"},
    {"Dice verified", "ছক্কা যাচাই হয়েছে"},
};
}  // namespace

// Hands out the table itself in the order written, without copying it. A key entered twice would
// appear twice here, although a lookup finds only one of them. The reference stays good for the
// whole run, because the table has static storage.
const std::initializer_list<Entry>& BanglaTable() { return kTable; }

// Returns the translation as written in the table, with its holes and Western digits still in
// place. Say turns the digits first and fills the holes afterwards, so "1ম" comes out with a
// Bengali 1 when those digits are chosen, while a filled-in value keeps the digits its caller gave
// it. A caller that wants those changed as well passes the value through Number or
// WithChosenDigits first.
std::optional<std::string_view> BanglaOf(std::string_view english) {
    // Built from the table on the first call and kept, so later calls cost one hash lookup instead
    // of a walk through the entries. The language rules make this first construction happen once
    // even if threads race to it, and afterwards the map is only read. It holds views of the
    // string literals, so no text is copied. When a key occurs twice, the constructor keeps the
    // first entry and drops the later one, so a second translation further down would have no
    // effect.
    static const std::unordered_map<std::string_view, std::string_view> byEnglish(kTable.begin(), kTable.end());
    // The view points into a string literal and not into the map's own memory, so callers may keep
    // it without copying. A key that is not found gives nullopt, which is no error: Say then shows
    // the English text, with its holes filled if it is a pattern.
    if (auto it = byEnglish.find(english); it != byEnglish.end()) return it->second;
    return std::nullopt;
}

}  // namespace words
