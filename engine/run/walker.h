// The recursive walk of a replacement run.
#pragma once

#include <functional>
#include <vector>

#include "file_rewrite.h"
#include "file_rules.h"
#include "name_change.h"
#include "platform.h"
#include "run_plan.h"
#include "text.h"

// Treats every file of pathPattern's folder whose name matches its last component, then, with
// recurse, every subfolder with the same pattern, depth-first. Pumps events at each folder
// entry and answers false only when a stop was already requested at this first entry.
//
// Rules of the walk:
// - The folder listing is taken whole before the first file of a folder is rewritten, so a
//   temporary file or a file renamed into place is never handed to the walk.
// - Links to folders (symbolic links, junctions) are not entered, and no folder is entered
//   twice (compared by file identity), so no link or mount can make the walk loop.
// - A file reached twice (a link to a file already treated) is not treated again.
// - A file that cannot be read is never written and counts nowhere.
// - A folder named ".brennic-undo" (old versions kept for undo) is never entered, and neither
//   is a folder of version control (.git, .svn, ...; file_rules.h) unless the rules ask for
//   them; a file of such a name is never treated. The start folder itself is always walked.
// - Every path is the listed folder's own text joined with the entry name: the walk never
//   re-splits a path it built.
// mode says how find and replacement are taken (file_rewrite.h); with any pattern option they
// are Unicode texts matched as a pattern on each file's characters, whatever mode says.
bool ReplaceInFolder(const Text& pathPattern, const Text& find, const Text& replacement,
                     bool recurse, MatchMode mode = MatchMode::AnsiBytes,
                     const PatternOptions& options = {});
// Several pairs in one pass (file_rewrite.h); runState.pairPlaces, when it has a place for
// each pair, counts the places of each. With rules that are a list (file_rules.h), pathPattern
// is the start folder alone (ending in a separator) and the list chooses the files; what the
// rules leave is counted in runState.rulesLeft.
bool ReplaceInFolder(const Text& pathPattern, const std::vector<TextPair>& pairs, bool recurse,
                     MatchMode mode = MatchMode::AnsiBytes, const PatternOptions& options = {},
                     const FileRules& rules = {});

// The walk of a run's plan (run_plan.h), as the path pattern's walk above, and:
// - with plan.replaceNames the find texts are replaced in names too (name_change.h): of the
//   files the walk treats and of the folders it enters (never the start folder), each
//   folder's items once everything in the folder is done, so every path stays valid while
//   it is used; counted in runState.filesRenamed and foldersRenamed;
// - with plan.convert every text file not in plan.toEncoding yet is written in it
//   (file_rewrite.h), counted in runState.filesConverted.
bool ReplaceInFolder(const RunPlan& plan);

// Process-wide settings of the walks that follow, for the command line.// Told of every rename
// made, that a dry run would make, or left (with its reason).
void SetNameObserver(std::function<void(const NameChange& change)> observer);
// A dry run reads and counts as a real run does but writes nothing: no temporary file, no time
// stamp touched. A file counts as replaced when it holds the text and may be rewritten.
void SetDryRun(bool dryRun);
// Files without a match are not written back, so their time stamps stay. Off by default: every
// treated file is written back, as the window's runs always did.
void SetOnlyChanged(bool onlyChanged);
// A stop is also seen between two files of a folder, not only at a folder's entry, and no
// further folder is entered once it is: for a preview, which must end at once.
void SetStopBetweenFiles(bool stop);
// Keeps the old content of every rewritten file for undo (undo_record.h), in the start
// folder's undo folder; the backups of the run before are dropped as a run starts. Off by
// default; a dry run keeps nothing.
void SetKeepBackups(bool keep);
// Shows the changes of every file a run rewrites (or a dry run would) as a unified diff, the
// file named by its path; an empty function turns it off.
void SetDiffOutput(DiffOutput output);
// With a diff: told of the replacements of each change (file_diff.h); empty turns it off.
void SetDiffPlaces(DiffPlaces places);
// A file the walks that follow leave as it is, whatever they find in it (the pairs file a
// run was given, which may lie in the tree it walks), reported as FileProblem::RunInput when
// met; an empty path turns it off.
void SetRunInputFile(const Text& path);
// The folder a path pattern's walk starts in (where its undo folder goes).
Text StartFolderOf(const Text& pathPattern);
// Called for every matching file that is left as it was although it should not be: one that
// could not be opened or read, and one holding the text that could not be rewritten (or, in a
// dry run, would not be allowed to be). failure says what the system answered, where a system
// call failed. Pass nullptr to remove it.
void SetFileReport(
    std::function<void(const Text& path, FileProblem problem, const FileFailure& failure)> report);
// What the walk found in one file: one that holds a match (rewritten or not), or one that
// was left for a reason.
struct FileFinding {
    Text path;
    std::int64_t places = 0;
    FileProblem problem = FileProblem::None;
    FileFailure failure;     // what the system answered, where a system call failed
    bool replaced = false;   // rewritten, or in a dry run allowed to be
    bool converted = false;  // written in the run's new encoding (or would be)
    Encoding convertedFrom = Encoding::Utf8;
    Text declares;  // converted, but its text declares another encoding: this one
    TextKind kind = TextKind::Unknown;
    // As the file was when it was opened (not known for one that could not be opened).
    std::uint64_t size = 0;
    FileIdentity identity;
    std::int64_t modified = 0;
};
// A file chosen from a preview, as the preview saw it.
struct ChosenFile {
    Text path;
    std::uint64_t size = 0;
    FileIdentity identity;
    std::int64_t modified = 0;
    // Matches the user chose to leave, by their order in the file as the preview found them
    // (PreviewLine::firstPlace), ascending; every other match is replaced.
    std::vector<PlaceRange> placesToLeave = {};
};
// Treats exactly these files as a walk would (the same safe rewrite, counts and undo, the undo
// folder in the plan's start folder). A file whose identity, size or modification time is not what
// the preview saw is left as it is (FileProblem::ChangedSincePreview). Pumps events after each file
// and stops there when asked; false when a stop was pending at the start. names: renames chosen
// from the preview, in its order; each is checked again and given only where the item is still
// there under its old name.
bool ReplaceInChosenFiles(const RunPlan& plan, const std::vector<ChosenFile>& files,
                          const std::vector<NameChange>& names = {});
// Called for every file that holds a match and every file left for a reason. Pass nullptr
// to remove it.
void SetFileObserver(std::function<void(const FileFinding& finding)> observer);

// What a chooser of places made of one file (line_choice.h): its dry pass, the places to
// leave, how many it accepted, and whether the walk stops after this file.
struct PlaceChoice {
    RewriteResult dry;
    std::vector<PlaceRange> leave;
    std::uint64_t accepted = 0;
    bool stop = false;
};
// Chooses, before each file of a walk is rewritten, which of its places to leave, running a
// dry pass through the walk's rewriter (whose dry run and diff the walk sets back after).
using PlaceChooser =
    std::function<PlaceChoice(const Text& path, FileRewriter& rewriter, SourceFile& source)>;
void SetPlaceChooser(PlaceChooser chooser);
