// The history of runs on the command line: --history, --undo, --forget, and the words for an
// entry the rules drop.
#pragma once

#include <cstdint>

#include "history.h"

// --history [FOLDER]: every entry, newest first (only FOLDER's with one).
int ListHistoryCommand(const Text& folder);
// --undo [N | FOLDER]: entry N, the newest entry of FOLDER, or (operand empty) the newest.
int UndoCommand(const Text& operand);
// --forget N, or every entry with all.
int ForgetCommand(std::int64_t number, bool all);
// "#3 (2026-12-14 09:30, /srv/site/) dropped: past 20 runs", for standard error.
Text DroppedText(const HistoryEntry& entry, DropReason why);
