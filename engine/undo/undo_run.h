// The undo of a run: what its record (undo_record.h) says is put back, where it still can be.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform.h"

struct UndoOutcome {
    bool found = false;  // a record was there
    std::int64_t restored = 0;
    std::int64_t namesRestored = 0;  // files and folders given their old names back
    std::int64_t left = 0;
    // Temporary files that a killed run left beside the files of the record, removed.
    std::vector<Text> temporariesRemoved;
};

// Gives every file and folder the run renamed its old name back, the last renamed first, where
// it is still where the run left it; then puts back every file of the last run kept under
// runFolder whose content is still what the run left; reportLeft names each one that is left as it
// is, and why (with what the system said, where a system call failed). Then the backups and the
// record go, whatever was restored.
using UndoReport =
    std::function<void(const Text& path, const char* why, const FileFailure& failure)>;
UndoOutcome UndoLastRun(const Text& runFolder, const UndoReport& reportLeft);
