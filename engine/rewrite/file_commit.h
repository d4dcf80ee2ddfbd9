// The rewrite layer: a prepared file put in place. FileRewriter::Prepare reads a file and
// writes its new content beside it; whoever hands the file over commits it when its turn
// comes (a walk puts the files it treats side by side in place in the walk's order), and
// keeps the old content for undo on the way.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform.h"
#include "rewrite_result.h"
#include "undo_record.h"

// A file read to its end, and what is left to do to put its result in place.
struct PreparedFile {
    RewriteResult result;
    enum class Step { None, WriteBack, Swap };
    Step step = Step::None;
    // Swap: the new content beside the file, its size and checksum for the undo record, and
    // whether it is the file in the run's new encoding.
    TemporaryHandle temporary;
    std::uint64_t newSize = 0;
    std::uint64_t newChecksum = 0;
    bool converting = false;
    // WriteBack: an unchanged file's last bytes, written back over themselves (every treated
    // file is written, as the window always has). They are the replacer's last window: valid
    // until the rewriter that prepared the file prepares its next one.
    std::uint64_t unchangedOffset = 0;
    std::string_view unchangedBytes;
};

// Puts the prepared file in place and says what was done; undo, when given, keeps its old
// content, and keepTime gives the new file the old one's last-write time. Dropping a prepared
// file that was not committed removes its temporary file.
RewriteResult CommitPrepared(SourceFile& source, PreparedFile& prepared, UndoRecord* undo,
                             bool keepTime = false);
// Not put in place after all (a link to a file treated before it, a walk stopped while the
// file waited for its turn): nothing is written, and the result says so.
RewriteResult WithdrawPrepared(PreparedFile& prepared);
