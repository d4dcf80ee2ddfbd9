// brennic-cli with several pairs in one run, on fixture trees: one pass in every mode and
// encoding, pairs files in each encoding, the line per pair, and the refusals that touch nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_runner.h"
#include "fixture.h"
#include "platform.h"
#include "replacement_run.h"
#include "run_state.h"

namespace {

// Appends each text through Argument with a space in front, so the result goes straight after the
// pattern. An empty list gives an empty string; {"a", "b"} gives " " + Argument("a") + " " +
// Argument("b").
std::string Arguments(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += " " + Argument(text);
    return joined;
}

// All pairs of a case go into one run, and each case is checked in every encoding its kinds list.
// The swap turns ABBA into BAAB, so the second pair does not undo the first. In "abcd", "ab" and
// "abc" both match at 0 and the earlier pair wins. "abc" at 0 beats "bcd" at 1 although it comes
// later.
TEST(PairsCli, OnePassInEveryMode) {
    struct Case {
        const char* what;
        const char* options;
        std::vector<std::string> texts;  // FIND REPLACE ...
        std::string before, after;
        // The encodings this case is written and checked in, one fresh tree each.
        std::vector<Kind> kinds;
    } cases[] = {
        {"a swap", "", {"A", "B", "B", "A"}, "ABBA\r\n", "BAAB\r\n", {Kind::Utf8}},
        {"the earlier pair wins at one place",
         "",
         {"ab", "1", "abc", "2"},
         "abcd",
         "1cd",
         {Kind::Utf8}},
        {"the leftmost place wins", "", {"bcd", "1", "abc", "2"}, "abcd", "2d", {Kind::Utf8}},
        {"replaced text is not searched again", "", {"a", "b", "b", "c"}, "ab", "bc", {Kind::Utf8}},
        // 的可 (B5 C4 BF C9) holds the bytes of 目 (C4 BF); 說 (D5 66) the byte of f.
        {"GBK characters are never cut",
         "",
         {"目", "眼", "f", "F"},
         "的可說f目",
         "的可說F眼",
         {Kind::Gbk}},
        {"text mode",
         "--text",
         {"旧", "新", "公司", "集团"},
         "旧公司：旧",
         "新集团：新",
         {Kind::Utf8, Kind::Utf16Le, Kind::Utf16Be, Kind::Gbk}},
        {"each pattern numbers its own groups",
         "-e",
         {"(\\d+)-(\\d+)", "$2-$1", "(a)(b)", "$2$1"},
         "1-20 ab",
         "20-1 ba",
         {Kind::Utf8, Kind::Utf16Le, Kind::Gbk}},
        {"a pattern swap",
         "-e",
         {"旧(\\w)", "新$1", "新(\\w)", "旧$1"},
         "旧人 新书",
         "新人 旧书",
         {Kind::Utf8, Kind::Gbk}},
        {"ignore case and whole words for every pair",
         "-iw",
         {"cat", "dog", "DOG", "cat"},
         "Cat dog concat",
         "dog cat concat",
         {Kind::Utf8, Kind::Utf16Le}},
    };
    for (const Case& c : cases) {
        for (const Kind kind : c.kinds) {
            // A new tree for every case and kind, so no run sees another's result.
            TempTree tree;
            tree.File("f.txt", FileBytes(kind, c.before));
            // The default mode matches the ANSI bytes: a GBK file is given GBK texts.
            std::vector<std::string> texts = c.texts;
            // Only a case with no options has its texts turned into GBK bytes. With --text or -e
            // the texts stay as written, because those modes match characters rather than bytes.
            const bool gbkBytes = kind == Kind::Gbk && std::string(c.options).empty();
            if (gbkBytes) {
                for (std::string& text : texts) text = FileBytes(Kind::Gbk, text);
            }
            std::string errors;
            // The third argument is false exactly when the texts were turned into GBK bytes.
            const Outcome o = RunCli(std::string(c.options) + " " + FolderArgument(tree) +
                                         " \"*.txt\"" + Arguments(texts),
                                     &errors, !gbkBytes);
            EXPECT_EQ(o.status, 0) << c.what << ": " << errors;
            EXPECT_EQ(tree.Read("f.txt"), FileBytes(kind, c.after)) << c.what;
        }
    }
}

// a.txt holds gamma twice and lorem once, and b.txt holds none of the texts. One line per pair is
// expected in pair order, the pair that matched nothing included.
TEST(PairsCli, ALinePerPairBeforeTheSummary) {
    TempTree tree;
    tree.File("a.txt", "gamma lorem gamma");
    tree.File("b.txt", "nothing here");
    const Outcome o = RunCli(FolderArgument(tree) + " \"*.txt\"" +
                             Arguments({"gamma", "delta", "needle", "pin", "lorem", "ipsum"}));
    EXPECT_EQ(o.status, 0);
    // Each line is the count, the find text and the replacement, split by tabs: 2, 0 and 1.
    const std::string expected = "2\tgamma\tdelta\n0\tneedle\tpin\n1\tlorem\tipsum\n";
    EXPECT_NE(o.out.find(expected), std::string::npos) << o.out;
    // The summary's 3 is the sum of the per-pair counts, 2 + 0 + 1.
    EXPECT_EQ(LastLine(o.out), Printed(BuildSummaryText(1, 1, 3)));
}

TEST(PairsCli, PairsFileInEachEncoding) {
    // CR LF line ends, an empty line, a tab inside the replacement: as Notepad saves it.
    const std::string list = "旧\t新\r\n\r\n公司\t集\t团\r\n";
    const std::vector<std::pair<const char*, std::string>> files = {
        {"UTF-8", FileBytes(Kind::Utf8, list)},
        {"UTF-8 BOM", FileBytes(Kind::Utf8Bom, list)},
        {"UTF-16 LE", FileBytes(Kind::Utf16Le, list)},
        {"UTF-16 BE", FileBytes(Kind::Utf16Be, list)},
        {"GBK", FileBytes(Kind::Gbk, list)},
    };
    for (const auto& [encoding, bytes] : files) {
        TempTree lists;
        lists.File("pairs.txt", bytes);
        TempTree tree;
        // One GBK file and one UTF-8 file. Under --text the same pairs must reach both.
        tree.File("f.txt", FileBytes(Kind::Gbk, "旧公司"));
        tree.File("g.txt", "旧公司");
        std::string errors;
        const Outcome o = RunCli("--text --pairs " + Quote(lists.Path("pairs.txt")) + " " +
                                     FolderArgument(tree) + " \"*.txt\"",
                                 &errors, true);
        EXPECT_EQ(o.status, 0) << encoding << ": " << errors;
        EXPECT_EQ(tree.Read("f.txt"), FileBytes(Kind::Gbk, "新集\t团")) << encoding;
        EXPECT_EQ(tree.Read("g.txt"), "新集\t团") << encoding;
        // The first pair counts 2: one 旧 in f.txt and one in g.txt.
        EXPECT_NE(o.out.find(Printed("2\t旧\t新\n")), std::string::npos) << encoding << o.out;
    }
    // Without --text the texts are the ANSI bytes, as typed arguments are.
    TempTree lists;
    // A UTF-16 LE list read without --text: its texts are matched as the ANSI bytes, like typed
    // arguments.
    lists.File("pairs.txt", FileBytes(Kind::Utf16Le, "旧\t新\n"));
    TempTree tree;
    tree.File("f.txt", Printed("旧公司"));
    const Outcome o = RunCli("--pairs " + Quote(lists.Path("pairs.txt")) + " " +
                             FolderArgument(tree) + " \"*.txt\"");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(tree.Read("f.txt"), Printed("新公司"));
}

// only-old.txt has no 公司, so it takes only the first pair and stays plain GBK. company.txt takes
// the Korean replacement in GB18030 spelling, and utf8.txt takes it in UTF-8.
TEST(PairsCli, AGbkFileTakesWhatGbkLacksInGb18030Spelling) {
    // GBK has no Korean: a GBK file gets GB18030's four bytes for it, never "?".
    TempTree tree;
    tree.File("only-old.txt", FileBytes(Kind::Gbk, "旧的网站"));
    tree.File("company.txt", FileBytes(Kind::Gbk, "旧公司"));
    tree.File("utf8.txt", "旧公司");
    std::string errors;
    const Outcome o = RunCli(
        "--text " + FolderArgument(tree) + " \"*.txt\"" + Arguments({"旧", "新", "公司", "회사"}),
        &errors, true);
    EXPECT_EQ(o.status, 0) << errors;
    EXPECT_EQ(tree.Read("only-old.txt"), FileBytes(Kind::Gbk, "新的网站"));
    EXPECT_EQ(tree.Read("company.txt"), "\xD0\xC2\x83\x36\xA2\x37\x83\x31\xE8\x37");
    EXPECT_EQ(tree.Read("utf8.txt"), "新회사");
    // Three entries: no temporary or backup file is left beside the files.
    EXPECT_EQ(tree.EntryCount(""), 3);
}

TEST(PairsCli, APairsFileInsideTheTreeIsNeverRewritten) {
    // pairs.txt matches *.txt and holds its own find text: a run must not turn the user's list
    // into 新公司 -> 新公司.
    TempTree tree;
    // The pairs file itself matches "*.txt" and holds its own find text.
    tree.File("pairs.txt", "旧公司\t新公司\n");
    tree.File("a.txt", Printed("旧公司"));  // the ANSI bytes, as the default mode matches
    std::string errors;
    const Outcome o = RunCli(
        "--pairs " + Quote(tree.Path("pairs.txt")) + " " + FolderArgument(tree) + " \"*.txt\"",
        &errors, true);
    EXPECT_EQ(o.status, 0) << errors;
    // The pairs file keeps its bytes, and the run says why it was skipped.
    EXPECT_EQ(tree.Read("pairs.txt"), "旧公司\t新公司\n");
    EXPECT_EQ(tree.Read("a.txt"), Printed("新公司"));
    EXPECT_NE(errors.find("the pairs file of this run"), std::string::npos) << errors;
    // The counts cover a.txt alone; the skipped pairs file adds nothing.
    EXPECT_EQ(LastLine(o.out), Printed(BuildSummaryText(1, 1, 1)));
}

// Every case must exit with 2 and name the problem. f.txt must keep its bytes, and no entry may be
// added. Arguments are counted from FOLDER as 1, so in " a b c" the fifth argument is "c", a find
// text without a replacement.
TEST(PairsCli, RefusalsNameTheLineOrArgumentAndTouchNothing) {
    TempTree lists;
    lists.File("no-tab.txt", "a\tb\nc d\n");
    lists.File("empty-find.txt", "a\tb\n\n\tx\n");
    // Only empty lines, so no pair at all.
    lists.File("empty.txt", "\r\n\r\n");
    struct Case {
        std::string arguments;  // after the options, before FOLDER
        std::string said;
        std::string after;  // FOLDER PATTERN ...
    } cases[] = {
        {"", "argument 5 has no replacement", " a b c"},
        {"", "argument 5 is empty", Arguments({"a", "b", "", "x"})},
        {"--pairs " + Quote(lists.Path("no-tab.txt")), "line 2: no tab", ""},
        {"--pairs " + Quote(lists.Path("empty-find.txt")), "line 3: the find text is empty", ""},
        {"--pairs " + Quote(lists.Path("empty.txt")), "no pair", ""},
        {"--pairs " + Quote(lists.Path("missing.txt")), "cannot be read", ""},
        {"--pairs " + Quote(lists.Path("no-tab.txt")), "takes FOLDER PATTERN and no texts", " a b"},
        {"-e", "invalid pattern of pair 2", Arguments({"a", "b", "(", "x"})},
        {"-e", "pair 2", Arguments({"(?<x>a)", "b", "(?<y>c)", "d"})},
        {"-e", "cannot be combined", Arguments({"a", "b", "(a|b(?R))", "d"})},
    };
    for (const Case& c : cases) {
        TempTree tree;
        tree.File("f.txt", "a b c");
        std::string errors;
        // The folder and pattern sit between the options and the texts. With --pairs, after is
        // empty, except where texts are given as well.
        const Outcome o = RunCli(c.arguments + " " + FolderArgument(tree) + " \"*.txt\"" + c.after,
                                 &errors, true);
        EXPECT_EQ(o.status, 2) << c.said;
        EXPECT_NE(errors.find(c.said), std::string::npos) << c.said << ": " << errors;
        EXPECT_EQ(tree.Read("f.txt"), "a b c") << c.said;
        EXPECT_EQ(tree.EntryCount(""), 1) << c.said;
    }
}

}  // namespace
