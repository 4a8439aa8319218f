#include "journal_script.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "platform/files/atomic_file.h"
#include "rules/strength.h"
#include "authoring/scene_registry.h"

namespace app {

namespace {
constexpr std::size_t kRollsPerLine = 20;
// Generous over the routines' own waits (a square's 0.25 s ends on its eighth frame): a
// script that waits longer than a turn takes only finds the die waiting.
constexpr double kSecondsPerSquare = 0.3;
constexpr double kComputerTurnSeconds = 2.0;  // its pause, the roll, the offer, its pick
constexpr double kSlackSeconds = 0.3;
constexpr double kRollAndOfferSeconds = 1;

using Kind = match::JournalEntry::Kind;

// The button a person taps to move `token`: on a square shared with lower-numbered tokens of
// its colour that the roll offers too, the tap reaches the first of them.
int TokenTapped(const rules::MatchState& state, int roll, int token) {
    const rules::Colour c = *state.turn;
    const auto offered = rules::Offered(state, roll);
    const std::int32_t steps = state.StepsOf({c, token});
    for (int k = 1; k < token; ++k)
        if (steps > 0 && offered[static_cast<std::size_t>(k - 1)] && state.StepsOf({c, k}) == steps) return k;
    return token;
}

// Plays the journal's moves through the rules, writing a person's taps and the waits that the
// turns between them take.
class ScriptWriter {
public:
    explicit ScriptWriter(const match::Journal& journal) : journal_(journal), state_(rules::NewMatch(journal.mode)) {}

    std::string Write() {
        Header();
        const auto& entries = journal_.entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].kind != Kind::Roll || !state_.turn || state_.ended) break;
            const int roll = entries[i].value;
            const bool moves = i + 1 < entries.size() && entries[i + 1].kind == Kind::Move;
            const int token = moves ? entries[++i].value : 0;
            if (!Turn(roll, token)) break;
        }
        Wait(waiting_ + 1);
        return out_.str();
    }

private:
    void Header() {
        out_ << "# A match from its journal; replay it with: ludo --headless --script FILE\n"
             << "tap " << authoring::kOfflineButton << "\n"
             << "tap " << authoring::ModeButtonName(journal_.mode) << "\n";
        std::size_t inLine = 0;
        for (const auto& e : journal_.entries) {
            if (e.kind != Kind::Roll) continue;
            out_ << (inLine == 0 ? "dice" : "") << " " << e.value;
            if (++inLine == kRollsPerLine) {
                out_ << "\n";
                inLine = 0;
            }
        }
        if (inLine != 0) out_ << "\n";
    }

    // One turn; false when the rules refuse it (the script ends there).
    bool Turn(int roll, int token) {
        const rules::Colour c = *state_.turn;
        const bool computer = rules::ComputerPlays(c, state_.mode);
        // The computer's pick was its own, at its strength: any token the roll lets move.
        const rules::Turn turn = token == 0 ? rules::Play(state_, roll)
                                 : computer ? rules::PlayToken(state_, roll, token)
                                            : rules::Play(state_, roll, token);
        if (turn.refusal) return false;
        const double walk = kSecondsPerSquare * static_cast<double>(turn.path.size());
        if (computer) {
            waiting_ += kComputerTurnSeconds + walk;
        } else {
            Wait(waiting_);
            out_ << "tap diceRollButton\n";
            Wait(kRollAndOfferSeconds);
            const auto offered = rules::Offered(state_, roll);
            const int choices = static_cast<int>(std::count(offered.begin(), offered.end(), true));
            // A person's only movable token moves by itself when the switch is on.
            if (token != 0 && !(journal_.moveOnlyToken && choices == 1))
                out_ << "tap " << authoring::SelectButtonName(c, TokenTapped(state_, roll, token)) << "\n";
            waiting_ = walk + kSlackSeconds;
        }
        state_ = std::move(turn.next);
        return true;
    }

    void Wait(double seconds) {
        if (seconds > 0) out_ << "wait " << std::setprecision(6) << seconds << "\n";
        waiting_ = 0;
    }

    const match::Journal& journal_;
    rules::MatchState state_;
    std::ostringstream out_;
    double waiting_ = 0;  // how long the turns since the last tap take
};
}  // namespace

std::string JournalAsScript(const match::Journal& journal) { return ScriptWriter(journal).Write(); }

void AddJournalCommand(ScriptRunner& runner, engine::Engine& engine, match::MatchJournal& journal) {
    runner.AddCommand("journal", [&engine, &journal](const std::string& args) {
        if (args.empty()) throw ScriptError("\"journal\" needs a file name");
        const auto* scene = engine.activeScene();
        // No active scene counts as outside a match, which leads to the saved journal.
        const bool inMatch = scene && scene->name() == "Ludo";
        const auto saved = inMatch ? std::optional<match::Journal>(journal.live()) : journal.Saved();
        // A journal without entries is refused as well, so no file is written for it.
        if (!saved || saved->entries.empty()) throw ScriptError("no match journal is kept");
        std::string error;
        if (!files::WriteFileAtomically(args, JournalAsScript(*saved), error))
            throw ScriptError("journal failed: " + error);
    });
}

}  // namespace app
