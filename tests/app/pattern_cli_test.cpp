// brennic-cli with patterns (-e, -i, -w) on fixture trees, in every encoding a file may have:
// what each file holds afterwards, the exit status and the file named with its reason.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "cli_runner.h"
#include "fixture.h"
#include "platform.h"
#include "replacement_run.h"
#include "run_state.h"

namespace {

// Each case runs once per entry of kKinds, with its label taken from kKindNames at the same index.
// In "^(.*)$" the CR of a CRLF line stays outside $1, and the empty line gives "<>". "^" adds
// nothing after the final newline. -i "a+b" is literal without -e. "cat_" is not a whole word
// under -w.
TEST(PatternCli, EachOptionInEveryEncoding) {
    struct Case {
        const char* options;
        std::string find, replacement, before, after;
    } cases[] = {
        {"-e", "20(19|2[0-4])", "2025", "年份 2019—2024 旧公司\r\n", "年份 2025—2025 旧公司\r\n"},
        {"-e", "(\\d+)-(\\d+)", "$2-${1}", "页 1-20\n", "页 20-1\n"},
        {"-e", "旧(公司)", "新$1", "旧公司，旧公司。", "新公司，新公司。"},
        {"-e", "(\\p{Han})公司", "[$1]", "旧公司 A公司", "[旧] A公司"},
        {"-e", "^(.*)$", "<$1>", "一\r\n二\n\n三", "<一>\r\n<二>\n<>\n<三>"},  // no CR in $1
        {"-e", "^", "> ", "a\r\nb\n", "> a\r\n> b\n"},  // not after the line end that ends it
        {"-e", "(?s)开始.*?结束", "…", "开始\r\n中间\r\n结束!", "…!"},
        {"-e", "a+b", "X", "a+b aab", "a+b X"},
        {"-i", "HELLO", "hi", "Hello HELLO hello", "hi hi hi"},
        {"-i", "σ", "s", "希腊字母σΣ", "希腊字母ss"},
        {"-i", "a+b", "X", "A+B aab", "X aab"},  // literal without -e
        {"-w", "cat", "dog", "cat concat cat_ (cat)", "dog concat cat_ (dog)"},
        {"-w", "公司", "X", "旧公司 公司", "旧公司 X"},
        {"-eiw", "c(a)t", "$1", "CAT concat Cat", "A concat a"},
    };
    for (const Case& c : cases) {
        // k indexes both kKinds and kKindNames, so the two arrays must have the same length and
        // order.
        for (std::size_t k = 0; k < sizeof kKinds / sizeof kKinds[0]; ++k) {
            const Kind kind = kKinds[k];
            TempTree tree;
            tree.File("f.txt", FileBytes(kind, c.before));
            std::string errors;
            const Outcome o =
                RunCli(std::string(c.options) + " " + FolderArgument(tree) + " \"*.txt\" " +
                           Argument(c.find) + " " + Argument(c.replacement),
                       &errors, true);
            // The label shown on a failure: options, find text and encoding name.
            const std::string what = std::string(c.options) + " " + c.find + " in " + kKindNames[k];
            EXPECT_EQ(o.status, 0) << what << ": " << errors;
            EXPECT_EQ(tree.Read("f.txt"), FileBytes(kind, c.after)) << what;
            // One entry: no temporary file is left beside f.txt.
            EXPECT_EQ(tree.EntryCount(""), 1) << what;
        }
    }
}

// The contents are raw bytes, not converted per encoding. The binary case is built with an
// explicit length of 8, since the bytes hold NULs that would otherwise end the string. A byte such
// as 0xFF begins no character, so "[^a]" skips it and matches only "b".
TEST(PatternCli, CharactersAreNeverCut) {
    struct Case {
        const char* what;
        std::string content, find, replacement, expected;
    } cases[] = {
        // UTF-16: . takes the surrogate pair whole.
        {"a pair is one character", FileBytes(Kind::Utf16Le, "😀x"), "(.)x", "[$1]",
         FileBytes(Kind::Utf16Le, "[😀]")},
        // GBK: the f of 說 (D5 66) is no f; 目 (C4 BF) does not sit across 的可.
        {"說's second byte",
         "\xD5\x66"
         "f",
         "f", "F",
         "\xD5\x66"
         "F"},
        {"目 across 的可", "\xB5\xC4\xBF\xC9", "目", "眼", "\xB5\xC4\xBF\xC9"},
        {"GBK . takes two bytes", "\xD5\x66", "^.$", "x", "x"},
        // A byte that begins no character matches nothing and stays.
        {"damaged UTF-8",
         "a\xFF"
         "b",
         "[^a]", "-", "a\xFF-"},
        {"binary is left alone",
         std::string("\x7F"
                     "ELF\0\0abc",
                     8),
         "b", "x",
         std::string("\x7F"
                     "ELF\0\0abc",
                     8)},
    };
    // A fresh tree per case, each run with -e.
    for (const Case& c : cases) {
        TempTree tree;
        tree.File("f.txt", c.content);
        std::string errors;
        const Outcome o = RunCli("-e " + FolderArgument(tree) + " \"*.txt\" " + Argument(c.find) +
                                     " " + Argument(c.replacement),
                                 &errors, true);
        EXPECT_EQ(o.status, 0) << c.what << ": " << errors;
        EXPECT_EQ(tree.Read("f.txt"), c.expected) << c.what;
    }
}

TEST(PatternCli, FilesThatCannotBeDoneAreLeftAndNamed) {
    TempTree tree;
    // 5000 'a' and then '!', so "$" never follows the run of a's and every way of splitting the
    // run is tried.
    const std::string runaway = std::string(5000, 'a') + "!\n";
    tree.File("runaway.txt", runaway);
    tree.File("gbk.txt", FileBytes(Kind::Gbk, "旧公司"));
    tree.File("utf8.txt", "旧公司 bbb");
    std::string errors;
    // (a|aa)+$ backtracks without end on the long line; 한 has no GBK spelling, so the GBK
    // file gets GB18030's.
    Outcome o = RunCli("-e " + FolderArgument(tree) + " \"*.txt\" " + Argument("(a|aa)+$|旧") +
                           " " + Argument("한"),
                       &errors, true);
    // Status 3 says a file was left: runaway.txt is named with its reason, and the other two files
    // are still done.
    EXPECT_EQ(o.status, 3) << errors;
    EXPECT_EQ(tree.Read("runaway.txt"), runaway);
    EXPECT_NE(errors.find("runaway.txt: the pattern takes too long in this file"),
              std::string::npos)
        << errors;
    // The GBK file's 旧 becomes the GB18030 bytes of 한, and the rest keeps its GBK bytes.
    EXPECT_EQ(tree.Read("gbk.txt"), "\x83\x36\x84\x33\xB9\xAB\xCB\xBE");
    EXPECT_EQ(tree.Read("utf8.txt"), "한公司 bbb");
    // Two files changed with two replacements in all; runaway.txt counts in neither.
    EXPECT_EQ(LastLine(o.out), Printed(BuildSummaryText(2, 2, 2)));
    EXPECT_EQ(tree.EntryCount(""), 3);
}

// Each bad pattern or replacement must exit with 2 and leave the file and standard output
// empty-handed. The position in the message is the character counted from 1. "(abc" is four
// characters long, so its error lies at character 5, past the end. "$2" names a group that "(a)"
// lacks, and "${yaer}" a name the pattern never defines.
TEST(PatternCli, BadInputIsRefusedBeforeAnyFileIsTouched) {
    struct Case {
        std::string options, find, replacement, message;
    } cases[] = {
        {"-e", "(abc", "x", "invalid pattern at character 5: missing closing parenthesis"},
        {"-e", "a{2,1}", "x", "invalid pattern at character 6"},
        {"-e", "(a)", "$2", "invalid replacement at character 1"},
        {"-e", "(?<year>\\d+)", "${yaer}", "invalid replacement at character 1"},
        {"-ew", "[", "x", "invalid pattern"},
    };
    for (const Case& c : cases) {
        TempTree tree;
        tree.File("f.txt", "abc");
        std::string errors;
        const Outcome o = RunCli(c.options + " " + FolderArgument(tree) + " \"*.txt\" " +
                                     Argument(c.find) + " " + Argument(c.replacement),
                                 &errors, true);
        EXPECT_EQ(o.status, 2) << c.find;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.find << ": " << errors;
        EXPECT_EQ(tree.Read("f.txt"), "abc") << c.find;
        EXPECT_EQ(o.out, "") << c.find;
    }
}

// The dry run counts 2 files and 3 replacements (x1 and x22, then x3) and writes nothing. The run
// with --backup changes both files, the UTF-16 one included. --undo then puts back both contents,
// leaving only the two files in the folder.
TEST(PatternCli, DryRunBackupAndUndo) {
    TempTree tree;
    tree.File("a.txt", "x1 x22");
    tree.File("b.txt", FileBytes(Kind::Utf16Le, "x3"));
    const std::string folder = FolderArgument(tree);
    const std::string texts = " \"*.txt\" " + Argument("x(\\d+)") + " " + Argument("<$1>");
    // nullptr: the errors are not looked at here.
    Outcome o = RunCli("-n -e " + folder + texts, nullptr, true);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(LastLine(o.out), Printed(BuildSummaryText(2, 2, 3)));
    EXPECT_EQ(tree.Read("a.txt"), "x1 x22");

    o = RunCli("--backup -e " + folder + texts, nullptr, true);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(tree.Read("a.txt"), "<1> <22>");
    EXPECT_EQ(tree.Read("b.txt"), FileBytes(Kind::Utf16Le, "<3>"));
    o = RunCli("--undo " + folder, nullptr, true);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(tree.Read("a.txt"), "x1 x22");
    EXPECT_EQ(tree.Read("b.txt"), FileBytes(Kind::Utf16Le, "x3"));
    EXPECT_EQ(tree.EntryCount(""), 2);
}

}  // namespace
