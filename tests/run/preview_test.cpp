// The preview: what a dry run reports, file by file and line by line, is exactly what the run
// then writes, in every mode and encoding; changed lines are kept within their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform.h"
#include "preview.h"
#include "run_support.h"
#include "spelled.h"
#include "text_encoding.h"

namespace {

// The encodings the tests write files in; Ascii and Utf8 are written the same way but should be
// reported as different kinds (see the `told` map below).
enum class Kind { Ascii, Utf8, Utf8Bom, Utf16Le, Utf16Be, Gbk };

// Writes UTF-8 text as the bytes of each test kind; Ascii goes through the UTF-8 path, which gives
// the same bytes for text that is pure ASCII, and Gbk uses the Ansi code page.
std::string Spelled(Kind kind, const std::string& utf8) {
    switch (kind) {
        case Kind::Ascii:
        case Kind::Utf8:
            return Spelled(Encoding::Utf8, utf8);
        case Kind::Utf8Bom:
            return Spelled(Encoding::Utf8Bom, utf8);
        case Kind::Utf16Le:
            return Spelled(Encoding::Utf16Le, utf8);
        case Kind::Utf16Be:
            return Spelled(Encoding::Utf16Be, utf8);
        case Kind::Gbk:
            return Spelled(Encoding::Ansi, utf8);
    }
    // Reached only for a value outside the enum, which then gets the text back unchanged.
    return utf8;
}

// A file's text as UTF-8, read the way its kind spells it (the test's own decoder).
std::string Decoded(Kind kind, const std::string& bytes) {
    std::string text;
    if (kind == Kind::Utf16Le || kind == Kind::Utf16Be) {
        // Starts at byte 2 to skip the two byte-order-mark bytes; a lone last byte is ignored
        // because the loop needs i + 1 inside the string.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto b0 = static_cast<unsigned char>(bytes[i]);
            const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
            // Little-endian puts the low byte first: the bytes 2C 67 give 0x672C in LE and 0x2C67
            // in BE.
            char32_t unit = kind == Kind::Utf16Le ? (b1 << 8 | b0) : (b0 << 8 | b1);
            // A high surrogate followed by a second unit is joined into one code point, for
            // example D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
                const auto c0 = static_cast<unsigned char>(bytes[i + 2]);
                const auto c1 = static_cast<unsigned char>(bytes[i + 3]);
                const char32_t low = kind == Kind::Utf16Le ? (c1 << 8 | c0) : (c0 << 8 | c1);
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
            AppendUtf8(text, unit);
        }
        return text;
    }
    if (kind == Kind::Gbk) {
        // The table is looked up by the two-byte code, lead byte high and trail byte low.
        const std::uint16_t* table = AnsiCodePageTable();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto lead = static_cast<unsigned char>(bytes[i]);
            // Bytes below 0x80, and a lead byte with nothing after it at the end, are copied as
            // they are.
            if (lead < 0x80 || i + 1 == bytes.size()) {
                text += static_cast<char>(lead);
                continue;
            }
            AppendUtf8(text, table[lead << 8 | static_cast<unsigned char>(bytes[i + 1])]);
            ++i;
        }
        return text;
    }
    // UTF-8 with a BOM drops its three BOM bytes; plain UTF-8 and ASCII are already the text.
    return kind == Kind::Utf8Bom ? bytes.substr(3) : bytes;
}

// Splits on '\n' and drops one trailing '\r', so CRLF and LF lines compare equal; a final newline
// adds no empty line, and empty text gives no lines. For example, "a\r\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Five CRLF lines, one per kind of change: the pair 旧公司, the digits for the regex, "hello" in
// several cases, a line nothing matches, and whole words ("cat" as against "concat") plus the
// swapped A and B.
const char* const kText =
    u8"第一行 旧公司 hello\r\n"
    u8"第 1-20 页\r\n"
    u8"Hello HELLO 公司\r\n"
    u8"没有\r\n"
    u8"A B 旧公司 旧公司 cat concat\r\n";

TEST(Preview, WhatItShowsIsWhatTheRunWritesInEveryModeAndEncoding) {
    struct Case {
        const char* what;
        MatchMode mode;
        PatternOptions options;
        std::vector<TextPair> pairs;
    };
    std::string oldGbk, newGbk;
    // The GBK bytes of the pair, for the mode that matches raw bytes.
    ASSERT_TRUE(SpellInAnsiCodePage(u8"旧公司", oldGbk));
    ASSERT_TRUE(SpellInAnsiCodePage(u8"新公司", newGbk));
    // The three option flags are, as the case labels name them, regex, ignore case and whole
    // words.
    const Case cases[] = {
        {"default mode, GBK bytes", MatchMode::AnsiBytes, {}, {{oldGbk, newGbk}}},
        {"text mode", MatchMode::Unicode, {}, {{u8"旧公司", u8"新公司"}}},
        {"regex", MatchMode::Unicode, {true, false, false}, {{u8"(\\d+)-(\\d+)", "$2-$1"}}},
        {"ignore case", MatchMode::Unicode, {false, true, false}, {{"hello", "hi"}}},
        {"whole words",
         MatchMode::Unicode,
         {false, false, true},
         {{u8"公司", "X"}, {"cat", "dog"}}},
        {"pairs that swap", MatchMode::Unicode, {}, {{"A", "B"}, {"B", "A"}}},
    };
    const std::map<std::string, Kind> files = {
        {"gbk.txt", Kind::Gbk},    {"utf8.txt", Kind::Utf8},  {"bom.txt", Kind::Utf8Bom},
        {"le.txt", Kind::Utf16Le}, {"be.txt", Kind::Utf16Be}, {"ascii.txt", Kind::Ascii}};
    // The kind each file should be reported as by the preview.
    const std::map<Kind, TextKind> told = {
        {Kind::Gbk, TextKind::Ansi},        {Kind::Utf8, TextKind::Utf8},
        {Kind::Utf8Bom, TextKind::Utf8},    {Kind::Utf16Le, TextKind::Utf16Le},
        {Kind::Utf16Be, TextKind::Utf16Be}, {Kind::Ascii, TextKind::Ascii}};
    for (const Case& c : cases) {
        TempTree tree;
        for (const auto& [name, kind] : files) {
            // The ASCII file gets its own text with no Chinese in it, so that it stays ASCII, but
            // it still has "A B", "hello" and "cat" to match.
            tree.File(name, Spelled(kind, kind == Kind::Ascii ? "A B hello\r\ncat\r\n" : kText));
        }
        RunInputs inputs;
        inputs.folder = tree.Root();
        inputs.pattern = "*.txt";
        inputs.matchMode = c.mode;
        inputs.options = c.options;
        inputs.pairs = c.pairs;
        std::map<std::string, PreviewFile> shown;
        PreviewSink sink;
        sink.OnFile = [&](PreviewFile&& file) {
            // The map key is the path without the root prefix, so files can be looked up by name.
            const std::string name = file.finding.path.substr(tree.Root().size());
            shown[name] = std::move(file);
        };
        RunState preview;
        ASSERT_EQ(RunPreview(inputs, preview, sink), RunOutcome::Finished) << c.what;
        EXPECT_FALSE(shown.empty()) << c.what;
        std::map<std::string, std::string> before;
        // Read after the preview and before the run, so `before` is the state the run starts from.
        for (const auto& [name, kind] : files) before[name] = tree.Read(name);
        const std::int64_t previewPlaces = preview.placesReplaced;
        RunState run;
        ASSERT_EQ(StartReplacement(inputs, run), RunOutcome::Finished) << c.what;
        // The preview's place count must equal what the run replaced.
        EXPECT_EQ(run.placesReplaced, previewPlaces) << c.what;
        for (const auto& [name, kind] : files) {
            const std::string after = tree.Read(name);
            const bool changed = after != before[name];
            const auto found = shown.find(name);
            // A file is in the preview exactly when the run changed its bytes.
            ASSERT_EQ(found != shown.end(), changed) << c.what << ": " << name;
            if (!changed) continue;
            const PreviewFile& file = found->second;
            EXPECT_TRUE(file.finding.replaced) << c.what << ": " << name;
            EXPECT_EQ(file.finding.kind, told.at(kind)) << c.what << ": " << name;
            // The size reported is the file's size before the run.
            EXPECT_EQ(file.finding.size, before[name].size()) << c.what << ": " << name;
            // Both versions are decoded with the test's own decoder, not the library's, and
            // compared line by line.
            const std::vector<std::string> oldLines = Lines(Decoded(kind, before[name]));
            const std::vector<std::string> newLines = Lines(Decoded(kind, after));
            ASSERT_EQ(oldLines.size(), newLines.size()) << c.what << ": " << name;
            std::vector<std::string> expected, got;
            for (std::size_t i = 0; i < oldLines.size(); ++i) {
                if (oldLines[i] != newLines[i]) {
                    // Rows read "number before > after", with lines numbered from 1, the same form
                    // used for the preview rows below.
                    expected.push_back(std::to_string(i + 1) + " " + oldLines[i] + " > " +
                                       newLines[i]);
                }
            }
            for (const PreviewLine& line : file.lines) {
                got.push_back(std::to_string(line.number) + " " + line.before + " > " + line.after);
            }
            // The preview lists exactly the lines that changed, in file order, with the same
            // texts.
            EXPECT_EQ(got, expected) << c.what << ": " << name;
        }
    }
}

// Leaves the places of every other changed line that has places of its own (the second, the
// fourth, ...) and answers which lines were left.
std::vector<PlaceRange> LeaveEveryOtherLine(const PreviewFile& file,
                                            std::vector<std::uint64_t>& leftLines) {
    std::vector<PlaceRange> leave;
    bool odd = false;
    for (const PreviewLine& line : file.lines) {
        if (line.places == 0) continue;
        if (odd) {
            // A range runs from `first` up to but not including `end`, so its length is end −
            // first places.
            leave.push_back({line.firstPlace, line.firstPlace + line.places});
            leftLines.push_back(line.number);
        }
        odd = !odd;
    }
    return leave;
}

TEST(Preview, TheLinesLeftKeepTheirPlacesAndTheOthersChangeInEveryModeAndEncoding) {
    struct Case {
        const char* what;
        MatchMode mode;
        PatternOptions options;
        std::vector<TextPair> pairs;
    };
    std::string oldGbk, newGbk;
    ASSERT_TRUE(SpellInAnsiCodePage(u8"旧公司", oldGbk));
    ASSERT_TRUE(SpellInAnsiCodePage(u8"新公司", newGbk));
    const Case cases[] = {
        {"default mode, GBK bytes", MatchMode::AnsiBytes, {}, {{oldGbk, newGbk}}},
        {"text mode", MatchMode::Unicode, {}, {{u8"旧公司", u8"新公司"}}},
        {"regex", MatchMode::Unicode, {true, false, false}, {{u8"(\\w)\\w*", "<$1>"}}},
        {"pairs that swap", MatchMode::Unicode, {}, {{"A", "B"}, {"B", "A"}, {u8"公司", "X"}}},
        // A literal in the pattern: a GBK file is searched for it in its own bytes.
        {"regex with a literal",
         MatchMode::Unicode,
         {true, false, false},
         {{u8"旧(公司)", u8"新$1"}}},
    };
    const std::map<std::string, Kind> files = {
        {"gbk.txt", Kind::Gbk}, {"utf8.txt", Kind::Utf8}, {"le.txt", Kind::Utf16Le}};
    for (const Case& c : cases) {
        TempTree tree;
        for (const auto& [name, kind] : files) tree.File(name, Spelled(kind, kText));
        RunInputs inputs;
        inputs.folder = tree.Root();
        inputs.pattern = "*.txt";
        inputs.matchMode = c.mode;
        inputs.options = c.options;
        inputs.pairs = c.pairs;
        std::map<std::string, PreviewFile> shown;
        PreviewSink sink;
        sink.OnFile = [&](PreviewFile&& file) {
            shown[file.finding.path.substr(tree.Root().size())] = std::move(file);
        };
        RunState preview;
        ASSERT_EQ(RunPreview(inputs, preview, sink), RunOutcome::Finished) << c.what;
        std::vector<ChosenFile> chosen;
        std::map<std::string, std::vector<std::uint64_t>> leftLines;
        std::int64_t placesKept = 0;
        for (const auto& [name, file] : shown) {
            std::uint64_t onLines = 0;
            // The places of a file's rows must add up to its total.
            for (const PreviewLine& line : file.lines) onLines += line.places;
            EXPECT_EQ(onLines, static_cast<std::uint64_t>(file.finding.places))
                << c.what << ": " << name << ": every place belongs to a line";
            const FileFinding& f = file.finding;
            // The file is chosen as the preview recorded it, together with the places to leave.
            chosen.push_back({f.path, f.size, f.identity, f.modified,
                              LeaveEveryOtherLine(file, leftLines[name])});
            // Kept = file total minus the lengths of the left ranges; six places over three lines
            // of two leave two, so four are kept.
            placesKept += f.places;
            for (const PlaceRange& left : chosen.back().placesToLeave) {
                placesKept -= static_cast<std::int64_t>(left.end - left.first);
            }
        }
        std::map<std::string, std::string> before;
        for (const auto& [name, kind] : files) before[name] = tree.Read(name);
        RunState run;
        // Only the chosen files are rewritten, and only outside the left ranges.
        ASSERT_EQ(ReplaceChosenFiles(inputs, chosen, run), RunOutcome::Finished);
        EXPECT_EQ(run.placesReplaced, placesKept) << c.what << ": the places really replaced";
        for (const auto& [name, kind] : files) {
            const auto found = shown.find(name);
            if (found == shown.end()) continue;
            const std::vector<std::string> oldLines = Lines(Decoded(kind, before[name]));
            const std::vector<std::string> newLines = Lines(Decoded(kind, tree.Read(name)));
            ASSERT_EQ(oldLines.size(), newLines.size()) << c.what << ": " << name;
            const std::vector<std::uint64_t>& left = leftLines[name];
            for (const PreviewLine& line : found->second.lines) {
                // Row numbers start at 1, while vector indexes start at 0.
                const std::size_t i = static_cast<std::size_t>(line.number - 1);
                const bool wasLeft = std::find(left.begin(), left.end(), line.number) != left.end();
                // A left line keeps its old text, and every other changed line becomes exactly
                // what the preview showed.
                EXPECT_EQ(newLines[i], wasLeft ? oldLines[i] : line.after)
                    << c.what << ": " << name << " line " << line.number;
            }
        }
    }
}

TEST(Preview, PlacesAreLeftByTheirOrderAlsoAcrossTheReadSizeAndSeveralOnALine) {
    // A match cut by the first 1 MiB read, and lines of two places each around it.
    TempTree tree;
    // The first 1 MiB of the file is all 'x'.
    std::string text(1u << 20, 'x');
    // Forty bytes are replaced by forty-one (38 'y', newline, "ol"), so the 'o' is the last byte
    // of the first MiB and "ld" follows it.
    text.replace((1u << 20) - 40, 40, std::string(38, 'y') + "\nol");
    text += "d z old\nold old\nold old\n";
    tree.File("big.txt", text);
    RunInputs inputs;
    inputs.folder = tree.Root();
    inputs.pattern = "*.txt";
    // A single find and replacement, with the default match mode.
    inputs.find = "old";
    inputs.replacement = "new";
    std::vector<PreviewFile> shown;
    PreviewSink sink;
    sink.OnFile = [&](PreviewFile&& file) { shown.push_back(std::move(file)); };
    RunState preview;
    ASSERT_EQ(RunPreview(inputs, preview, sink), RunOutcome::Finished);
    ASSERT_EQ(shown.size(), 1u);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> places;
    for (const PreviewLine& line : shown[0].lines) places.push_back({line.firstPlace, line.places});
    // Three lines of two places each, numbered on through the file: 0–1, 2–3 and 4–5.
    EXPECT_EQ(places,
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 2}, {2, 2}, {4, 2}}));
    // Leave the middle line, and only the second place of the first.
    const FileFinding& f = shown[0].finding;
    RunState run;
    // Range {1, 4} leaves places 1, 2 and 3; places 0, 4 and 5 are replaced, 3 in all.
    ASSERT_EQ(ReplaceChosenFiles(inputs, {{f.path, f.size, f.identity, f.modified, {{1, 4}}}}, run),
              RunOutcome::Finished);
    // The substr ends just before the 'o', so the split match shows up as "new".
    const std::string expected = text.substr(0, (1u << 20) - 1) + "new z old\nold old\nnew new\n";
    // Checked with == so that a failure prints only the last 40 bytes rather than the whole MiB.
    EXPECT_TRUE(tree.Read("big.txt") == expected)
        << "the end: " << tree.Read("big.txt").substr(text.size() - 40);
    EXPECT_EQ(run.placesReplaced, 3);
}

TEST(Preview, OnlyTheChosenFilesAreRewrittenAndOnlyWhileTheyAreAsThePreviewSawThem) {
    TempTree tree;
    tree.File("chosen.txt", "old one");
    tree.File("not chosen.txt", "old two");
    tree.File("edited.txt", "old three");
    RunInputs inputs;
    inputs.folder = tree.Root();
    inputs.pattern = "*.txt";
    inputs.find = "old";
    inputs.replacement = "new";
    std::vector<ChosenFile> chosen;
    PreviewSink sink;
    sink.OnFile = [&](PreviewFile&& file) {
        // This file is not chosen, so it must come through the run untouched.
        if (file.finding.path.find("not chosen") != std::string::npos) return;
        // With no ranges given, every place in the file is replaced.
        chosen.push_back(
            {file.finding.path, file.finding.size, file.finding.identity, file.finding.modified});
    };
    RunState preview;
    ASSERT_EQ(RunPreview(inputs, preview, sink), RunOutcome::Finished);
    ASSERT_EQ(chosen.size(), 2u);
    // Rewriting the file makes it longer than the size the preview recorded.
    tree.File("edited.txt", "old three, edited after the preview");
    std::vector<std::string> left;
    TestObserver observer;
    observer.left = [&](const Text& path, FileProblem problem, const FileFailure&) {
        if (problem == FileProblem::ChangedSincePreview) left.push_back(path);
    };
    RunState run;
    ASSERT_EQ(ReplaceChosenFiles(inputs, chosen, run, RunDisplay(), &observer),
              RunOutcome::Finished);
    EXPECT_EQ(tree.Read("chosen.txt"), "new one");
    EXPECT_EQ(tree.Read("not chosen.txt"), "old two");
    EXPECT_EQ(tree.Read("edited.txt"), "old three, edited after the preview");
    EXPECT_EQ(left, std::vector<std::string>{tree.Path("edited.txt")});
    // Only chosen.txt is counted: edited.txt was left and "not chosen.txt" was never given to the
    // run.
    EXPECT_EQ(run.filesReplaced, 1);
}

TEST(Preview, AHostilePatternLeavesItsFileAsARowWithItsReasonAndEmptyMatchesAreShown) {
    TempTree tree;
    // Forty thousand 'a' followed by a 'b', so "(a|aa)+$" must try a very large number of splits
    // before it fails.
    tree.File("runaway.txt", std::string(40000, 'a') + "b\n");
    tree.File("lines.txt", "one\ntwo\n");
    RunInputs inputs;
    inputs.folder = tree.Root();
    inputs.pattern = "*.txt";
    inputs.matchMode = MatchMode::Unicode;
    inputs.options.regex = true;
    // "^" matches the empty string at each line start, so "> " is put in front of every line.
    inputs.pairs = {{"(a|aa)+$", "x"}, {"^", "> "}};
    std::map<std::string, PreviewFile> shown;
    PreviewSink sink;
    sink.OnFile = [&](PreviewFile&& file) {
        shown[file.finding.path.substr(tree.Root().size())] = std::move(file);
    };
    RunState preview;
    ASSERT_EQ(RunPreview(inputs, preview, sink), RunOutcome::Finished);
    ASSERT_EQ(shown.count("runaway.txt"), 1u);
    // The slow file still gets a row, with PatternTooSlow as its reason, and is not replaced.
    EXPECT_EQ(shown["runaway.txt"].finding.problem, FileProblem::PatternTooSlow);
    EXPECT_FALSE(shown["runaway.txt"].finding.replaced);
    ASSERT_EQ(shown.count("lines.txt"), 1u);
    std::vector<std::string> lines;
    for (const PreviewLine& line : shown["lines.txt"].lines) {
        lines.push_back(std::to_string(line.number) + " " + line.before + " > " + line.after);
    }
    // Rows of empty matches are shown: "one" becomes "> one", so the row reads "1 one > > one".
    EXPECT_EQ(lines, (std::vector<std::string>{"1 one > > one", "2 two > > two"}));
    EXPECT_EQ(tree.Read("lines.txt"), "one\ntwo\n") << "a preview writes nothing";
}

// The marked parts of a line, as "[...]" around each.
std::string Marked(const std::string& text, const std::vector<TextMark>& marks) {
    // Marks are byte offsets in increasing order that do not overlap; with no marks the text comes
    // back as it is. "abc" with {0, 3} gives "[abc]".
    std::string shown;
    std::size_t at = 0;
    for (const TextMark& mark : marks) {
        shown += text.substr(at, mark.begin - at) + "[" +
                 text.substr(mark.begin, mark.end - mark.begin) + "]";
        at = mark.end;
    }
    return shown + text.substr(at);
}

TEST(Preview, TheMarksAreWhatWasReplacedAndWhatTookItsPlace) {
    struct Case {
        const char* before;
        const char* after;
        const char* beforeMarked;
        const char* afterMarked;
    } cases[] = {
        {u8"这是旧公司的网站", u8"这是新公司的网站", u8"这是[旧]公司的网站",
         u8"这是[新]公司的网站"},
        {u8"旧公司，联系旧公司", u8"新公司，联系新公司", u8"[旧]公司，联系[旧]公司",
         u8"[新]公司，联系[新]公司"},
        {u8"旧公司 旧公司", u8"旧新公司 旧新公司", u8"旧公司 旧公司", u8"旧[新]公司 旧[新]公司"},
        {"page 1-20", "page 20-1", "page [1-]20", "page 20[-1]"},
        {"abc", "", "[abc]", ""},
        // Words are marked whole: the match and its replacement, not the letters they differ in.
        {"x OLD_WIDGET y", "x NEW_GADGET y", "x [OLD_WIDGET] y", "x [NEW_GADGET] y"},
        {"hello world", "bye world", "[hello] world", "[bye] world"},
        {"foo(a, foo)", "bar(a, bar)", "[foo](a, [foo])", "[bar](a, [bar])"},
        {u8"旧widget旧", u8"新widget新", u8"[旧]widget[旧]", u8"[新]widget[新]"},
    };
    // MarkDifferences fills both mark lists from the line's before and after texts alone.
    for (const Case& c : cases) {
        PreviewLine line;
        line.before = c.before;
        line.after = c.after;
        MarkDifferences(line);
        EXPECT_EQ(Marked(line.before, line.beforeMarks), c.beforeMarked) << c.before;
        EXPECT_EQ(Marked(line.after, line.afterMarks), c.afterMarked) << c.after;
    }
}

// 150 characters kept before the change and 450 from it on, counted in characters whether
// the text around is ASCII or Chinese.
TEST(Preview, ALongLineIsCutAroundItsChangeWithItsMarks) {
    const auto repeated = [](const std::string& character, std::size_t times) {
        std::string text;
        for (std::size_t i = 0; i < times; ++i) text += character;
        return text;
    };
    const struct {
        std::string head, tail, keptHead, keptTail;
    } cases[] = {
        {std::string(400, 'a'), std::string(600, 'b'), std::string(150, 'a'),
         std::string(447, 'b')},
        {repeated(u8"中", 400), std::string(600, 'b'), repeated(u8"中", 150),
         std::string(447, 'b')},
        {std::string(400, 'a'), repeated(u8"文", 600), std::string(150, 'a'),
         repeated(u8"文", 447)},
    };
    for (const auto& c : cases) {
        // Default limits, whose cut lengths are the ones the comment above gives.
        ChangedLines changed(PreviewLimits{});
        changed.Take(DiffLine::HunkHeader, "@@ -7,1 +7,1 @@");
        changed.Take(DiffLine::Removed, c.head + u8"旧公司" + c.tail);
        changed.Take(DiffLine::Added, c.head + u8"新公司" + c.tail);
        std::vector<PreviewLine> lines;
        std::int64_t notKept = 0;
        // FinishFile hands over the file's rows.
        changed.FinishFile(lines, notKept);
        ASSERT_EQ(lines.size(), 1u);
        PreviewLine& line = lines[0];
        EXPECT_EQ(line.number, 7u);
        MarkDifferences(line);
        // An ellipsis stands for each cut end. The tail keeps 447 characters: 450 from the change
        // on, minus the three characters of 旧公司.
        EXPECT_EQ(Marked(line.before, line.beforeMarks),
                  u8"…" + c.keptHead + u8"[旧]公司" + c.keptTail + u8"…");
        EXPECT_EQ(Marked(line.after, line.afterMarks),
                  u8"…" + c.keptHead + u8"[新]公司" + c.keptTail + u8"…");
    }
}

// Blocks of unequal sides, one after another in a file and then in the next: each row pairs
// the lines it should, with its own text and places (the texts' buffers are kept from block
// to block and from file to file).
TEST(Preview, ChangedLinesPairEachBlockOnItsOwn) {
    ChangedLines changed(PreviewLimits{});
    const std::string longText(3000, 'x');
    // Old lines start at 4, so the rows are numbered from 4.
    changed.Take(DiffLine::HunkHeader, "@@ -4,6 +4,5 @@");
    // The places 0 and 1 go to the block that follows.
    changed.TakePlaces(0, 2);
    // Over 3000 bytes, so this row's before text must be cut.
    changed.Take(DiffLine::Removed, longText + "a1\r");
    changed.Take(DiffLine::Removed, "a2");
    changed.Take(DiffLine::Added, "b1");
    changed.Take(DiffLine::Context, "same");
    // The next block's places start at 2, one place.
    changed.TakePlaces(2, 1);
    changed.Take(DiffLine::Removed, "c1");
    changed.Take(DiffLine::Added, "d1");
    changed.Take(DiffLine::Added, "d2");
    std::vector<PreviewLine> lines;
    std::int64_t notKept = 0;
    changed.FinishFile(lines, notKept);
    struct Row {
        std::uint64_t number, firstPlace, places;
        bool removes, adds;
        std::string before, after;
    };
    const auto rows = [](const std::vector<PreviewLine>& shown) {
        std::vector<Row> out;
        for (const PreviewLine& l : shown) {
            out.push_back({l.number, l.firstPlace, l.places, l.removes, l.adds, l.before, l.after});
        }
        return out;
    };
    const auto same = [](const std::vector<Row>& got, const std::vector<Row>& want) {
        if (got.size() != want.size()) return false;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Row& g = got[i];
            const Row& w = want[i];
            if (g.number != w.number || g.firstPlace != w.firstPlace || g.places != w.places ||
                g.removes != w.removes || g.adds != w.adds || g.before != w.before ||
                g.after != w.after) {
                return false;
            }
        }
        return true;
    };
    // The first row's text is cut after where it begins to differ from b1 (its start).
    ASSERT_EQ(lines.size(), 4u);
    const std::string ellipsis = u8"…";
    // The cut text starts with the long run of 'x' and ends in an ellipsis, shorter than the
    // original.
    const std::string& cut = lines[0].before;
    EXPECT_TRUE(cut.size() < 3000 && cut.rfind(std::string(20, 'x'), 0) == 0 &&
                cut.compare(cut.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
        << cut;
    // Emptied so the exact row comparison covers everything else.
    lines[0].before.clear();
    EXPECT_TRUE(same(rows(lines), {{4, 0, 2, true, true, "", "b1"},
                                   {5, 0, 0, true, false, "a2", ""},
                                   {7, 2, 1, true, true, "c1", "d1"},
                                   {8, 0, 0, false, true, "", "d2"}}));
    // The next file: shorter texts in the same buffers, numbered from its own hunk.
    changed.Take(DiffLine::HunkHeader, "@@ -1 +1 @@");
    // The same object and output vector are reused; the result is just this file's row, so nothing
    // is left over from the file before.
    changed.TakePlaces(0, 1);
    changed.Take(DiffLine::Removed, "e");
    changed.Take(DiffLine::Added, "f");
    changed.FinishFile(lines, notKept);
    EXPECT_TRUE(same(rows(lines), {{1, 0, 1, true, true, "e", "f"}}));
    // Default limits dropped no row from either file.
    EXPECT_EQ(notKept, 0);
}

TEST(Preview, ChangedLinesStayWithinTheirLimitsWhileTheCountsStayExact) {
    PreviewLimits limits;
    // At most 3 rows from one file and 5 over all files.
    limits.linesPerFile = 3;
    limits.linesInAll = 5;
    ChangedLines changed(limits);
    const auto file = [&](int lines) {
        changed.Take(DiffLine::HunkHeader, "@@ -1 +1 @@");
        // Each removed line pairs with an added one, so `lines` pairs make `lines` rows.
        for (int i = 0; i < lines; ++i) changed.Take(DiffLine::Removed, "old");
        for (int i = 0; i < lines; ++i) changed.Take(DiffLine::Added, "new");
        std::vector<PreviewLine> kept;
        std::int64_t notKept = 0;
        changed.FinishFile(kept, notKept);
        return std::make_pair(kept.size(), notKept);
    };
    // Ten rows: 3 kept under the per-file limit and 7 counted as not kept.
    EXPECT_EQ(file(10), std::make_pair(std::size_t{3}, std::int64_t{7}));
    // Only 2 of the 5 in all remain, so 2 are kept and 2 dropped.
    EXPECT_EQ(file(4), std::make_pair(std::size_t{2}, std::int64_t{2}));  // 5 in all
    // The overall limit is used up, so the only row is counted and not kept.
    EXPECT_EQ(file(1), std::make_pair(std::size_t{0}, std::int64_t{1}));
}

}  // namespace

// A file longer than its first read: its kind (编码) and the text of its lines come from the
// whole file, though what tells them lies past the head.
TEST(Preview, TellsTheKindOfALongFileFromWhatLiesPastItsHead) {
    struct Case {
        const char* what;
        Encoding spelling;
        const char* lastLine;  // UTF-8
        TextKind kind;
    };
    const Case cases[] = {
        {"ASCII", Encoding::Utf8, "the needle", TextKind::Ascii},
        {"UTF-8", Encoding::Utf8, u8"旧公司 needle", TextKind::Utf8},
        {"GBK", Encoding::Ansi, u8"旧公司 needle", TextKind::Ansi},
        {"GB18030", Encoding::Gb18030, u8"旧公司 😀 needle", TextKind::Gb18030},
    };
    for (const Case& c : cases) {
        TempTree tree;
        std::string padding;
        while (padding.size() < 3 * kHeadLength) padding += "plain ascii text, line after line\n";
        tree.File("long.txt", padding + Spelled(c.spelling, c.lastLine));
        // One find and replacement ("needle" with "NEEDLE") over the files that match the path
        // pattern.
        const RunInputs inputs = InputsOver(tree.Root() + "*.txt", "needle", "NEEDLE");
        std::vector<PreviewFile> shown;
        PreviewSink sink;
        sink.OnFile = [&](PreviewFile&& file) { shown.push_back(std::move(file)); };
        RunState preview;
        ASSERT_EQ(RunPreview(inputs, preview, sink), RunOutcome::Finished) << c.what;
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].finding.kind, c.kind) << c.what;
        ASSERT_EQ(shown[0].lines.size(), 1u) << c.what;
        // The row's before text comes back as UTF-8 whatever the file's spelling.
        EXPECT_EQ(shown[0].lines[0].before, c.lastLine) << c.what;
    }
}

// 编码 of a file that is no UTF-8: GBK, Big5, or "GBK?" where too little of it tells.
TEST(Preview, TellsBig5AndAnUncertainFileFromGbk) {
    const std::string big5Company = "\xA4\xBD\xA5\x71";  // 公司 in Big5
    const struct {
        const char* name;
        std::string bytes;
        TextKind kind;
    } files[] = {
        {"big5.txt", big5Company + " needle\r\n", TextKind::Big5},
        // GBK 地程 or Big5 華最: both common characters.
        {"unsure.txt", "\xB5\xD8\xB3\xCC needle\r\n", TextKind::GbkOrBig5},
        {"gbk.txt", Spelled(Encoding::Ansi, u8"这是旧公司的网站 needle\r\n"), TextKind::Ansi},
    };
    TempTree tree;
    for (const auto& file : files) tree.File(file.name, file.bytes);
    std::map<std::string, TextKind> told;
    std::map<std::string, std::string> lines;  // each file's first changed line, before
    PreviewSink sink;
    sink.OnFile = [&](PreviewFile&& file) {
        const std::string name = file.finding.path.substr(tree.Root().size());
        told[name] = file.finding.kind;
        // Keeps the before text of each file's first row, if it has one.
        if (!file.lines.empty()) lines[name] = file.lines[0].before;
    };
    RunState preview;
    ASSERT_EQ(RunPreview(InputsOver(tree.Root() + "*.txt", "needle", "NEEDLE"), preview, sink),
              RunOutcome::Finished);
    for (const auto& file : files) EXPECT_EQ(told[file.name], file.kind) << file.name;
    // The Big5 bytes must come back as the Big5 characters, not as some other reading.
    EXPECT_EQ(lines["big5.txt"], u8"公司 needle") << "its line read as Big5";

    // A conversion leaves the uncertain file, and says "GBK?" of it too.
    RunInputs convert = InputsOver(tree.Root() + "unsure.txt", "", "");
    convert.convert = true;
    convert.matchMode = MatchMode::Unicode;
    std::vector<PreviewFile> shown;
    // The same sink is reused with a new callback, so the rows from the first preview are not
    // mixed in.
    sink.OnFile = [&](PreviewFile&& file) { shown.push_back(std::move(file)); };
    RunState conversion;
    ASSERT_EQ(RunPreview(convert, conversion, sink), RunOutcome::Finished);
    ASSERT_EQ(shown.size(), 1u);
    // The file is left out of the conversion, with GbkOrBig5 as the reason.
    EXPECT_EQ(shown[0].finding.problem, FileProblem::GbkOrBig5);
    EXPECT_EQ(shown[0].finding.kind, TextKind::GbkOrBig5);
}
