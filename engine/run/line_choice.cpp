// The questions of --interactive, one file at a time, through the walk's own rewriter.
#include "line_choice.h"

#include <algorithm>

// The answers for one file: a dry pass whose diff becomes changed lines, each asked as it is
// complete, so that a file of any size is asked in bounded memory.
PlaceChoice AskLineByLine(const LineQuestion& question, const Text& path, FileRewriter& rewriter,
                          SourceFile& source) {
    PlaceChoice choice;
    std::vector<PlaceRange> accepted;
    enum class Rest { Ask, Replace, Leave } rest = Rest::Ask;
    ChangedLines lines{PreviewLimits{}};
    // A change is asked once all its lines are in: at the next change, or at the file's end.
    std::vector<PreviewLine> change;
    const auto ask = [&] {
        if (change.empty()) return;
        const PreviewLine& first = change.front();
        bool replace = rest == Rest::Replace;
        if (rest == Rest::Ask) {
            switch (question(path, change)) {
                case LineAnswer::Replace:
                    replace = true;
                    break;
                case LineAnswer::Leave:
                    break;
                case LineAnswer::ReplaceRest:
                    replace = true;
                    rest = Rest::Replace;
                    break;
                case LineAnswer::LeaveRest:
                    rest = Rest::Leave;
                    break;
                case LineAnswer::Quit:
                    rest = Rest::Leave;
                    choice.stop = true;
                    break;
            }
        }
        if (replace) accepted.push_back({first.firstPlace, first.firstPlace + first.places});
        change.clear();
    };
    lines.SetLineSink([&](PreviewLine&& line) {
        if (line.places > 0) ask();
        // The rest of a change shown on the lines after its first (none before the first).
        if (line.places > 0 || !change.empty()) change.push_back(std::move(line));
    });
    const DiffOutput output = [&lines](DiffLine kind, std::string_view text) {
        lines.Take(kind, text);
    };
    const DiffPlaces places = [&lines](std::uint64_t first, std::uint64_t count) {
        lines.TakePlaces(first, count);
    };
    FileTerms terms;
    terms.diff = &output;
    terms.diffPlaces = &places;
    terms.diffName = path;
    choice.dry = rewriter.DryPass(source, terms);
    std::vector<PreviewLine> none;
    std::int64_t notKept = 0;
    lines.FinishFile(none, notKept);
    ask();
    // Every place not accepted is left, also one the diff could not show (a line too long).
    std::uint64_t from = 0;
    for (const PlaceRange& range : accepted) {
        if (range.first > from) choice.leave.push_back({from, range.first});
        from = std::max(from, range.end);
        choice.accepted += range.end - range.first;
    }
    const auto found = static_cast<std::uint64_t>(choice.dry.places);
    if (found > from) choice.leave.push_back({from, found});
    return choice;
}
