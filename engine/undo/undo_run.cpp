// The undo of a run of the history: names, links and contents put back, the record read as it
// was left (also by a run or an undo that was killed).
#include "undo_run.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "record_format.h"
#include "undo_record.h"

namespace {

// Whether the file that source has open holds exactly size bytes with that checksum.
bool HoldsContent(SourceFile& source, std::uint64_t size, std::uint64_t checksum) {
    ContentChecksum sum;
    return SourceSize(source) == size && AddSourceBytes(source, size, sum) &&
           sum.Value() == checksum;
}

}  // namespace

UndoOutcome UndoLastRun(const Text& runFolder, const UndoReport& reportLeft) {
    HistoryEntry entry;
    if (!FindHistoryEntry(0, runFolder, entry)) return UndoOutcome();
    return UndoEntry(entry, reportLeft);
}

UndoOutcome UndoEntry(const HistoryEntry& historyEntry, const UndoReport& reportLeft) {
    UndoOutcome outcome;
    const Text& undoFolder = historyEntry.folder;
    // The files a later run rewrote again (and kept): each is named with the newest of them.
    std::map<Text, std::int64_t> rewrittenLater;
    if (historyEntry.number > 0) {
        for (const HistoryEntry& later : ListHistory()) {
            if (later.number <= historyEntry.number) continue;
            for (const auto& numbered : ReadRunRecord(later.folder).entries) {
                const RecordEntry& item = numbered.second;
                if (item.rename || item.relink || !item.done || item.undone) continue;
                std::int64_t& newest = rewrittenLater[item.path];
                newest = std::max(newest, later.number);
            }
        }
    }
    const auto leave = [&](const Text& path, const char* why,
                           const FileFailure& failure = FileFailure()) {
        ++outcome.left;
        Text reason = why;
        const auto later = rewrittenLater.find(path);
        if (reason == "changed since the run" && later != rewrittenLater.end()) {
            reason = TextJoin({"changed again by a later run (#", IntToText(later->second), ")"});
            ++outcome.leftForLaterRun;
        }
        if (reportLeft) reportLeft(path, reason, failure);
    };
    const std::map<std::int64_t, RecordEntry> entries = ReadRecord(undoFolder, outcome.found);
    // Each item is noted in the record before it is put back (with the old version's identity)
    // and after: an undo that is killed half way and run again puts back the rest and takes
    // the ones already back for what they are.
    AppendHandle progress =
        outcome.found ? OpenAppendFile(TextJoin({undoFolder, kRecordName})) : nullptr;
    const auto noteUndone = [&](std::int64_t number) {
        if (progress) Append(*progress, TextJoin({"U\t", IntToText(number), "\n"}));
    };
    // Names first, the last renamed first (a folder's items were renamed before it), so that
    // every path the record holds for a content is valid again when that content is put back.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const RecordEntry& entry = it->second;
        if (entry.relink && entry.done && !entry.undone) {
            // Given a new text after every rename: its old text goes back before the names.
            Text now;
            if (!ReadLinkText(entry.path, now) || now != entry.newText) {
                leave(entry.path, "changed since the run");
            } else if (ClearFileFailure(), SetLinkText(entry.path, entry.oldText)) {
                noteUndone(it->first);
                ++outcome.namesRestored;
            } else {
                leave(entry.path, "could not be given its old target back", LastFileFailure());
            }
            continue;
        }
        if (!entry.rename || entry.undone) continue;
        FileIdentity atNew, atOld;
        if (EntryIdentity(entry.newPath, atNew) && atNew == entry.nowInPlace) {
            ClearFileFailure();
            if (GiveEntryName(entry.newPath, entry.path)) {
                noteUndone(it->first);
                ++outcome.namesRestored;
            } else {
                leave(entry.newPath, "could not be renamed back", LastFileFailure());
            }
        } else if (!(EntryIdentity(entry.path, atOld) && atOld == entry.nowInPlace)) {
            // Still under its old name: the run was killed before it renamed it.
            leave(entry.newPath, "moved or renamed since the run");
        }
    }
    for (const auto& [number, entry] : entries) {
        if (entry.rename || entry.relink || entry.undone) continue;
        const Text& backupPath = entry.backupPath;
        FileProblem problem;
        SourceHandle backup = OpenSource(backupPath, problem);
        if (!backup) {
            FileIdentity atPath;
            if (entry.puttingBack.valid && EntryIdentity(entry.path, atPath) &&
                atPath == entry.puttingBack) {
                continue;  // put back by an undo killed right after
            }
            // A swap that failed took its backup name away again; only a finished one counts.
            if (entry.done) leave(entry.path, "its old version is gone from the undo folder");
            continue;
        }
        SourceHandle current = OpenSource(entry.path, problem);
        if (!current) {
            leave(entry.path, "moved or deleted since the run");
            continue;
        }
        if (!entry.done && SourceIdentity(*current) == SourceIdentity(*backup)) {
            continue;  // killed before its swap: the original is still in place
        }
        const bool asLeft = (!entry.done || SourceIdentity(*current) == entry.nowInPlace) &&
                            HoldsContent(*current, entry.size, entry.checksum);
        if (!asLeft) {
            leave(entry.path, "changed since the run");
            continue;
        }
        const FileIdentity old = SourceIdentity(*backup);
        if (progress) {
            Append(*progress, TextJoin({"B\t", IntToText(number), "\t",
                                        IntToText(static_cast<std::int64_t>(old.volume)), "\t",
                                        IntToText(static_cast<std::int64_t>(old.index)), "\n"}));
        }
        backup.reset();  // Windows: the rename needs it closed
        ClearFileFailure();
        const FileProblem putBack = RestoreBackup(*current, backupPath);
        if (putBack == FileProblem::None) {
            noteUndone(number);
            ++outcome.restored;
        } else if (putBack == FileProblem::Changed) {
            leave(entry.path, "changed since the run");
        } else {
            leave(entry.path, "could not be put back", LastFileFailure());
        }
    }
    // A run killed at its swap may have left its temporary file beside a file of the record.
    std::set<Text> folders;
    for (const auto& numbered : entries) {
        folders.insert(numbered.second.path.substr(0, FolderPartLength(numbered.second.path)));
    }
    for (const Text& folder : folders) {
        SearchState search;
        std::vector<Text> left;
        for (Text name = FindEntry(TextJoin({folder, kTemporaryPrefix, "*.tmp"}), 0, search);
             !name.empty(); name = FindEntry(Text(), 0, search)) {
            if (IsLeftTemporaryName(name)) left.push_back(TextJoin({folder, name}));
        }
        for (const Text& path : left) {
            if (RemoveFile(path)) outcome.temporariesRemoved.push_back(path);
        }
    }
    progress.reset();
    // Without a record there is nothing to put back: a run killed before it wrote one had
    // made no backup yet, and only its empty folder is cleared away. An entry with files a
    // later run rewrote again stays, to be undone once that run is.
    if (outcome.leftForLaterRun == 0) DropRecord(undoFolder);
    return outcome;
}
