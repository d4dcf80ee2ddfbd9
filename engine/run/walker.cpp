// The recursive walk of a replacement run.
#include "walker.h"

#include <vector>

#include "platform.h"
#include "run_state.h"
#include "walk.h"

namespace {

// What the Set* functions below change; each walk takes a copy as it starts.
WalkSettings settings;

// The entries of a folder that pass the filter. A folder that cannot be listed (access
// denied, or its listing broke off) is named with the system's reason, once: no folder is
// skipped in silence.
std::vector<FolderEntry> ListFolder(const Text& folder, const Text& pattern, int filter, Walk& walk,
                                    bool& named) {
    std::vector<FolderEntry> entries;
    SearchState search;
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

bool WalkFolder(const Text& folder, const Text& pattern, bool recurse, Walk& walk) {
    walk.HandleEvents();
    if (IsStopRequested()) return false;

    FileIdentity identity;
    if (FolderIdentityOf(folder, identity) && !walk.foldersEntered.insert(identity).second) {
        return true;  // reached again through another path
    }
    const bool stopBetweenFiles = walk.settings().stopBetweenFiles;

    // Items that may get a new name once everything in this folder is done.
    std::vector<NameCandidate> candidates;
    // A list is matched here, on every name of the folder; one pattern by the folder search.
    const bool list = walk.rules.list;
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
        for (const FolderEntry& file : ListFolder(folder, list ? "*" : pattern, 0, walk, named)) {
            if (list && !walk.rules.Chooses(file.name)) continue;
            const Text exclusion = walk.rules.ExclusionOfFile(file.name);
            if (!exclusion.empty()) {
                runState.rulesLeft.AddFile(exclusion);
                continue;
            }
            // No further file once a stop is seen (the walk pumps while files are in hand).
            if (IsStopRequested()) break;
            walk.HandFile(TextJoin({folder, file.name}), file.name, &candidates);
        }
    }
    if (recurse && !(stopBetweenFiles && IsStopRequested())) {
        for (const FolderEntry& sub : subfolders) {
            if (TextCompare(TextRight(sub.name, 1), ".") == 0) continue;  // ".", "..", "name."
            if (sub.isLink) continue;
            if (sub.name == kUndoFolderName) continue;         // old versions kept for undo
            if (stopBetweenFiles && IsStopRequested()) break;  // not even a pump more
            if (!walk.rules.EntersFolder(sub.name)) {
                runState.rulesLeft.AddFolder(sub.name);
                continue;
            }
            WalkFolder(TextJoin({folder, sub.name, kPathSeparator}), pattern, true, walk);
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
                   entry.name != kUndoFolderName) {
            subfolders.push_back(entry.name);
        }
    }
    for (const Text& sub : subfolders)
        NoteLinksUnder(TextJoin({folder, sub, kPathSeparator}), walk);
}

// The walk of a tree from its start folder (ending in a separator), the run's input file
// and the undo record set up first.
bool WalkTree(const Text& folder, const Text& pattern, bool recurse, Walk& walk) {
    if (!settings.runInput.empty()) walk.NoteRunInput(settings.runInput);
    if (settings.keepBackups && !settings.dryRun) walk.KeepBackupsIn(folder);
    const bool entered = WalkFolder(folder, pattern, recurse, walk);
    walk.Finish();
    walk.FollowLinks(folder);
    runState.undoRecordBegun = walk.BeganUndoRecord();
    return entered;
}

}  // namespace

void SetDryRun(bool dryRun) {
    settings.dryRun = dryRun;
}

void SetOnlyChanged(bool onlyChanged) {
    settings.onlyChanged = onlyChanged;
}

void SetStopBetweenFiles(bool stop) {
    settings.stopBetweenFiles = stop;
}

void SetKeepBackups(bool keep) {
    settings.keepBackups = keep;
}

void SetDiffPlaces(DiffPlaces places) {
    settings.diffPlaces = std::move(places);
}

void SetDiffOutput(DiffOutput output) {
    settings.diff = std::move(output);
}

void SetRunInputFile(const Text& path) {
    settings.runInput = path;
}

Text StartFolderOf(const Text& pathPattern) {
    const Text path = NormalizeSeparators(pathPattern);
    return path.substr(0, FolderPartLength(path));
}

void SetFileReport(
    std::function<void(const Text& path, FileProblem problem, const FileFailure& failure)> report) {
    settings.report = std::move(report);
}

void SetNameObserver(std::function<void(const NameChange& change)> observer) {
    settings.nameObserver = std::move(observer);
}

void SetPlaceChooser(PlaceChooser chooser) {
    settings.chooser = std::move(chooser);
}

void SetFileObserver(std::function<void(const FileFinding& finding)> observer) {
    settings.observer = std::move(observer);
}

bool ReplaceInFolder(const Text& pathPattern, const Text& find, const Text& replacement,
                     bool recurse, MatchMode mode, const PatternOptions& options) {
    return ReplaceInFolder(pathPattern, {TextPair{TextToBytes(find), TextToBytes(replacement)}},
                           recurse, mode, options);
}

bool ReplaceInChosenFiles(const RunPlan& plan, const std::vector<ChosenFile>& files,
                          const std::vector<NameChange>& names) {
    Walk walk(plan.pairs, plan.mode, plan.options, settings, plan.jobs, false, plan.convert,
              plan.toEncoding);
    if (settings.keepBackups && !settings.dryRun) walk.KeepBackupsIn(plan.startFolder);
    PumpEvents();
    if (IsStopRequested()) return false;
    for (const ChosenFile& file : files) {
        walk.HandFile(file.path, Text(), nullptr, &file);
        PumpEvents();
        if (IsStopRequested()) break;
    }
    walk.Finish();
    if (!IsStopRequested()) {
        if (!names.empty()) NoteLinksUnder(plan.startFolder, walk);
        walk.GiveChosenNames(names);
        walk.FollowLinks(plan.startFolder);
    }
    runState.undoRecordBegun = walk.BeganUndoRecord();
    return true;
}

bool ReplaceInFolder(const Text& pathPattern, const std::vector<TextPair>& pairs, bool recurse,
                     MatchMode mode, const PatternOptions& options, const FileRules& rules) {
    // A list may hold separators of its own ("!backup\"): the folder is all of the path then.
    const Text path = NormalizeSeparators(pathPattern);
    const std::size_t folderLength = rules.list ? path.size() : FolderPartLength(path);
    Walk walk(pairs, mode, options, settings, 0);
    walk.rules = rules;
    return WalkTree(path.substr(0, folderLength), path.substr(folderLength), recurse, walk);
}

bool ReplaceInFolder(const RunPlan& plan) {
    Walk walk(plan.pairs, plan.mode, plan.options, settings, plan.jobs, plan.replaceNames,
              plan.convert, plan.toEncoding);
    walk.rules = plan.rules;
    return WalkTree(plan.startFolder, plan.filePattern, plan.recurse, walk);
}
