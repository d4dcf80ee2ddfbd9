// A preview: a dry run whose diff is turned into changed lines, file by file.
#include "preview.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// "@@ -12,3 +12,4 @@": the first old line of the hunk.
std::uint64_t OldStartOf(std::string_view header) {
    const std::size_t minus = header.find('-');
    if (minus == std::string_view::npos) return 0;
    return std::strtoull(std::string(header.substr(minus + 1)).c_str(), nullptr, 10);
}

// A diff line's text without its mark ("-", "+") and without the CR of a CR LF line end.
std::string LineText(std::string_view text) {
    if (!text.empty()) text.remove_prefix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

void MarkDifferences(PreviewLine& line) {
    const std::string& a = line.before;
    const std::string& b = line.after;
    // The characters of each, by the offset where each begins.
    const auto starts = [](const std::string& text) {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!IsContinuation(text[i])) at.push_back(i);
        }
        at.push_back(text.size());
        return at;
    };
    const std::vector<std::size_t> sa = starts(a), sb = starts(b);
    const std::size_t na = sa.size() - 1, nb = sb.size() - 1;
    const auto same = [&](std::size_t i, std::size_t j) {
        return a.compare(sa[i], sa[i + 1] - sa[i], b, sb[j], sb[j + 1] - sb[j]) == 0;
    };
    std::size_t prefix = 0;
    while (prefix < na && prefix < nb && same(prefix, prefix)) ++prefix;
    std::size_t suffix = 0;
    while (suffix < na - prefix && suffix < nb - prefix && same(na - 1 - suffix, nb - 1 - suffix)) {
        ++suffix;
    }
    const std::size_t m = na - prefix - suffix, n = nb - prefix - suffix;
    line.beforeMarks.clear();
    line.afterMarks.clear();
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
        mark(line.beforeMarks, sa[prefix], sa[prefix + m]);
        mark(line.afterMarks, sb[prefix], sb[prefix + n]);
        return;
    }
    // Longest common subsequence of the middle parts, then walked from the start.
    std::vector<std::uint32_t> table((m + 1) * (n + 1), 0);
    const auto cell = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
        return table[i * (n + 1) + j];
    };
    for (std::size_t i = m; i-- > 0;) {
        for (std::size_t j = n; j-- > 0;) {
            cell(i, j) = same(prefix + i, prefix + j) ? cell(i + 1, j + 1) + 1
                                                      : std::max(cell(i + 1, j), cell(i, j + 1));
        }
    }
    std::size_t i = 0, j = 0;
    while (i < m || j < n) {
        if (i < m && j < n && same(prefix + i, prefix + j)) {
            ++i;
            ++j;
        } else if (j == n || (i < m && cell(i + 1, j) >= cell(i, j + 1))) {
            mark(line.beforeMarks, sa[prefix + i], sa[prefix + i + 1]);
            ++i;
        } else {
            mark(line.afterMarks, sb[prefix + j], sb[prefix + j + 1]);
            ++j;
        }
    }
}

std::string AroundChange(const std::string& text, std::vector<TextMark>& marks, std::size_t anchor,
                         std::size_t around) {
    const auto back = [&](std::size_t from, std::size_t characters) {
        while (from > 0 && characters > 0) {
            --from;
            if (!IsContinuation(text[from])) --characters;
        }
        return from;
    };
    const auto forward = [&](std::size_t from, std::size_t characters) {
        while (from < text.size() && characters > 0) {
            ++from;
            while (from < text.size() && IsContinuation(text[from])) ++from;
            --characters;
        }
        return from;
    };
    anchor = std::min(anchor, text.size());
    const std::size_t from = back(anchor, around);
    // The marks of the first 2 * around characters from the anchor, and around after them.
    const std::size_t reach = forward(anchor, 2 * around);
    std::size_t lastEnd = anchor;
    for (const TextMark& m : marks) {
        if (m.begin < reach) lastEnd = std::max(lastEnd, std::min(m.end, reach));
    }
    const std::size_t to = forward(lastEnd, around);
    const std::string ellipsis = u8"…";
    std::string shown = from > 0 ? ellipsis : std::string();
    const std::size_t shift = shown.size();
    shown.append(text, from, to - from);
    if (to < text.size()) shown += ellipsis;
    std::vector<TextMark> kept;
    for (const TextMark& m : marks) {
        if (m.begin >= to) break;
        kept.push_back({m.begin - from + shift, std::min(m.end, to) - from + shift});
    }
    marks = std::move(kept);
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
        case DiffLine::Removed:
            if (!added_.empty()) FlushBlock();
            removed_.push_back(LineText(text));
            break;
        case DiffLine::Added:
            added_.push_back(LineText(text));
            break;
        default:
            break;
    }
}

void ChangedLines::FlushBlock() {
    // A block of removed lines and the added ones that took their place: line by line, and
    // what is left over of either on a line of its own.
    const std::size_t rows = removed_.size() > added_.size() ? removed_.size() : added_.size();
    for (std::size_t i = 0; i < rows; ++i) {
        PreviewLine line;
        line.number = oldLine_ + (i < removed_.size() ? i : removed_.size());
        if (i < removed_.size()) line.before = std::move(removed_[i]);
        if (i < added_.size()) line.after = std::move(added_[i]);
        Keep(std::move(line));
    }
    oldLine_ += removed_.size();
    removed_.clear();
    added_.clear();
}

void ChangedLines::Keep(PreviewLine line) {
    if (lines_.size() >= limits_.linesPerFile || keptInAll_ >= limits_.linesInAll) {
        ++notKept_;
        return;
    }
    MarkDifferences(line);
    // Both are cut from the same place: the first change of either, after the text they
    // share.
    std::size_t anchor = line.before.size() + line.after.size();
    if (!line.beforeMarks.empty()) anchor = line.beforeMarks.front().begin;
    if (!line.afterMarks.empty()) anchor = std::min(anchor, line.afterMarks.front().begin);
    line.before = AroundChange(line.before, line.beforeMarks, anchor, limits_.charactersAround);
    line.after = AroundChange(line.after, line.afterMarks, anchor, limits_.charactersAround);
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
}

RunOutcome RunPreview(const RunInputs& inputs, const PreviewSink& sink,
                      const PreviewLimits& limits) {
    ChangedLines changed(limits);
    SetDryRun(true);
    SetKeepBackups(false);
    SetStopBetweenFiles(true);
    SetDiffOutput([&changed](DiffLine kind, std::string_view text) { changed.Take(kind, text); });
    SetFileObserver([&](const FileFinding& finding) {
        PreviewFile file;
        file.finding = finding;
        changed.FinishFile(file.lines, file.linesNotKept);
        if (sink.OnFile) sink.OnFile(std::move(file));
    });
    const RunOutcome outcome = StartReplacement(inputs, RunDisplay());
    SetFileObserver(nullptr);
    SetDiffOutput(nullptr);
    SetStopBetweenFiles(false);
    SetDryRun(false);
    return outcome;
}
