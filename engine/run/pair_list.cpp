// Pairs files and the window's pairs, line by line.
#include "pair_list.h"

#include "character_decoding.h"
#include "platform.h"
#include "text_encoding.h"

namespace {

// A pairs file is a short list typed by hand; a larger file is not one.
constexpr std::uint64_t kLargestPairsFile = 64u << 20;

// Splits at LF, dropping a CR before it; calls line(text, number) for each line.
template <typename Line>
bool ForEachLine(const std::string& text, Line line) {
    // Lines are numbered from 1, and a line callback that returns false stops the loop at once. A
    // final "\n" adds no empty line, because the loop ends when at reaches the size. For example,
    // "a\r\nb\n" gives "a" (1) and "b" (2), and empty text calls nothing and returns true.
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::size_t stop = end;
        if (stop > at && text[stop - 1] == '\r') --stop;
        if (!line(std::string_view(text).substr(at, stop - at), ++number)) return false;
        at = end + 1;
    }
    return true;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line, std::size_t) {
        lines.emplace_back(line);
        return true;
    });
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace

bool PairsFromLines(const std::string& text, std::vector<TextPair>& pairs,
                    PairListProblem& problem) {
    pairs.clear();
    const bool read = ForEachLine(text, [&](std::string_view line, std::size_t number) {
        // An empty line is skipped, but it still counts toward the numbers given for later lines.
        if (line.empty()) return true;
        const std::size_t tab = line.find('\t');
        problem.line = number;
        if (tab == std::string_view::npos) {
            problem.what = "no tab between the find text and the replacement";
            return false;
        }
        if (tab == 0) {
            problem.what = "the find text is empty";
            return false;
        }
        // Splits at the first tab, so "a\tb\tc" becomes find "a" and replacement "b\tc". A
        // replacement may be empty, as in "a\t".
        pairs.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
        return true;
    });
    if (!read) return false;
    if (pairs.empty()) {
        problem.line = 0;
        problem.what = "no pair in it";
        return false;
    }
    return true;
}

bool ReadPairsFile(const Text& path, std::vector<TextPair>& pairs, PairListProblem& problem) {
    problem.line = 0;
    FileProblem openProblem;
    SourceHandle source = OpenSource(path, openProblem);
    if (!source) {
        problem.what = "cannot be read";
        return false;
    }
    const std::uint64_t size = SourceSize(*source);
    // The size is checked before the whole file is allocated and read in one go.
    if (size > kLargestPairsFile) {
        problem.what = "larger than 64 MiB: not a list of pairs";
        return false;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    // A short read is reported the same way as a read that fails.
    if (size > 0 && (!ReadSource(*source, 0, &bytes[0], bytes.size(), got) || got != size)) {
        problem.what = "cannot be read";
        return false;
    }
    std::string text;
    bool decoded = true;
    // The mark is taken from the first kHeadLength bytes. A UTF-8 BOM (3 bytes) or a UTF-16 BOM (2
    // bytes) is cut off before decoding.
    const FileMark mark = MarkOf(std::string_view(bytes).substr(0, kHeadLength));
    switch (mark) {
        case FileMark::Utf8Bom:
            text = bytes.substr(3);
            decoded = IsValidUtf8(text);
            break;
        case FileMark::Utf16Le:
        case FileMark::Utf16Be:
            decoded =
                Utf8FromEncoded(mark == FileMark::Utf16Be ? Encoding::Utf16Be : Encoding::Utf16Le,
                                nullptr, std::string_view(bytes).substr(2), text);
            break;
        case FileMark::Binary:
            decoded = false;
            break;
        case FileMark::None:
            // Without a mark, valid UTF-8 is taken as it is, and anything else is decoded through
            // the ANSI code page table.
            if (IsValidUtf8(bytes)) {
                text = std::move(bytes);
            } else {
                decoded = Utf8FromEncoded(Encoding::Ansi, AnsiCodePageTable(), bytes, text);
            }
            break;
    }
    if (!decoded) {
        problem.what = "is no text in UTF-8, UTF-16 (with a BOM) or GBK";
        return false;
    }
    return PairsFromLines(text, pairs, problem);
}

bool PairsFromTwoTexts(const std::string& finds, const std::string& replacements,
                       std::vector<TextPair>& pairs, PairListProblem& problem) {
    pairs.clear();
    // Line i of finds pairs with line i of replacements once trailing empty lines are dropped. For
    // example, "a\nb\n" and "x\ny" both count 2.
    const std::vector<std::string> findLines = LinesOf(finds);
    const std::vector<std::string> replacementLines = LinesOf(replacements);
    // Both counts are stored even on success, so a caller can show them with any problem.
    problem.findLines = findLines.size();
    problem.replacementLines = replacementLines.size();
    if (findLines.size() != replacementLines.size()) {
        problem.line = 0;
        problem.what = "the numbers of lines differ";
        return false;
    }
    for (std::size_t i = 0; i < findLines.size(); ++i) {
        // An empty replacement line is allowed, but an empty find line is refused with its 1-based
        // number.
        if (findLines[i].empty()) {
            problem.line = i + 1;
            problem.what = "the find text is empty";
            return false;
        }
        pairs.push_back({findLines[i], replacementLines[i]});
    }
    if (pairs.empty()) {
        problem.line = 0;
        problem.what = "no pair";
        return false;
    }
    return true;
}
