// The recursive walk of a replacement run.
#include "walker.h"

#include <memory>
#include <set>
#include <vector>

#include "file_rewrite.h"
#include "name_change.h"
#include "platform.h"
#include "run_state.h"

namespace {

bool dryRunSetting = false;
bool onlyChangedSetting = false;
bool stopBetweenFilesSetting = false;
bool keepBackupsSetting = false;
DiffOutput diffSetting;
DiffPlaces diffPlacesSetting;
Text runInputSetting;
std::function<void(const Text&, FileProblem, const FileFailure&)> fileReport;
std::function<void(const FileFinding&)> fileObserver;
PlaceChooser placeChooser;
std::function<void(const NameChange&)> nameObserver;

void Report(const Text& path, FileProblem problem, const FileFailure& failure = FileFailure()) {
    if (fileReport && problem != FileProblem::None) fileReport(path, problem, failure);
}

// What a walk treats files with, made from the plan (or a path pattern's run) once.
struct Walk {
    Walk(const std::vector<TextPair>& pairs, MatchMode mode, const PatternOptions& options,
         bool replaceNames = false, bool convert = false, Encoding target = Encoding::Utf8) {
        if (options.Any()) {
            // The run has checked the texts. Should they still be refused here, the rule
            // matches nothing: a pattern never falls back to a literal text.
            PatternError error;
            if (!PatternRule::Prepare(pairs, options, rule, error)) rule.pattern.reset();
            rewriter = std::make_unique<FileRewriter>(rule);
        } else {
            rewriter = std::make_unique<FileRewriter>(pairs, mode);
        }
        rewriter->SetDryRun(dryRunSetting);
        rewriter->SetWriteUnchanged(!onlyChangedSetting);
        rewriter->SetTellKind(static_cast<bool>(fileObserver));
        rewriter->SetConvertTo(convert, target);
        if (diffSetting) {
            rewriter->SetDiffOutput(&diffSetting, diffPlacesSetting ? &diffPlacesSetting : nullptr);
        }
        if (replaceNames) names = std::make_unique<NameReplacer>(pairs, mode, options);
    }
    PatternRule rule;
    std::unique_ptr<FileRewriter> rewriter;
    std::unique_ptr<UndoRecord> undo;
    std::unique_ptr<NameReplacer> names;  // with names replaced too
    std::set<FileIdentity> foldersEntered;
    std::set<FileIdentity> filesTreated;
    FileIdentity runInput;  // the run's own input file, never rewritten
    FileRules rules;
};

std::vector<FolderEntry> ListFolder(const Text& pathPattern, int filter) {
    std::vector<FolderEntry> entries;
    SearchState search;
    FolderEntry entry;
    for (bool more = FindNextEntry(pathPattern, filter, search, entry); more;
         more = FindNextEntry(Text(), filter, search, entry)) {
        entries.push_back(std::move(entry));
    }
    return entries;
}

void Tell(const Text& path, FileProblem problem, const FileFailure& failure = FileFailure()) {
    Report(path, problem, failure);
    if (fileObserver && problem != FileProblem::None) {
        FileFinding finding;
        finding.path = path;
        finding.problem = problem;
        finding.failure = failure;
        fileObserver(finding);
    }
}

// The rewrite of one file: the places chosen from a preview, or by a chooser, left.
RewriteResult Rewrite(const Text& path, Walk& walk, SourceFile& source,
                      const ChosenFile* expected) {
    FileRewriter& rewriter = *walk.rewriter;
    if (expected || !placeChooser) {
        rewriter.SetPlacesToLeave(expected ? &expected->placesToLeave : nullptr);
        RewriteResult result = rewriter.Rewrite(source);
        rewriter.SetPlacesToLeave(nullptr);
        return result;
    }
    PlaceChoice choice = placeChooser(path, rewriter, source);
    rewriter.SetDryRun(dryRunSetting);
    rewriter.SetDiffOutput(diffSetting ? &diffSetting : nullptr,
                           diffPlacesSetting ? &diffPlacesSetting : nullptr);
    if (choice.stop) RequestStop();
    RewriteResult& dry = choice.dry;
    if (!dry.read || dry.problem != FileProblem::None || dry.places == 0) return dry;
    if (choice.accepted == 0) {  // every place left: the file is not touched
        RewriteResult untouched;
        untouched.read = true;
        return untouched;
    }
    rewriter.SetPlacesToLeave(&choice.leave);
    RewriteResult result = rewriter.Rewrite(source);
    rewriter.SetPlacesToLeave(nullptr);
    return result;
}

// Counts each item renamed (or, in a dry run, that would be) and tells the observer.
void TellNameChange(const NameChange& change) {
    if (change.left == NameLeft::No) {
        if (change.isFolder) {
            runState.foldersRenamed += 1;
        } else {
            runState.filesRenamed += 1;
        }
    }
    if (nameObserver) nameObserver(change);
}

// The new names of a folder's items, after their contents and everything below them.
void RenameItems(const Text& folder, const std::vector<NameCandidate>& candidates, Walk& walk) {
    if (!walk.names || candidates.empty() || IsStopRequested()) return;
    ChangeNames(folder, NewNames(folder, candidates, *walk.names), dryRunSetting, walk.undo.get(),
                TellNameChange);
}

// expected: a file chosen from a preview, which must still be as the preview saw it. False
// for the run's own input file, which keeps its content and its name.
bool TreatFile(const Text& path, Walk& walk, const ChosenFile* expected = nullptr) {
    runState.currentFile = path;
    ++runState.filesSeen;
    FileProblem problem;
    ClearFileFailure();
    SourceHandle source = OpenSource(path, problem);
    if (source && expected &&
        (!(SourceIdentity(*source) == expected->identity) ||
         SourceSize(*source) != expected->size || SourceModified(*source) != expected->modified)) {
        Tell(path, FileProblem::ChangedSincePreview);
        return true;
    }
    if (!source) {  // never read, so never written, and counted nowhere
        Tell(path, problem, CausedBySystem(problem) ? LastFileFailure() : FileFailure());
        return true;
    }
    if (walk.runInput.valid && SourceIdentity(*source) == walk.runInput) {
        Report(path, FileProblem::RunInput);
        return false;
    }
    if (!walk.filesTreated.insert(SourceIdentity(*source)).second) return true;  // reached again

    if (diffSetting) walk.rewriter->SetDiffName(path);
    const RewriteResult result = Rewrite(path, walk, *source, expected);
    // A file to convert that was left is named like one holding a match.
    if (!result.read || result.places > 0 || result.conversionDue) {
        Report(path, result.problem, result.failure);
    }
    if (fileObserver &&
        (result.places > 0 || result.converted || result.problem != FileProblem::None)) {
        FileFinding finding;
        finding.path = path;
        finding.places = result.places;
        finding.problem = result.problem;
        finding.failure = result.failure;
        finding.replaced = result.replaced;
        finding.converted = result.converted;
        finding.convertedFrom = result.convertedFrom;
        finding.declares = result.declares;
        finding.kind = result.kind;
        finding.size = SourceSize(*source);
        finding.identity = SourceIdentity(*source);
        finding.modified = SourceModified(*source);
        fileObserver(finding);
    }
    if (!result.read) return true;
    if (result.places > 0) {
        runState.filesMatched += 1;
        runState.placesReplaced += result.places;
        std::vector<std::int64_t>& pairs = runState.pairPlaces;
        if (result.pairPlaces.empty() && !pairs.empty()) pairs[0] += result.places;
        for (std::size_t p = 0; p < result.pairPlaces.size() && p < pairs.size(); ++p) {
            pairs[p] += result.pairPlaces[p];
        }
    }
    if (result.replaced && result.places > 0) runState.filesReplaced += 1;
    if (result.converted) runState.filesConverted += 1;
    if (result.replaced && walk.undo && !result.backupKept) Report(path, FileProblem::NotBackedUp);
    // A link met later must not lead to the new file as to an untreated one.
    if (result.nowInPlace.valid) walk.filesTreated.insert(result.nowInPlace);
    return true;
}

bool WalkFolder(const Text& folder, const Text& pattern, bool recurse, Walk& walk) {
    PumpEvents();
    if (IsStopRequested()) return false;

    FileIdentity identity;
    if (FolderIdentityOf(folder, identity) && !walk.foldersEntered.insert(identity).second) {
        return true;  // reached again through another path
    }

    // Items that may get a new name once everything in this folder is done.
    std::vector<NameCandidate> candidates;
    // A list is matched here, on every name of the folder; one pattern by the folder search.
    const bool list = walk.rules.list;
    if (list || !pattern.empty()) {
        for (const FolderEntry& file : ListFolder(TextJoin({folder, list ? "*" : pattern}), 0)) {
            if (list && !walk.rules.Chooses(file.name)) continue;
            const Text exclusion = walk.rules.ExclusionOfFile(file.name);
            if (!exclusion.empty()) {
                runState.rulesLeft.AddFile(exclusion);
                continue;
            }
            if (stopBetweenFilesSetting && IsStopRequested()) return true;
            if (TreatFile(TextJoin({folder, file.name}), walk) && walk.names) {
                candidates.push_back({file.name, false});
            }
        }
    }
    if (!recurse) {
        RenameItems(folder, candidates, walk);
        return true;
    }

    for (const FolderEntry& sub : ListFolder(TextJoin({folder, "*.*"}), kFolderAttribute)) {
        if (TextCompare(TextRight(sub.name, 1), ".") == 0) continue;  // ".", ".." and "name."
        if (sub.isLink) continue;
        if (sub.name == kUndoFolderName) continue;  // old versions kept for undo: never walked
        if (stopBetweenFilesSetting && IsStopRequested()) break;  // not even a pump more
        if (!walk.rules.EntersFolder(sub.name)) {
            runState.rulesLeft.AddFolder(sub.name);
            continue;
        }
        WalkFolder(TextJoin({folder, sub.name, kPathSeparator}), pattern, true, walk);
        if (walk.names) candidates.push_back({sub.name, true});
    }
    RenameItems(folder, candidates, walk);
    return true;
}

}  // namespace

void SetDryRun(bool dryRun) {
    dryRunSetting = dryRun;
}

void SetOnlyChanged(bool onlyChanged) {
    onlyChangedSetting = onlyChanged;
}

void SetStopBetweenFiles(bool stop) {
    stopBetweenFilesSetting = stop;
}

void SetKeepBackups(bool keep) {
    keepBackupsSetting = keep;
}

void SetDiffPlaces(DiffPlaces places) {
    diffPlacesSetting = std::move(places);
}

void SetDiffOutput(DiffOutput output) {
    diffSetting = std::move(output);
}

void SetRunInputFile(const Text& path) {
    runInputSetting = path;
}

Text StartFolderOf(const Text& pathPattern) {
    const Text path = NormalizeSeparators(pathPattern);
    return path.substr(0, FolderPartLength(path));
}

void SetFileReport(
    std::function<void(const Text& path, FileProblem problem, const FileFailure& failure)> report) {
    fileReport = std::move(report);
}

void SetNameObserver(std::function<void(const NameChange& change)> observer) {
    nameObserver = std::move(observer);
}

void SetPlaceChooser(PlaceChooser chooser) {
    placeChooser = std::move(chooser);
}

void SetFileObserver(std::function<void(const FileFinding& finding)> observer) {
    fileObserver = std::move(observer);
}

bool ReplaceInFolder(const Text& pathPattern, const Text& find, const Text& replacement,
                     bool recurse, MatchMode mode, const PatternOptions& options) {
    return ReplaceInFolder(pathPattern, {TextPair{TextToBytes(find), TextToBytes(replacement)}},
                           recurse, mode, options);
}

bool ReplaceInChosenFiles(const RunPlan& plan, const std::vector<ChosenFile>& files,
                          const std::vector<NameChange>& names) {
    Walk walk(plan.pairs, plan.mode, plan.options, false, plan.convert, plan.toEncoding);
    const Text& folder = plan.startFolder;
    if (keepBackupsSetting && !dryRunSetting) {
        DiscardBackups(folder);
        walk.undo = std::make_unique<UndoRecord>(folder);
        walk.rewriter->SetUndoRecord(walk.undo.get());
    }
    PumpEvents();
    if (IsStopRequested()) return false;
    for (const ChosenFile& file : files) {
        TreatFile(file.path, walk, &file);
        PumpEvents();
        if (IsStopRequested()) return true;
    }
    // The names in the order the preview found them (a folder's items before the folder),
    // each folder's together so that they are checked against each other again.
    for (std::size_t first = 0; first < names.size();) {
        std::size_t end = first + 1;
        while (end < names.size() && names[end].folder == names[first].folder) ++end;
        std::vector<NameChange> changes(names.begin() + static_cast<std::ptrdiff_t>(first),
                                        names.begin() + static_cast<std::ptrdiff_t>(end));
        for (NameChange& change : changes) change.left = NameLeft::No;
        ChangeNames(names[first].folder, changes, dryRunSetting, walk.undo.get(), TellNameChange);
        first = end;
    }
    return true;
}

namespace {

// The walk of a tree from its start folder (ending in a separator), the run's input file
// and the undo record set up first.
bool WalkTree(const Text& folder, const Text& pattern, bool recurse, Walk& walk) {
    if (!runInputSetting.empty()) {
        FileProblem problem;
        if (SourceHandle input = OpenSource(runInputSetting, problem)) {
            walk.runInput = SourceIdentity(*input);
        }
    }
    if (keepBackupsSetting && !dryRunSetting) {
        // Only the last run is kept: the one before it is dropped as this one starts.
        DiscardBackups(folder);
        walk.undo = std::make_unique<UndoRecord>(folder);
        walk.rewriter->SetUndoRecord(walk.undo.get());
    }
    return WalkFolder(folder, pattern, recurse, walk);
}

}  // namespace

bool ReplaceInFolder(const Text& pathPattern, const std::vector<TextPair>& pairs, bool recurse,
                     MatchMode mode, const PatternOptions& options, const FileRules& rules) {
    // A list may hold separators of its own ("!backup\"): the folder is all of the path then.
    const Text path = NormalizeSeparators(pathPattern);
    const std::size_t folderLength = rules.list ? path.size() : FolderPartLength(path);
    Walk walk(pairs, mode, options);
    walk.rules = rules;
    return WalkTree(path.substr(0, folderLength), path.substr(folderLength), recurse, walk);
}

bool ReplaceInFolder(const RunPlan& plan) {
    Walk walk(plan.pairs, plan.mode, plan.options, plan.replaceNames, plan.convert,
              plan.toEncoding);
    walk.rules = plan.rules;
    return WalkTree(plan.startFolder, plan.filePattern, plan.recurse, walk);
}
