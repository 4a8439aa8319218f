#pragma once

#include <string>

#include "match/match_journal.h"
#include "script_runner.h"

namespace app {

// A journal as a script of the scripted mode: from the start screen into the match, the
// rolls rigged, each tap in the frame it was taken in. Replayed, it brings the match to
// where the journal left it: a bug report in one file.
std::string JournalAsScript(const match::Journal& journal);

// `journal FILE`: writes the live match's journal, or the kept one outside a match, as a script.
void AddJournalCommand(ScriptRunner& runner, engine::Engine& engine, match::MatchJournal& journal);

}  // namespace app
