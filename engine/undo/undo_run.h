// The undo of a run: what its record (undo_record.h) says is put back, where it still can be.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "history.h"
#include "platform.h"

struct UndoOutcome {
    bool found = false;  // a record was there
    std::int64_t restored = 0;
    std::int64_t namesRestored = 0;  // files and folders given their old names back
    std::int64_t left = 0;
    // Of those left, the files a later run of the history rewrote again: the entry is kept
    // for them, to be undone again once that run is.
    std::int64_t leftForLaterRun = 0;
    // Temporary files that a killed run left beside the files of the record, removed.
    std::vector<Text> temporariesRemoved;
};

// Gives every file and folder the run renamed its old name back, the last renamed first, where
// it is still where the run left it; then puts back every file of the entry whose content is
// still what the run left; reportLeft names each one that is left as it is, and why (with what
// the system said, where a system call failed; "changed again by a later run (#N)" where a
// later entry of the history rewrote it). Then the entry is dropped, whatever was restored,
// unless a later run's files were left.
// An undo that is killed half way and run again puts back the rest.
using UndoReport =
    std::function<void(const Text& path, const Text& why, const FileFailure& failure)>;
UndoOutcome UndoEntry(const HistoryEntry& entry, const UndoReport& reportLeft);
// The newest entry of the history whose run started in runFolder, undone (found: false when
// there is none).
UndoOutcome UndoLastRun(const Text& runFolder, const UndoReport& reportLeft);
