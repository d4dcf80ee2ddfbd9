// What a front end asks of a run (RunInputs), made once into what the run does (RunOptions)
// before the walk: where it starts, which files it treats, what it replaces and how, with the
// pattern compiled. The walk and every file it treats work from the options; nothing of the
// inputs is read, split or compiled again on the way.
#pragma once

#include <memory>
#include <vector>

#include "file_limits.h"
#include "file_rewrite.h"
#include "file_rules.h"
#include "pattern.h"
#include "pattern_rule.h"
#include "text.h"
#include "transcoder.h"

// How a run treats what it finds, beside what it replaces: what a front end asks of it.
struct RunSwitches {
    // A dry run reads and counts as a real run does but writes nothing: no temporary file, no
    // time stamp touched. A file counts as replaced when it holds the text and may be rewritten.
    bool dryRun = false;
    // Files without a match are not written back, so their time stamps stay. Off by default:
    // every treated file is written back, as the window's runs always did.
    bool onlyChanged = false;
    // A rewritten file keeps its last-write time, and a file without a match is not written
    // back at all (onlyChanged).
    bool keepTime = false;
    // Keeps the old content of every rewritten file for undo (undo_record.h), in the start
    // folder's undo folder; the record of the run before is dropped at this run's first change.
    // A dry run keeps nothing.
    bool keepBackups = false;
    // A stop is also seen between two files of a folder, not only at a folder's entry, and no
    // further folder is entered once it is: for a preview, or questions, which must end at once.
    bool stopBetweenFiles = false;
    // A file the run leaves as it is, whatever it finds in it (the pairs file a run was given,
    // which may lie in the tree it walks), reported as FileProblem::RunInput when met.
    Text runInputFile = {};
};

// The user's word on how files are read: a file whose name matches pattern (wildcards, as the
// file rules), or whose path is pattern, and that has no BOM and is no UTF-8 is read as encoding
// (Ansi or Gb18030: GBK; Big5; Utf8), whatever its text would suggest (chinese_evidence.h). The
// last rule that matches holds.
struct EncodingRule {
    Text pattern;
    Encoding encoding = Encoding::Ansi;
};

struct RunInputs {
    Text folder;
    Text pattern;
    // The ANSI bytes to match raw, or, in text mode, Unicode (UTF-8) texts written the way
    // each file writes text.
    Text find;
    Text replacement;
    bool includeSubfolders = true;
    MatchMode matchMode = MatchMode::AnsiBytes;
    // Regular expression, ignore case, whole words: any of them matches find (Unicode, as in
    // text mode) as a pattern on each file's characters.
    PatternOptions options = {};
    // Several pairs replaced in one pass, taken the same way; when empty, find and replacement
    // are the run's one pair.
    std::vector<TextPair> pairs = {};
    // Folders of version control (file_rules.h) are walked too: only when a script asks.
    bool includeVersionControl = false;
    // Files chosen by their last-write time and size too, after the name rules.
    FileLimits limits = {};
    // What the tree's ignore files say is left (ignore_files.h).
    bool gitIgnore = false;
    // The find texts are replaced in the names of the files and folders too (walker.h).
    bool replaceNames = false;
    // Every text file not in toEncoding yet is written in it (walker.h); the texts, when
    // given, are then matched as text, as text mode does.
    bool convert = false;
    Encoding toEncoding = Encoding::Utf8;
    // Files treated at once (walker.h); 0: as many as the machine has logical processors.
    std::size_t jobs = 0;
    std::vector<EncodingRule> encodingOf = {};
    RunSwitches switches = {};
};

struct RunOptions {
    // The folder the walk starts in, with separators of the platform and one at its end; the
    // undo folder goes here.
    Text startFolder;
    // What the folder search of each folder asks for; empty when the rules are a list, which
    // is matched on every name.
    Text filePattern;
    Text patternAsGiven;  // the run's pattern as the user gave it (the history tells it)
    FileRules rules;
    FileLimits limits;
    bool gitIgnore = false;
    std::vector<TextPair> pairs;  // never empty: find and replacement when no pairs were given
    MatchMode mode = MatchMode::AnsiBytes;
    PatternOptions options;
    // With a pattern option: the pairs compiled, shared by every worker's rewriter.
    std::shared_ptr<const PatternRule> rule;
    bool recurse = true;
    bool replaceNames = false;
    bool convert = false;
    Encoding toEncoding = Encoding::Utf8;
    // Files treated at once; 0: as many as the machine has logical processors.
    std::size_t jobs = 0;
    std::vector<EncodingRule> encodingOf;
    RunSwitches switches;
};

enum class PlanProblem { None, InvalidPattern, InvalidFileList };

// The options of inputs. A conversion matches its texts as text, and one without any find text
// only converts (no pattern option is left to apply). InvalidPattern fills patternError;
// InvalidFileList fills listProblem with the item refused.
PlanProblem MakeRunOptions(const RunInputs& inputs, RunOptions& options, PatternError& patternError,
                           Text& listProblem);

// With a pattern option: false, with what is wrong and where, when find is no valid pattern
// or the replacement names a group the pattern lacks. Front ends ask before a run starts.
bool CheckPattern(const RunInputs& inputs, PatternError& error);
// The pattern as a run reads it: false, with the refused item, for a list that names nothing
// to leave ("!") or names a folder to treat. Front ends ask before a run starts.
bool CheckFileRules(const RunInputs& inputs, Text& problem);
// The folder a run starts in (where its undo folder goes).
Text RunStartFolder(const RunInputs& inputs);
// The pairs of a run: inputs.pairs, or find and replacement.
std::vector<TextPair> RunPairs(const RunInputs& inputs);
// The folder text joined with the pattern, with one separator between them.
Text BuildStartPath(const Text& folder, const Text& pattern);
// The folder part of a path pattern (where a walk of it starts).
Text StartFolderOf(const Text& pathPattern);
