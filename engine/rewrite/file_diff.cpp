// The unified diff of one file's changes, hunk by hunk.
#include "file_diff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "character_decoding.h"
#include "platform.h"
#include "text_encoding.h"

namespace {

// Unchanged lines shown before and after each change; changes up to twice this many lines apart
// share one hunk.
constexpr std::size_t kContext = 3;
// A hunk grows to about this much before it is cut (at a line): the diff of a file with
// millions of changes streams in pieces.
constexpr std::size_t kHunkBytes = 4u << 20;
// The longest line held to be shown; the diff of a file stops at a longer one.
constexpr std::size_t kLongestLine = 16u << 20;
// A buffer kept from one file's diff for the next one's, at most.
constexpr std::size_t kKeptBuffer = 1u << 20;

// "-3,4", "-3" for one line, "-2,0" for none (after line 2), as diff -u writes them.
std::string Range(std::uint64_t start, std::uint64_t count) {
    // For example, start 3 with count 4 gives "3,4", start 3 with count 1 gives "3", and start 3
    // with count 0 gives "2,0"; CloseHunk adds the sign.
    if (count == 1) return std::to_string(start);
    return std::to_string(count == 0 ? start - 1 : start) + "," + std::to_string(count);
}

}  // namespace

FileDiff::FileDiff(const DiffOutput& output, std::string name, TextUnits reading, std::size_t skip,
                   const DiffPlaces* places, const std::uint16_t* ansiTable) {
    Start(output, std::move(name), reading, skip, places, ansiTable);
}

void FileDiff::Start(const DiffOutput& output, std::string name, TextUnits reading,
                     std::size_t skip, const DiffPlaces* places, const std::uint16_t* ansiTable) {
    output_ = &output;
    placesOutput_ = places;
    name_ = std::move(name);
    reading_ = reading;
    ansiTable_ = ansiTable ? ansiTable : AnsiCodePageTable();
    matchesSeen_ = lineFirstPlace_ = linePlaces_ = 0;
    // What a file with long lines left is given back; a small file's buffers are kept.
    for (std::string* buffer : {&pending_, &lineOld_, &lineNew_}) {
        buffer->clear();
        // Swapping with an empty string gives back capacity above 1 MiB, which plain clear() would
        // keep.
        if (buffer->capacity() > kKeptBuffer) std::string().swap(*buffer);
    }
    fed_ = std::string_view();
    pendingStart_ = 0;
    // The skipped bytes, such as a BOM, count as already taken, so they never reach a line.
    taken_ = skip;
    lineChanged_ = false;
    stopped_ = false;
    blockOld_.clear();
    blockNew_.clear();
    before_.clear();
    gap_.clear();
    hunk_.clear();
    hunkBytes_ = 0;
    hunkOpen_ = false;
    hunkOldStart_ = hunkNewStart_ = hunkOld_ = hunkNew_ = 0;
    oldLines_ = newLines_ = 0;
    headerShown_ = false;
    holding_ = false;
    held_.clear();
}

void FileDiff::Release() {
    holding_ = false;
    // holding_ is cleared first, so later lines go straight out after the held ones, in order.
    for (const Shown& line : held_) Send(line);
    held_.clear();
}

void FileDiff::FeedAll(std::string_view bytes) {
    // fed_ points at the caller's bytes and pending_ stays empty, so the trimming in
    // TakeUnchangedTo never applies to them.
    if (!stopped_) fed_ = bytes;
}

void FileDiff::Feed(std::string_view chunk) {
    if (stopped_) return;
    pending_.append(chunk.data(), chunk.size());
    // fed_ is pointed at pending_ again after each append because the append may move its storage.
    fed_ = pending_;
}

void FileDiff::OnMatch(std::uint64_t offset, std::uint64_t length, std::string_view replacement) {
    // The ordinal is counted even after the diff stops, so it always equals the match's order in
    // the file.
    const std::uint64_t ordinal = matchesSeen_++;
    if (stopped_) return;
    TakeUnchangedTo(offset);
    if (stopped_) return;  // the line before the match was too long: its text is gone
    if (linePlaces_++ == 0) lineFirstPlace_ = ordinal;
    if (!lineChanged_) {
        // When the first match touches the line, its new copy starts as the unchanged old bytes
        // read so far.
        lineNew_ = lineOld_;
        lineChanged_ = true;
    }
    // The matched old bytes must still be at hand in fed_; their index is the stream offset minus
    // pendingStart_.
    lineOld_.append(fed_.data() + static_cast<std::size_t>(offset - pendingStart_),
                    static_cast<std::size_t>(length));
    lineNew_.append(replacement.data(), replacement.size());
    // A match that spans line ends stays in the line in hand; EndLine later splits it into
    // separate lines with ForEachLine.
    taken_ = offset + length;
    CheckLineLength();
}

void FileDiff::SettleTo(std::uint64_t offset) {
    if (stopped_) return;
    // UTF-16: a unit is never split between two takes.
    if (reading_ == TextUnits::Utf16Le || reading_ == TextUnits::Utf16Be) offset &= ~1ull;
    if (offset > taken_) TakeUnchangedTo(offset);
}

void FileDiff::Finish() {
    if (stopped_) return;
    TakeUnchangedTo(pendingStart_ + fed_.size());
    if (stopped_) return;
    // This ends a last line that has no line end, or a changed line that is still empty.
    if (!lineOld_.empty() || lineChanged_) EndLine();
    FlushBlock();
    // Up to three unchanged lines from the gap follow the last change as trailing context.
    if (hunkOpen_) CloseHunk(kContext);
}

void FileDiff::TakeUnchangedTo(std::uint64_t offset) {
    while (taken_ < offset && !stopped_) {
        const auto from = static_cast<std::size_t>(taken_ - pendingStart_);
        const auto limit = static_cast<std::size_t>(offset - pendingStart_);
        // The search stops at limit, so a line end past offset is left for a later take.
        const std::size_t end = LineEndIn(fed_.substr(0, limit), from);
        const std::size_t stop = end == std::string::npos ? limit : end;
        lineOld_.append(fed_.data() + from, stop - from);
        if (lineChanged_) lineNew_.append(fed_.data() + from, stop - from);
        taken_ = pendingStart_ + stop;
        if (end != std::string::npos) {
            EndLine();
        } else {
            CheckLineLength();
        }
    }
    // What is taken is copied into the line in hand: the fed bytes before it can go.
    const auto done = static_cast<std::size_t>(taken_ - pendingStart_);
    // Trimming happens only when fed_ is pending_, more than 1 MiB is done and that is over half
    // of it; for example, with 3 MiB pending and 2 MiB done, 2 MiB are erased and pendingStart_
    // moves to taken_.
    if (done > (1u << 20) && done > fed_.size() / 2 && fed_.data() == pending_.data()) {
        pending_.erase(0, done);
        fed_ = pending_;
        pendingStart_ = taken_;
    }
}

void FileDiff::CheckLineLength() {
    if (lineOld_.size() + lineNew_.size() <= kLongestLine) return;
    FlushBlock();
    // The hunk closes with no trailing context, and the note follows it.
    if (hunkOpen_) CloseHunk(0);
    Emit({DiffLine::Note, "a line longer than 16 MiB: the diff of " + name_ + " stops there",
          false});
    stopped_ = true;
    // The buffers are emptied and their memory given back, because nothing more is taken for this
    // file.
    pending_.clear();
    pending_.shrink_to_fit();
    fed_ = std::string_view();
    lineOld_.clear();
    lineNew_.clear();
}

std::size_t FileDiff::LineEndIn(std::string_view bytes, std::size_t from) const {
    if (reading_ == TextUnits::Utf8 || reading_ == TextUnits::Ansi) {
        // A line feed is never part of a multibyte character in UTF-8 or GBK.
        const void* found = from < bytes.size()
                                ? std::memchr(bytes.data() + from, '\n', bytes.size() - from)
                                : nullptr;
        // The index returned is one past the '\n'.
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) + 1
                     : std::string::npos;
    }
    // UTF-16 units from an even offset of the stream (every take starts at one).
    const char high = reading_ == TextUnits::Utf16Le ? 1 : 0;
    // A lone last byte cannot form a unit and is never checked.
    for (std::size_t at = from; at + 1 < bytes.size(); at += 2) {
        if (bytes[at + static_cast<std::size_t>(1 - high)] == '\n' &&
            bytes[at + static_cast<std::size_t>(high)] == 0) {
            return at + 2;
        }
    }
    return std::string::npos;
}

template <typename EachLine>
void FileDiff::ForEachLine(std::string_view bytes, EachLine eachLine) const {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = LineEndIn(bytes, at);
        const std::size_t stop = end == std::string::npos ? bytes.size() : end;
        // A last piece without a line end is passed on as a line too.
        eachLine(bytes.substr(at, stop - at));
        at = stop;
    }
}

bool FileDiff::EndsInNewline(std::string_view line) const {
    switch (reading_) {
        case TextUnits::Utf16Le:
            return line.size() >= 2 && line[line.size() - 2] == '\n' && line.back() == 0;
        case TextUnits::Utf16Be:
            return line.size() >= 2 && line[line.size() - 2] == 0 && line.back() == '\n';
        case TextUnits::Utf8:
        case TextUnits::Ansi:
            break;
    }
    return !line.empty() && line.back() == '\n';
}

std::string FileDiff::Render(std::string_view line) const {
    if (EndsInNewline(line))
        line.remove_suffix(reading_ == TextUnits::Utf8 || reading_ == TextUnits::Ansi ? 1 : 2);
    // The diff reads a Big5 file through its table as ANSI text: the same shapes.
    Encoding from = Encoding::Utf16Be;
    switch (reading_) {
        case TextUnits::Utf8:
            from = Encoding::Utf8;
            break;
        case TextUnits::Ansi:
            from = Encoding::Ansi;
            break;
        case TextUnits::Utf16Le:
            from = Encoding::Utf16Le;
            break;
        case TextUnits::Utf16Be:
            break;
    }
    std::string shown;
    AppendShownAsUtf8(from, ansiTable_, line, shown);
    return shown;
}

void FileDiff::EndLine() {
    if (!lineChanged_) {
        // The flag is set only for the file's last line when it has no line end.
        UnchangedLine({DiffLine::Context, Render(lineOld_), !EndsInNewline(lineOld_)});
    } else {
        bool first = true;
        ForEachLine(lineOld_, [&](std::string_view line) {
            blockOld_.push_back({DiffLine::Removed, Render(line), !EndsInNewline(line),
                                 first ? lineFirstPlace_ : 0, first ? linePlaces_ : 0});
            first = false;
        });
        // A change may have a different number of new lines than old ones.
        ForEachLine(lineNew_, [&](std::string_view line) {
            blockNew_.push_back({DiffLine::Added, Render(line), !EndsInNewline(line)});
        });
    }
    lineOld_.clear();
    lineNew_.clear();
    lineChanged_ = false;
    linePlaces_ = 0;
}

void FileDiff::UnchangedLine(Shown line) {
    // An unchanged line ends the block of changes before it, so the block goes into the hunk
    // first.
    FlushBlock();
    oldLines_ += 1;
    newLines_ += 1;
    if (!hunkOpen_) {
        before_.push_back(std::move(line));
        // Before any hunk, only the last three unchanged lines are kept as leading context.
        if (before_.size() > kContext) before_.pop_front();
        return;
    }
    gap_.push_back(std::move(line));
    // Changes more than twice the context apart go into hunks of their own.
    if (gap_.size() > 2 * kContext) {
        // For example, with seven gap lines the first three trail the hunk, the last three lead
        // the next one, and the middle line is shown in neither.
        CloseHunk(kContext);
        before_.assign(gap_.end() - kContext, gap_.end());
        gap_.clear();
    }
}

void FileDiff::FlushBlock() {
    if (blockOld_.empty() && blockNew_.empty()) return;
    if (!hunkOpen_) {
        hunkOpen_ = true;
        // The start counts back over the leading context; for example, 10 old lines done with 3
        // held gives a start of 8.
        hunkOldStart_ = oldLines_ - before_.size() + 1;
        hunkNewStart_ = newLines_ - before_.size() + 1;
        hunkOld_ = hunkNew_ = 0;
        for (Shown& line : before_) Add(std::move(line));
        before_.clear();
    } else {
        // A gap of six lines or fewer is shown whole between two changes of one hunk.
        for (Shown& line : gap_) Add(std::move(line));
        gap_.clear();
    }
    for (Shown& line : blockOld_) Add(std::move(line));
    for (Shown& line : blockNew_) Add(std::move(line));
    // The line counts are raised only after the block is added, so a hunk's start never counts its
    // own changed lines.
    oldLines_ += blockOld_.size();
    newLines_ += blockNew_.size();
    blockOld_.clear();
    blockNew_.clear();
    // A hunk past 4 MiB is cut at once with no trailing context, and the next change opens a new
    // hunk.
    if (hunkBytes_ > kHunkBytes) CloseHunk(0);
}

void FileDiff::Add(Shown line) {
    // A Context line counts on both sides, a Removed line only on the old side, and an Added line
    // only on the new side.
    if (line.kind != DiffLine::Added) hunkOld_ += 1;
    if (line.kind != DiffLine::Removed) hunkNew_ += 1;
    // The extra 1 counts the line end that the output adds.
    hunkBytes_ += line.text.size() + 1;
    hunk_.push_back(std::move(line));
}

void FileDiff::CloseHunk(std::size_t trailing) {
    // The gap is read here but not cleared; the callers clear it or end the file.
    for (std::size_t i = 0; i < trailing && i < gap_.size(); ++i) Add(gap_[i]);
    // The file header appears once, right before the first hunk, so a file with no change gets
    // none.
    if (!headerShown_) {
        Emit({DiffLine::FileHeader, "--- " + name_, false});
        Emit({DiffLine::FileHeader, "+++ " + name_, false});
        headerShown_ = true;
    }
    Emit({DiffLine::HunkHeader,
          "@@ -" + Range(hunkOldStart_, hunkOld_) + " +" + Range(hunkNewStart_, hunkNew_) + " @@",
          false});
    for (Shown& line : hunk_) Emit(std::move(line));
    hunk_.clear();
    hunkBytes_ = 0;
    hunkOpen_ = false;
}

void FileDiff::Emit(Shown line) {
    if (holding_) {
        // Held lines wait for Release, or the next Start drops them.
        held_.push_back(std::move(line));
        return;
    }
    Send(line);
}

void FileDiff::Send(const Shown& line) const {
    // The places go out before the Removed line they belong to.
    if (line.places > 0 && placesOutput_) (*placesOutput_)(line.firstPlace, line.places);
    (*output_)(line.kind, line.text);
    // The marker follows the line that has no line end, as diff -u writes it.
    if (line.noNewline) (*output_)(DiffLine::NoNewline, "\\ No newline at end of file");
}
