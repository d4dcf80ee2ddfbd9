// A preview: a dry run whose diff is turned into changed lines, file by file.
#include "preview.h"

#include <cstdlib>

namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where two texts begin and end to differ: the part of each that the change replaced.
void MarkDifference(PreviewLine& line) {
    const std::string& a = line.before;
    const std::string& b = line.after;
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    while (prefix > 0 && (IsContinuation(a[prefix]) || IsContinuation(b[prefix]))) --prefix;
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
        ++suffix;
    }
    while (suffix > 0 && ((suffix < a.size() && IsContinuation(a[a.size() - suffix])) ||
                          (suffix < b.size() && IsContinuation(b[b.size() - suffix])))) {
        --suffix;
    }
    line.beforeMarkBegin = prefix;
    line.beforeMarkEnd = a.size() - suffix;
    line.afterMarkBegin = prefix;
    line.afterMarkEnd = b.size() - suffix;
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

std::string AroundChange(const std::string& text, std::size_t& begin, std::size_t& end,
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
    const std::size_t from = back(begin, around);
    // A change longer than the stretch shows its start.
    const std::size_t markEnd = forward(begin, 2 * around) < end ? forward(begin, 2 * around) : end;
    const std::size_t to = forward(markEnd, around);
    const std::string ellipsis = u8"…";
    std::string shown;
    if (from > 0) shown = ellipsis;
    const std::size_t shift = shown.size();
    shown.append(text, from, to - from);
    if (to < text.size()) shown += ellipsis;
    begin = begin - from + shift;
    end = markEnd - from + shift;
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
    MarkDifference(line);
    line.before = AroundChange(line.before, line.beforeMarkBegin, line.beforeMarkEnd,
                               limits_.charactersAround);
    line.after =
        AroundChange(line.after, line.afterMarkBegin, line.afterMarkEnd, limits_.charactersAround);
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
