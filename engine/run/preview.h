// A preview: what a run would do, file by file and line by line, found by the run's own code
// as a dry run (the same walk, matcher and decoder), so that it is what "开始替换" would write.
// Memory stays bounded whatever the tree: the counts are exact, but only so many changed
// lines are kept, each cut to a stretch around its change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "file_diff.h"
#include "replacement_run.h"
#include "run_observer.h"

// A stretch [begin, end) of a line's text, in bytes of its UTF-8.
struct TextMark {
    std::size_t begin = 0, end = 0;
    bool operator==(const TextMark& other) const {
        return begin == other.begin && end == other.end;
    }
};

// One changed line: its number in the old file, its old and new text (UTF-8, as the diff
// shows them), and the parts of each that differ from the other (what was replaced, and
// what took its place).
struct PreviewLine {
    std::uint64_t number = 0;
    // The replacements that begin on this line (in a change over several lines: on its first
    // one), by their order in the file: what a choice of this line leaves or replaces. None
    // on a line that only shows the rest of a change.
    std::uint64_t firstPlace = 0;
    std::uint64_t places = 0;
    std::string before, after;
    // Whether the line removes a line of the file and adds one: a change that adds more lines
    // than it removes shows the rest on lines with nothing removed, and the other way round.
    bool removes = true, adds = true;
    std::vector<TextMark> beforeMarks, afterMarks;
    bool marked = false;  // the marks are found (MarkDifferences)
};

struct PreviewFile {
    FileFinding finding;  // a rename: the path is the item's old one
    // With names replaced: a rename the run would make, or one it would leave (rename.left).
    bool isRename = false;
    NameChange rename;
    std::vector<PreviewLine> lines;
    std::int64_t linesNotKept = 0;  // changed lines past the limits
};

struct PreviewLimits {
    std::size_t linesPerFile = 1000;
    std::size_t linesInAll = 200000;
    std::size_t charactersAround = 150;  // kept on each side of a line's change
};

// Builds the changed lines of one file after another from the diff of a dry run.
class ChangedLines {
  public:
    explicit ChangedLines(const PreviewLimits& limits) : limits_(limits) {}
    // Each line goes to sink as soon as it is complete, instead of being kept (no limit but
    // the length around its change).
    void SetLineSink(std::function<void(PreviewLine&& line)> sink) { sink_ = std::move(sink); }
    // A line of the diff of the file in hand.
    void Take(DiffLine kind, std::string_view text);
    // The replacements of the change whose first Removed line comes next.
    void TakePlaces(std::uint64_t first, std::uint64_t count);
    // The file in hand is done: its lines, and a fresh start for the next.
    void FinishFile(std::vector<PreviewLine>& lines, std::int64_t& notKept);

  private:
    void FlushBlock();
    // The row of the block in hand (its removed line's text, if any, and after).
    void KeepRow(std::size_t row, std::string_view after);
    // line with its texts, cut around their change.
    void Keep(PreviewLine line, std::string_view before, std::string_view after);

    const PreviewLimits limits_;
    std::function<void(PreviewLine&& line)> sink_;
    std::vector<PreviewLine> lines_;
    std::int64_t notKept_ = 0;
    std::size_t keptInAll_ = 0;
    std::uint64_t oldLine_ = 0;  // the number of the next old line
    struct Removed {
        std::string text;
        std::uint64_t firstPlace = 0, places = 0;
    };
    // The block in hand: its removed lines, the first removedUsed_ of these (their buffers are
    // kept from block to block), and how many added lines came after them.
    std::vector<Removed> removed_;
    std::size_t removedUsed_ = 0, addedUsed_ = 0;
    std::uint64_t nextFirstPlace_ = 0, nextPlaces_ = 0;
};

// Marks the characters of each text of a line that the other lacks (a longest common
// subsequence of characters; one stretch each where the texts are too long for that).
void MarkDifferences(PreviewLine& line);
// A stretch of text from `around` characters before anchor (where the line begins to differ
// from its other text) to 3 * around after it, cut at character boundaries, with "…" where it
// was cut.
std::string AroundChange(std::string_view text, std::size_t anchor, std::size_t around);

// What a preview reports as it goes; called on the preview's own thread.
struct PreviewSink {
    std::function<void(PreviewFile&& file)> OnFile;
};

// Walks as StartReplacement would with these inputs, writing nothing (a dry run, nothing kept
// for undo), and tells each file that holds a match or was left for a reason. Stops between two
// files once a stop is requested of state.
RunOutcome RunPreview(const RunInputs& inputs, RunState& state, const PreviewSink& sink,
                      const PreviewLimits& limits = {});
