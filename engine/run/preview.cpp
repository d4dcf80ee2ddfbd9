// A preview: a dry run whose diff is turned into changed lines, file by file.
#include "preview.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Whether text[from, to) is all ASCII, eight bytes at a time.
bool AllAscii(std::string_view text, std::size_t from, std::size_t to) {
    for (; to - from >= 8; from += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + from, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; from < to; ++from) {
        if (static_cast<unsigned char>(text[from]) >= 0x80) return false;
    }
    return true;
}

// How many bytes a and b share at their start, eight at a time.
std::size_t SharedStart(std::string_view a, std::string_view b) {
    const std::size_t most = std::min(a.size(), b.size());
    std::size_t at = 0;
    for (; most - at >= 8; at += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        if (x != y) break;
    }
    while (at < most && a[at] == b[at]) ++at;
    return at;
}

// "@@ -12,3 +12,4 @@": the first old line of the hunk.
std::uint64_t OldStartOf(std::string_view header) {
    const std::size_t minus = header.find('-');
    if (minus == std::string_view::npos) return 0;
    return std::strtoull(std::string(header.substr(minus + 1)).c_str(), nullptr, 10);
}

// A diff line's text without the CR of a CR LF line end.
std::string_view WithoutCr(std::string_view text) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

// A diff line's text, without its CR, into a buffer kept from line to line (one that held a
// very long line is given back).
void AssignLineText(std::string& buffer, std::string_view text) {
    text = WithoutCr(text);
    if (buffer.capacity() > (1u << 20) && text.size() < (1u << 20)) std::string().swap(buffer);
    buffer.assign(text.data(), text.size());
}

}  // namespace

void MarkDifferences(PreviewLine& line) {
    const std::string& a = line.before;
    const std::string& b = line.after;
    line.beforeMarks.clear();
    line.afterMarks.clear();
    line.marked = true;
    // What the two share at their start and end, byte by byte, then at character starts.
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    while (prefix > 0 && ((prefix < a.size() && IsContinuation(a[prefix])) ||
                          (prefix < b.size() && IsContinuation(b[prefix])))) {
        --prefix;
    }
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
        ++suffix;
    }
    while (suffix > 0 &&
           (IsContinuation(a[a.size() - suffix]) || IsContinuation(b[b.size() - suffix]))) {
        --suffix;
    }
    // A word is marked whole or not at all (OLD_WIDGET → NEW_GADGET marks both words, not
    // "OLD_WI" and "NEW_GA"): the shared ends give back the part of a word they hold.
    const auto word = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    };
    while (prefix > 0 && word(a[prefix - 1]) &&
           ((prefix < a.size() && word(a[prefix])) || (prefix < b.size() && word(b[prefix])))) {
        --prefix;
    }
    const auto wordGoesOn = [&](const std::string& text) {
        const std::size_t at = text.size() - suffix;
        return at > prefix && word(text[at - 1]);
    };
    while (suffix > 0 && word(a[a.size() - suffix]) && (wordGoesOn(a) || wordGoesOn(b))) {
        --suffix;
    }
    // The pieces in between: each word (a run of ASCII letters, digits and "_") and each other
    // character, where it begins, and a number to compare it by (a word's hash: two words
    // that only share it are told apart below).
    struct Characters {
        std::vector<std::size_t> at;
        std::vector<std::uint64_t> code;
    };
    const auto split = [&word](const std::string& text, std::size_t from, std::size_t to) {
        Characters characters;
        for (std::size_t i = from; i < to;) {
            std::uint64_t code = static_cast<unsigned char>(text[i]);
            characters.at.push_back(i);
            if (word(text[i])) {
                code = 1469598103934665603ull;  // FNV-1a over the word
                for (; i < to && word(text[i]); ++i) {
                    code = (code ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
                }
                code |= 1ull << 63;  // never a character's number
            } else {
                for (++i; i < to && IsContinuation(text[i]); ++i) {
                    code = code << 8 | static_cast<unsigned char>(text[i]);
                }
            }
            characters.code.push_back(code);
        }
        characters.at.push_back(to);
        return characters;
    };
    const Characters ca = split(a, prefix, a.size() - suffix);
    const Characters cb = split(b, prefix, b.size() - suffix);
    const auto same = [&](std::size_t i, std::size_t j) {
        if (ca.code[i] != cb.code[j]) return false;
        const std::size_t length = ca.at[i + 1] - ca.at[i];
        return length == cb.at[j + 1] - cb.at[j] &&
               a.compare(ca.at[i], length, b, cb.at[j], length) == 0;
    };
    const std::size_t m = ca.code.size(), n = cb.code.size();
    const auto mark = [](std::vector<TextMark>& marks, std::size_t begin, std::size_t end) {
        if (begin == end) return;
        if (!marks.empty() && marks.back().end == begin) {
            marks.back().end = end;
        } else {
            marks.push_back({begin, end});
        }
    };
    constexpr std::size_t kMostCells = 1 << 20;  // a table of at most a million cells
    if (m == 0 || n == 0 || m * n > kMostCells) {
        mark(line.beforeMarks, ca.at.front(), ca.at.back());
        mark(line.afterMarks, cb.at.front(), cb.at.back());
        return;
    }
    // The longest common subsequence of the two middles, then walked from their start.
    std::vector<std::uint32_t> table((m + 1) * (n + 1), 0);
    const auto cell = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
        return table[i * (n + 1) + j];
    };
    for (std::size_t i = m; i-- > 0;) {
        for (std::size_t j = n; j-- > 0;) {
            cell(i, j) =
                same(i, j) ? cell(i + 1, j + 1) + 1 : std::max(cell(i + 1, j), cell(i, j + 1));
        }
    }
    std::size_t i = 0, j = 0;
    while (i < m || j < n) {
        if (i < m && j < n && same(i, j)) {
            ++i;
            ++j;
        } else if (j == n || (i < m && cell(i + 1, j) >= cell(i, j + 1))) {
            mark(line.beforeMarks, ca.at[i], ca.at[i + 1]);
            ++i;
        } else {
            mark(line.afterMarks, cb.at[j], cb.at[j + 1]);
            ++j;
        }
    }
}

std::string AroundChange(std::string_view text, std::size_t anchor, std::size_t around) {
    // ASCII bytes are a character each (the common case): counted at once.
    const auto whole = [&](std::size_t from, std::size_t to) { return AllAscii(text, from, to); };
    const auto back = [&](std::size_t from, std::size_t characters) {
        const std::size_t start = from - std::min(from, characters);
        if (whole(start, from)) return start;
        while (from > 0 && characters > 0) {
            --from;
            if (!IsContinuation(text[from])) --characters;
        }
        return from;
    };
    const auto forward = [&](std::size_t from, std::size_t characters) {
        const std::size_t end = std::min(text.size(), from + characters);
        if (whole(from, std::min(text.size(), end + 1))) return end;
        while (from < text.size() && characters > 0) {
            ++from;
            while (from < text.size() && IsContinuation(text[from])) ++from;
            --characters;
        }
        return from;
    };
    anchor = std::min(anchor, text.size());
    const std::size_t from = back(anchor, around);
    const std::size_t to = forward(anchor, 3 * around);
    if (from == 0 && to == text.size()) return std::string(text);
    const std::string ellipsis = u8"…";
    std::string shown = from > 0 ? ellipsis : std::string();
    shown.append(text.data() + from, to - from);
    if (to < text.size()) shown += ellipsis;
    return shown;
}

void ChangedLines::Take(DiffLine kind, std::string_view text) {
    switch (kind) {
        case DiffLine::HunkHeader:
            FlushBlock();
            oldLine_ = OldStartOf(text);
            break;
        case DiffLine::Context:
            FlushBlock();
            ++oldLine_;
            break;
        case DiffLine::Removed: {
            if (addedUsed_ > 0) FlushBlock();
            if (removedUsed_ == removed_.size()) removed_.emplace_back();
            Removed& removed = removed_[removedUsed_++];
            AssignLineText(removed.text, text);
            removed.firstPlace = nextFirstPlace_;
            removed.places = nextPlaces_;
            nextPlaces_ = 0;
            break;
        }
        case DiffLine::Added:
            // Paired with its removed line at once (all of a block's removed lines come
            // first): its text is cut without being kept.
            KeepRow(addedUsed_++, WithoutCr(text));
            break;
        default:
            break;
    }
}

void ChangedLines::TakePlaces(std::uint64_t first, std::uint64_t count) {
    nextFirstPlace_ = first;
    nextPlaces_ = count;
}

void ChangedLines::FlushBlock() {
    // The removed lines no added line took the place of, each on a line of its own.
    for (std::size_t i = addedUsed_; i < removedUsed_; ++i) KeepRow(i, std::string_view());
    oldLine_ += removedUsed_;
    removedUsed_ = 0;
    addedUsed_ = 0;
}

void ChangedLines::KeepRow(std::size_t row, std::string_view after) {
    // A block of removed lines and the added ones that took their place, line by line.
    PreviewLine line;
    line.number = oldLine_ + std::min(row, removedUsed_);
    line.removes = row < removedUsed_;
    line.adds = row < addedUsed_;
    std::string_view before;
    if (line.removes) {
        line.firstPlace = removed_[row].firstPlace;
        line.places = removed_[row].places;
        before = removed_[row].text;
    }
    Keep(std::move(line), before, after);
}

void ChangedLines::Keep(PreviewLine line, std::string_view before, std::string_view after) {
    if (!sink_ && (lines_.size() >= limits_.linesPerFile || keptInAll_ >= limits_.linesInAll)) {
        ++notKept_;
        return;
    }
    // Both are cut alike: around where they begin to differ, after the text they share. The
    // marks are found when a line is shown (MarkDifferences): a preview keeps many lines and
    // shows a few.
    std::size_t anchor = SharedStart(before, after);
    while (anchor > 0 && ((anchor < before.size() && IsContinuation(before[anchor])) ||
                          (anchor < after.size() && IsContinuation(after[anchor])))) {
        --anchor;
    }
    line.before = AroundChange(before, anchor, limits_.charactersAround);
    line.after = AroundChange(after, anchor, limits_.charactersAround);
    if (sink_) {
        sink_(std::move(line));
        return;
    }
    lines_.push_back(std::move(line));
    ++keptInAll_;
}

void ChangedLines::FinishFile(std::vector<PreviewLine>& lines, std::int64_t& notKept) {
    FlushBlock();
    lines = std::move(lines_);
    notKept = notKept_;
    lines_.clear();
    notKept_ = 0;
    oldLine_ = 0;
    nextPlaces_ = 0;
}

namespace {

// Each file's changed lines from the diff of the dry run, handed to the sink with its finding.
class PreviewObserver final : public RunObserver {
  public:
    PreviewObserver(const PreviewSink& sink, const PreviewLimits& limits)
        : sink_(sink), changed_(limits) {}

    bool WantsFindings() const override { return true; }
    void FileFound(const FileFinding& finding) override {
        PreviewFile file;
        file.finding = finding;
        changed_.FinishFile(file.lines, file.linesNotKept);
        if (sink_.OnFile) sink_.OnFile(std::move(file));
    }
    void NameChanged(const NameChange& change) override {
        PreviewFile file;
        file.isRename = true;
        file.rename = change;
        file.finding.path = change.OldPath();
        if (sink_.OnFile) sink_.OnFile(std::move(file));
    }
    bool WantsDiff() const override { return true; }
    void DiffLineOut(DiffLine kind, std::string_view text) override { changed_.Take(kind, text); }
    void DiffPlacesOut(std::uint64_t first, std::uint64_t count) override {
        changed_.TakePlaces(first, count);
    }

  private:
    const PreviewSink& sink_;
    ChangedLines changed_;
};

}  // namespace

RunOutcome RunPreview(const RunInputs& inputs, RunState& state, const PreviewSink& sink,
                      const PreviewLimits& limits) {
    RunInputs dry = inputs;
    dry.switches.dryRun = true;
    dry.switches.keepBackups = false;
    dry.switches.stopBetweenFiles = true;
    PreviewObserver observer(sink, limits);
    return StartReplacement(dry, state, RunDisplay(), &observer);
}
