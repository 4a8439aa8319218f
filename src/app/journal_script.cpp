#include "journal_script.h"

#include <sstream>

#include "platform/files/atomic_file.h"
#include "authoring/scene_registry.h"

namespace app {

namespace {
constexpr std::size_t kRollsPerLine = 20;
// Time for the routines of the last input to end: an offer, the computer's pauses, a walk.
constexpr double kSettleSeconds = 5;
}  // namespace

std::string JournalAsScript(const match::Journal& journal) {
    using Kind = match::JournalEntry::Kind;
    std::ostringstream out;
    out << "# A match from its journal; replay it with: ludo --headless --script FILE\n"
        << "tap " << authoring::kOfflineButton << "\n"
        << "tap " << authoring::ModeButtonName(journal.mode) << "\n";
    std::size_t inLine = 0;
    for (const auto& e : journal.entries) {
        if (e.kind != Kind::Roll) continue;
        out << (inLine == 0 ? "dice" : "") << " " << e.value;
        if (++inLine == kRollsPerLine) {
            out << "\n";
            inLine = 0;
        }
    }
    if (inLine != 0) out << "\n";
    for (const auto& e : journal.entries) {
        if (e.kind != Kind::Tap) continue;
        out << "frame " << e.frame << "\ntap " << e.name << "\n";
    }
    // Past the last roll too (the computer's come after the last tap), then the routines end.
    if (!journal.entries.empty()) out << "frame " << journal.entries.back().frame + 1 << "\n";
    out << "wait " << kSettleSeconds << "\n";
    return out.str();
}

void AddJournalCommand(ScriptRunner& runner, engine::Engine& engine, match::MatchJournal& journal) {
    runner.AddCommand("journal", [&engine, &journal](const std::string& args) {
        if (args.empty()) throw ScriptError("\"journal\" needs a file name");
        const auto* scene = engine.activeScene();
        const bool inMatch = scene && scene->name() == "Ludo";
        const auto saved = inMatch ? std::optional<match::Journal>(journal.live()) : journal.Saved();
        if (!saved || saved->entries.empty()) throw ScriptError("no match journal is kept");
        std::string error;
        if (!files::WriteFileAtomically(args, JournalAsScript(*saved), error))
            throw ScriptError("journal failed: " + error);
    });
}

}  // namespace app
