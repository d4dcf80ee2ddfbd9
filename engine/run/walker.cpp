// The recursive walk of a replacement run.
#include "walker.h"

#include <memory>
#include <vector>

#include "history.h"
#include "ignore_files.h"
#include "platform.h"
#include "walk.h"

namespace {

// The entries of a folder that pass the filter. A folder that cannot be listed (access
// denied, or its listing broke off) is named with the system's reason, once: no folder is
// skipped in silence.
std::vector<FolderEntry> ListFolder(const Text& folder, const Text& pattern, int filter, Walk& walk,
                                    bool& named, bool details = false) {
    std::vector<FolderEntry> entries;
    SearchState search;
    search.wantDetails = details;
    FolderEntry entry;
    for (bool more = FindNextEntry(TextJoin({folder, pattern}), filter, search, entry); more;
         more = FindNextEntry(Text(), filter, search, entry)) {
        entries.push_back(std::move(entry));
    }
    if (search.failure != 0 && !named) {
        named = true;
        FileFailure failure;
        failure.step = FileStep::ListFolder;
        failure.code = search.failure;
        walk.TellInTurn(folder, FileProblem::FolderUnlisted, failure);
    }
    return entries;
}

// Whether a file passes the run's limits of size and date; counted where it does not. A file
// whose details cannot be had goes on, to be named when it is opened.
bool WithinLimits(const Text& folder, const FolderEntry& file, Walk& walk) {
    const FileLimits& limits = walk.options().limits;
    std::uint64_t size = file.size;
    std::int64_t modified = file.modifiedSeconds;
    if (!file.detailsKnown && !FileDetailsOf(TextJoin({folder, file.name}), size, modified)) {
        return true;
    }
    RulesLeft& left = walk.state().rulesLeft;
    if (!limits.SizeFits(size)) {
        ++left.bySize;
        return false;
    }
    if (!limits.DateFits(modified)) {
        ++left.byDate;
        return false;
    }
    return true;
}

bool WalkFolder(const Text& folder, const Text& pattern, bool recurse, Walk& walk,
                IgnoreFiles* ignore) {
    walk.HandleEvents();
    if (walk.StopRequested()) return false;

    FileIdentity identity;
    if (FolderIdentityOf(folder, identity) && !walk.foldersEntered.insert(identity).second) {
        return true;  // reached again through another path
    }
    // This folder's ignore files hold for everything below it, until it is left.
    struct IgnoreLayers {
        IgnoreFiles* files;
        std::size_t count;
        ~IgnoreLayers() {
            if (files) files->Leave(count);
        }
    } layers{ignore, ignore ? ignore->Enter(folder) : 0};
    const bool limited = walk.options().limits.Any();
    const bool stopBetweenFiles = walk.options().switches.stopBetweenFiles;

    // Items that may get a new name once everything in this folder is done.
    std::vector<NameCandidate> candidates;
    // A list is matched here, on every name of the folder; one pattern by the folder search.
    const FileRules& rules = walk.options().rules;
    const bool list = rules.list;
    bool named = false;  // the folder could not be listed, and was named
    // Every entry once, before any file is handed over: the subfolders for later, and the
    // temporary files a killed run left here, which go before the files are listed.
    std::vector<FolderEntry> subfolders;
    for (FolderEntry& entry : ListFolder(folder, "*.*", kAnyEntry, walk, named)) {
        if (entry.isLink && walk.replacesNames()) walk.NoteLink(TextJoin({folder, entry.name}));
        if (entry.isFolder) {
            subfolders.push_back(std::move(entry));
        } else if (IsLeftTemporaryName(entry.name)) {
            walk.ClearLeftTemporary(TextJoin({folder, entry.name}));
        }
    }
    if (list || !pattern.empty()) {
        for (const FolderEntry& file :
             ListFolder(folder, list ? "*" : pattern, 0, walk, named, limited)) {
            if (list && !rules.Chooses(file.name)) continue;
            const Text exclusion = rules.ExclusionOfFile(file.name);
            if (!exclusion.empty()) {
                walk.state().rulesLeft.AddFile(exclusion);
                continue;
            }
            if (ignore && ignore->Ignores(folder, file.name, false)) {
                ++walk.state().rulesLeft.ignoredFiles;
                continue;
            }
            if (limited && !WithinLimits(folder, file, walk)) continue;
            // No further file once a stop is seen (the walk pumps while files are in hand).
            if (walk.StopRequested()) break;
            walk.HandFile(TextJoin({folder, file.name}), file.name, &candidates);
        }
    }
    if (recurse && !(stopBetweenFiles && walk.StopRequested())) {
        for (const FolderEntry& sub : subfolders) {
            if (TextCompare(TextRight(sub.name, 1), ".") == 0) continue;  // ".", "..", "name."
            if (sub.isLink) continue;
            if (KeepsOldVersions(sub.name)) continue;             // old versions kept for undo
            if (stopBetweenFiles && walk.StopRequested()) break;  // not even a pump more
            if (!rules.EntersFolder(sub.name)) {
                walk.state().rulesLeft.AddFolder(sub.name);
                continue;
            }
            if (ignore && ignore->Ignores(folder, sub.name, true)) {
                walk.state().rulesLeft.AddIgnoredFolder(sub.name);
                continue;
            }
            WalkFolder(TextJoin({folder, sub.name, kPathSeparator}), pattern, true, walk, ignore);
            if (walk.replacesNames()) candidates.push_back({sub.name, true});
        }
    }
    if (walk.replacesNames()) {
        walk.Finish();  // the folder's files (and everything below) before their names
        walk.RenameItems(folder, candidates);
    }
    return true;
}

// Renames chosen from a preview: the tree's symbolic links, noted for the walk to follow them
// once the names are given (the preview walked the tree; this run does not).
void NoteLinksUnder(const Text& folder, Walk& walk) {
    SearchState search;
    FolderEntry entry;
    std::vector<Text> subfolders;
    for (bool more = FindNextEntry(TextJoin({folder, "*.*"}), kAnyEntry, search, entry); more;
         more = FindNextEntry(Text(), kAnyEntry, search, entry)) {
        if (entry.isLink) {
            walk.NoteLink(TextJoin({folder, entry.name}));
        } else if (entry.isFolder && entry.name != "." && entry.name != ".." &&
                   !KeepsOldVersions(entry.name)) {
            subfolders.push_back(entry.name);
        }
    }
    for (const Text& sub : subfolders)
        NoteLinksUnder(TextJoin({folder, sub, kPathSeparator}), walk);
}

// The walk of a tree from its start folder (ending in a separator), the run's input file
// and the undo record set up first.
bool WalkTree(const Text& folder, const Text& pattern, bool recurse, Walk& walk) {
    const RunOptions& options = walk.options();
    if (!options.switches.runInputFile.empty()) walk.NoteRunInput(options.switches.runInputFile);
    if (options.switches.keepBackups && !options.switches.dryRun) walk.KeepBackupsIn(folder);
    std::unique_ptr<IgnoreFiles> ignore;
    if (options.gitIgnore) ignore = std::make_unique<IgnoreFiles>(folder);
    const bool entered = WalkFolder(folder, pattern, recurse, walk, ignore.get());
    walk.Finish();
    walk.FollowLinks(folder);
    walk.state().undoRecordBegun = walk.BeganUndoRecord();
    walk.state().historyNumber = walk.HistoryNumber();
    return entered;
}

}  // namespace

bool ReplaceInChosenFiles(const RunOptions& options, const std::vector<ChosenFile>& files,
                          RunState& state, RunObserver* observer,
                          const std::vector<NameChange>& names) {
    const ThreadStopScope stop(&state);  // a held file's wait sees this run's stop
    Walk walk(options, state, observer);
    if (options.switches.keepBackups && !options.switches.dryRun)
        walk.KeepBackupsIn(options.startFolder);
    PumpEvents();
    if (state.StopRequested()) return false;
    for (const ChosenFile& file : files) {
        walk.HandFile(file.path, Text(), nullptr, &file);
        PumpEvents();
        if (state.StopRequested()) break;
    }
    walk.Finish();
    if (!state.StopRequested()) {
        if (!names.empty()) NoteLinksUnder(options.startFolder, walk);
        walk.GiveChosenNames(names);
        walk.FollowLinks(options.startFolder);
    }
    state.undoRecordBegun = walk.BeganUndoRecord();
    state.historyNumber = walk.HistoryNumber();
    return true;
}

bool ReplaceInFolder(const RunOptions& options, RunState& state, RunObserver* observer) {
    const ThreadStopScope stop(&state);
    Walk walk(options, state, observer);
    return WalkTree(options.startFolder, options.filePattern, options.recurse, walk);
}
