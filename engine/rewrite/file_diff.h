// A unified diff of the changes a rewrite makes to one file (three lines of context), built
// while the file streams through its replacer (the pass that matches a small file, or one of
// its own): the old bytes are fed in, each replacement is told as it is made, and the hunks go
// out as they close (or are held, for a small file, until it is known to be rewritten). The
// text is shown in UTF-8 whatever the file's encoding; a byte that is no character shows as
// \xHH. Memory is bounded by one hunk (hunks are cut at 4 MiB), or a small file's whole diff,
// and the replacer's own window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chunk_replacer.h"
#include "text_spelling.h"

enum class DiffLine {
    FileHeader,  // "--- name" and "+++ name"
    HunkHeader,  // "@@ -1,4 +1,4 @@"
    Context,     // " text"
    Removed,     // "-text"
    Added,       // "+text"
    NoNewline,   // "\ No newline at end of file"
    Note,        // a remark for the user, not part of the diff (a line too long to show)
};
// One line of the diff, UTF-8, without its line end. A Context, Removed or Added line comes
// without its mark: DiffMark tells it (a consumer that keeps the text has no copy to strip).
using DiffOutput = std::function<void(DiffLine kind, std::string_view text)>;
// " ", "-" or "+" before the text of a Context, Removed or Added line; 0 for the others.
inline char DiffMark(DiffLine kind) {
    switch (kind) {
        case DiffLine::Context:
            return ' ';
        case DiffLine::Removed:
            return '-';
        case DiffLine::Added:
            return '+';
        default:
            return 0;
    }
}
// The replacements a change holds, told right before the first Removed line of the change:
// the order in the file of the first (0 for the file's first match) and how many. A change is
// a line with its matches, or several lines where a match spans line ends.
using DiffPlaces = std::function<void(std::uint64_t first, std::uint64_t count)>;

class FileDiff : public MatchObserver {
  public:
    // skip: bytes at the stream's start that are no text (a BOM).
    // places: told of each change's replacements (null: nobody).
    // ansiTable: how TextUnits::Ansi bytes read (null: the ANSI code page; Big5's for a Big5
    // file).
    FileDiff(const DiffOutput& output, std::string name, TextUnits reading, std::size_t skip,
             const DiffPlaces* places = nullptr, const std::uint16_t* ansiTable = nullptr);
    // The diff of another file, on the same terms as the constructor's: the buffers of the
    // last one are kept (a preview shows the diffs of thousands of small files).
    void Start(const DiffOutput& output, std::string name, TextUnits reading, std::size_t skip,
               const DiffPlaces* places = nullptr, const std::uint16_t* ansiTable = nullptr);

    // The old file's next bytes, before the replacer is given them.
    void Feed(std::string_view chunk);
    // Or the whole old file at once, read where it is: bytes stay at hand and unchanged until
    // Finish().
    void FeedAll(std::string_view bytes);
    void OnMatch(std::uint64_t offset, std::uint64_t length, std::string_view replacement) override;
    // No match begins before offset: the bytes before it are unchanged text.
    void SettleTo(std::uint64_t offset);
    // The stream has ended: the last hunk goes out.
    void Finish();
    // The diff of this file has ended early (a line too long to show): nothing more is taken.
    bool Stopped() const { return stopped_; }
    // Its lines are held, not sent, until Release(): the diff of a small file made by the pass
    // that matches it, before it is known whether the file is rewritten. A diff held and not
    // released is dropped by the next Start().
    void Hold() { holding_ = true; }
    void Release();

  private:
    struct Shown {
        DiffLine kind;
        std::string text;
        bool noNewline;
        std::uint64_t firstPlace = 0, places = 0;  // the first Removed line of a change
    };
    void TakeUnchangedTo(std::uint64_t offset);
    // A line too long to hold ends the diff of the file, with a note.
    void CheckLineLength();
    void EndLine();
    // Index just past the first line end in bytes[from, end), or npos; from is at a whole
    // character (an even offset of the stream for UTF-16).
    std::size_t LineEndIn(std::string_view bytes, std::size_t from) const;
    // Each line of bytes (which begin at a line start), with its line end, as a view into it.
    template <typename EachLine>
    void ForEachLine(std::string_view bytes, EachLine eachLine) const;
    bool EndsInNewline(std::string_view line) const;
    // A line without its line end, as UTF-8 with \xHH for each byte that is no character.
    std::string Render(std::string_view line) const;
    void UnchangedLine(Shown line);
    void FlushBlock();
    void CloseHunk(std::size_t trailing);
    void Add(Shown line);
    // A finished line to the output, or to the held ones.
    void Emit(Shown line);
    void Send(const Shown& line) const;

    const DiffOutput* output_ = nullptr;
    const DiffPlaces* placesOutput_ = nullptr;
    std::uint64_t matchesSeen_ = 0;
    std::uint64_t lineFirstPlace_ = 0, linePlaces_ = 0;  // the line in hand's replacements
    std::string name_;
    TextUnits reading_ = TextUnits::Utf8;
    const std::uint16_t* ansiTable_ = nullptr;
    std::string pending_;   // old bytes from pendingStart_ on, fed and not yet taken
    std::string_view fed_;  // what is at hand of them: pending_, or the bytes of FeedAll
    std::uint64_t pendingStart_ = 0;
    std::uint64_t taken_ = 0;  // old bytes before this are dealt with
    // The line in hand: its old bytes so far, and while a change touches it, the new ones.
    std::string lineOld_, lineNew_;
    bool lineChanged_ = false;
    bool stopped_ = false;
    // Changed lines in a row, not yet in the hunk.
    std::vector<Shown> blockOld_, blockNew_;
    // Unchanged lines: before any hunk (the last three), or since the hunk's last change.
    std::deque<Shown> before_;
    std::vector<Shown> gap_;
    std::vector<Shown> hunk_;
    std::size_t hunkBytes_ = 0;
    bool hunkOpen_ = false;
    std::uint64_t hunkOldStart_ = 0, hunkNewStart_ = 0, hunkOld_ = 0, hunkNew_ = 0;
    std::uint64_t oldLines_ = 0, newLines_ = 0;  // lines done, outside the block in hand
    bool headerShown_ = false;
    bool holding_ = false;
    std::vector<Shown> held_;
};
