// A prepared file put in place: the swap with its backup, or the unchanged bytes written back.
#include "file_commit.h"

#include <utility>

RewriteResult CommitPrepared(SourceFile& source, PreparedFile& prepared, UndoRecord* undo,
                             bool keepTime) {
    // The result is moved out and the step cleared before any work, so a second commit of the same
    // prepared file returns at once and does nothing more.
    RewriteResult result = std::move(prepared.result);
    const PreparedFile::Step step = prepared.step;
    prepared.step = PreparedFile::Step::None;
    if (step == PreparedFile::Step::None) return result;
    // The unchanged bytes are a view into the replacer's last window, so this write must happen
    // before the rewriter that prepared the file prepares its next one.
    if (step == PreparedFile::Step::WriteBack) {
        RunBeforeReplaceHook(source);
        OverwriteSourceInPlace(source, prepared.unchangedOffset, prepared.unchangedBytes);
        return result;
    }
    SwapBackup backup;
    if (undo) {
        // An empty backup path means the undo record could not prepare a backup; its failure is
        // kept in the result, but the swap still goes ahead.
        backup.path = undo->PrepareBackup(SourceTargetText(source), SourceSize(source),
                                          prepared.newSize, prepared.newChecksum);
        if (backup.path.empty()) result.backupFailure = undo->failure();
    }
    RunBeforeReplaceHook(source);
    result.problem =
        SwapIntoPlace(source, std::move(prepared.temporary), &result.nowInPlace, &backup, keepTime);
    result.replaced = result.problem == FileProblem::None;
    result.backupKept = backup.kept;
    // The undo record is committed only once the new file is really in place, so a failed swap
    // leaves no undo entry pointing at it.
    if (undo && result.replaced) undo->Commit(backup, result.nowInPlace);
    result.converted = prepared.converting && result.replaced;
    // The system's failure detail is read only when the problem came from the system.
    if (CausedBySystem(result.problem)) result.failure = LastFileFailure();
    return result;
}

RewriteResult WithdrawPrepared(PreparedFile& prepared) {
    RewriteResult result = std::move(prepared.result);
    prepared.temporary.reset();
    prepared.step = PreparedFile::Step::None;
    result.withdrawn = true;
    return result;
}
