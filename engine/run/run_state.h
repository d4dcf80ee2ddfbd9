// The run layer, top of the engine: the process-wide run state and the replacement run that
// the front ends start (the walk is in walker.h).
//
// Everything here runs on one thread: the window's GUI thread, or the command line's main
// thread. The walk's workers never touch it (what they find is counted on the walk's thread);
// other handlers only run inside PumpEvents, so no field but the two below needs atomic access.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "file_rewrite.h"
#include "file_rules.h"
#include "text.h"

// The value of stopFlag that means "stop requested"; nothing else counts as a stop.
constexpr std::int32_t kStopRequested = 3;

struct RunState {
    // Atomic: a preview walks on a thread of its own, and the window stops it from its own.
    std::atomic<std::int32_t> stopFlag{0};
    // 64-bit so that no count ever wraps into a negative number.
    std::int64_t filesMatched = 0;
    std::int64_t placesReplaced = 0;
    std::int64_t filesReplaced = 0;
    // Files and folders given a new name (or, in a dry run, that would be).
    std::int64_t filesRenamed = 0;
    std::int64_t foldersRenamed = 0;
    // Files written in the run's new encoding (or, in a dry run, that would be).
    std::int64_t filesConverted = 0;
    Text currentFile;  // last file taken up by the walker, across runs; empty until then
    std::vector<std::int64_t> pairPlaces;  // places of each pair of the run (cleared by the reset)
    RulesLeft rulesLeft;  // folders and files the run's rules left out (cleared by the reset)
    // The run began an undo record of its own in its start folder (cleared by the reset): the
    // record of the run before it there is gone. A run that changed nothing begins none.
    bool undoRecordBegun = false;
    // Files the walk took up, treated or not (cleared by the reset); read by a preview's window.
    std::atomic<std::int64_t> filesSeen{0};
};

extern RunState runState;

// What a run needs of its front end.
struct RunDisplay {
    // > 0 starts periodic ProgressTick calls at that period, 0 stops them.
    std::function<void(int milliseconds)> SetTickerPeriod;
    std::function<void(const Text& text)> SetStatusText;
    std::function<void(const Text& text, const Text& title)> ShowSummary;
};

enum class RunOutcome {
    Finished,         // the walk ran to its end (also after a stop noticed in a subfolder)
    StoppedAtStart,   // a stop was pending at the start folder's entry: nothing was done
    AlreadyRunning,   // a run was under way; this start was ignored
    InvalidPattern,   // the find text or the replacement was refused: nothing was done
    InvalidFileList,  // the pattern list was refused (file_rules.h): nothing was done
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
    // The find texts are replaced in the names of the files and folders too (walker.h).
    bool replaceNames = false;
    // Every text file not in toEncoding yet is written in it (walker.h); the texts, when
    // given, are then matched as text, as text mode does.
    bool convert = false;
    Encoding toEncoding = Encoding::Utf8;
    // Files treated at once (walker.h); 0: as many as the machine has logical processors.
    std::size_t jobs = 0;
};

// Builds the start path, resets the state, walks, and reports through the display. A start
// while a run is under way (a click dispatched by a pump inside the run) is ignored.
RunOutcome StartReplacement(const RunInputs& inputs, const RunDisplay& display);
// The same run over exactly the files a preview found and the user chose (walker.h): each is
// rewritten only when it is still as the preview saw it.
struct ChosenFile;
struct NameChange;
RunOutcome ReplaceChosenFiles(const RunInputs& inputs, const std::vector<ChosenFile>& files,
                              const RunDisplay& display, const std::vector<NameChange>& names = {});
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
bool IsRunUnderway();

// The folder text joined with the pattern, with one separator between them.
Text BuildStartPath(const Text& folder, const Text& pattern);
// "替换完毕! 共搜索到文件 3 个; 替换成功 2 个文件;替换的地方达 7 个!". Texts for the user are
// UTF-8; a front end that prints to an ANSI console converts them (NarrowFromUtf8).
Text BuildSummaryText(std::int64_t filesMatched, std::int64_t filesReplaced,
                      std::int64_t placesReplaced);
// "已改名：文件 3 个，文件夹 1 个": the line above the summary of a run that renames.
Text BuildRenamedText(std::int64_t filesRenamed, std::int64_t foldersRenamed);
// "已转换编码：文件 12 个（UTF-8）": the line above the summary of a run that converts.
Text BuildConvertedText(std::int64_t filesConverted, Encoding to);
Text FinishedStatusText();  // "替换完毕"
Text SummaryTitle();        // "替换完毕!"

void RequestStop();
void ResetRunState();
std::int64_t FilesMatched();
std::int64_t PlacesReplaced();
std::int64_t FilesReplaced();
// The places of one pair of the last run (or the run under way), 0 for a pair it did not have.
std::int64_t PlacesOfPair(std::size_t pair);
bool IsStopRequested();
void ProgressTick(const RunDisplay& display);
void ReleaseRunState();

// Replaces every occurrence of find by replacement, left to right, never searching inside an
// inserted replacement. Adds 1 to runState.filesMatched when find occurs at all and 1 to
// runState.placesReplaced per replacement. Linear in the size of content and result.
Bytes ReplaceAllBytes(std::string_view content, std::string_view find,
                      std::string_view replacement);
// The same, taking the content by value: when nothing is found the content itself comes back,
// so a file without a match is never copied.
Bytes ReplaceAllBytes(Bytes&& content, std::string_view find, std::string_view replacement);
