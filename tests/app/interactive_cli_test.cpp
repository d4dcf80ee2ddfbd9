// brennic-cli --interactive: the answers on standard input choose, line by line, which places
// are replaced; the summary counts those.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_runner.h"
#include "fixture.h"
#include "replacement_run.h"
#include "run_state.h"

namespace {

// Runs --interactive over the tree with the answers, one a line, as standard input.
Outcome Answer(const TempTree& tree, const std::string& options, const std::string& answers,
               const std::string& find, const std::string& replacement) {
    // A static tree is made once and shared by every call. Each call writes its own answers into
    // answers.txt before the run.
    static const TempTree inputs;  // outside every tree the program walks
    inputs.File("answers.txt", answers);
    // options goes right before the folder, so a non-empty value must end in a blank, as "--text "
    // and "-e " do. The answers file is fed to the program with "<".
    return RunCli("--interactive " + options + FolderArgument(tree) + " \"*.txt\" " +
                      Argument(find) + " " + Argument(replacement) + " <" +
                      Quote(inputs.Path("answers.txt")),
                  nullptr, true);
}

TEST(Interactive, TheAnswersChooseThePlacesLineByLine) {
    // A line of a million bytes whose match the first 1 MiB read cuts in two.
    const std::string longLine = std::string((1u << 20) - 1, 'x');
    // The ASSERT stops the test when the content cannot be spelled in the ANSI code page, since
    // the GBK case depends on that spelling.
    std::string gbkOld, gbkNew;
    ASSERT_TRUE(SpellInAnsiCodePage(u8"旧公司 旧公司\n旧公司\n", gbkOld));
    ASSERT_TRUE(SpellInAnsiCodePage(u8"旧公司 旧公司\n新公司\n", gbkNew));
    struct Case {
        const char* what;
        std::string options, content, answers, expected;
        std::int64_t places;  // replaced
        int status;
    };
    const Case cases[] = {
        {"n y: a line of two places", "", "a old\nb old old\n", "n\ny\n", "a old\nb new new\n", 2,
         0},
        {"a: this line and the rest", "", "old\nold\nold\n", "n\na\n", "old\nnew\nnew\n", 2, 0},
        {"d: none of the rest", "", "old\nold\nold\n", "y\nd\n", "new\nold\nold\n", 1, 0},
        {"q: the lines so far, then stop", "", "old\nold\nold\n", "y\nq\n", "new\nold\nold\n", 1,
         1},
        {"an unknown answer is asked again", "", "old\nold\n", "maybe\ny\nn\n", "new\nold\n", 1, 0},
        {"no more answers: q", "", "old\nold\n", "", "old\nold\n", 0, 1},
        {"a match cut by the read size", "", longLine + "old\nold\n", "n\ny\n",
         longLine + "old\nnew\n", 1, 0},
        {"text mode, GBK", "--text ", gbkOld, "n\ny\n", gbkNew, 1, 0},
    };
    for (const Case& c : cases) {
        TempTree tree;
        tree.File("f.txt", c.content);
        // The GBK case is the only one with "--text ", and it searches for the Chinese words
        // instead of "old".
        const bool gbk = c.options == "--text ";
        const Outcome o =
            Answer(tree, c.options, c.answers, gbk ? u8"旧公司" : "old", gbk ? u8"新公司" : "new");
        // On a failure this prints only the case name, not contents that can exceed a MiB.
        EXPECT_TRUE(tree.Read("f.txt") == c.expected) << c.what;
        EXPECT_EQ(o.status, c.status) << c.what;
        // Only f.txt can change, so the summary counts one file when any place was replaced and
        // zero otherwise, as in "no more answers: q".
        const std::int64_t files = c.places > 0 ? 1 : 0;
        EXPECT_EQ(LastLine(o.out), Printed(BuildSummaryText(files, files, c.places))) << c.what;
        // After every case, even after q, the tree's root must hold only f.txt.
        EXPECT_EQ(tree.EntryCount(""), 1) << c.what << ": no temporary file";
    }
}

TEST(Interactive, EachLineIsShownBeforeItsQuestionAndQTakesNoFurtherFile) {
    TempTree tree;
    tree.File("a.txt", "one old\n");
    tree.File("b.txt", "two old\n");
    // A single "q" stops at whichever file is asked about first, leaving both files as they were
    // and giving status 1.
    const Outcome o = Answer(tree, "", "q\n", "old", "new");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(tree.Read("a.txt"), "one old\n");
    EXPECT_EQ(tree.Read("b.txt"), "two old\n") << "no file after q";
    // The one file asked about, as --diff shows a change.
    const bool first = o.out.find("-one old") != std::string::npos;
    EXPECT_NE(o.out.find(first ? "+one new" : "+two new"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("@@ line 1 @@"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Replace its place? [y,n,a,d,q]"), std::string::npos) << o.out;
    // The other file's line must not appear at all, because no question was asked about it.
    EXPECT_EQ(o.out.find(first ? "two old" : "one old"), std::string::npos) << o.out;
}

TEST(Interactive, AChangeOverSeveralLinesIsShownWhole) {
    struct Case {
        const char* what;
        std::string options, find, replacement, content, expected;
        std::vector<std::string> shown;  // in this order, each on a line of its own
    };
    const Case cases[] = {
        {"a match across a line end",
         "-e ",
         "foo\\nfoo|foo",
         "X",
         "a foo\nfoo b\nc\n",
         "a X b\nc\n",
         {"@@ lines 1-2 @@", "-a foo", "-foo b", "+a X b", "Replace its place?"}},
        {"a replacement that holds a line break",
         "-e ",
         "foo",
         "one\\ntwo",
         "x foo y\n",
         "x one\ntwo y\n",
         {"@@ line 1 @@", "-x foo y", "+x one", "+two y", "Replace its place?"}},
    };
    for (const Case& c : cases) {
        TempTree tree;
        tree.File("f.txt", c.content);
        const Outcome o = Answer(tree, c.options, "y\n", c.find, c.replacement);
        EXPECT_EQ(o.status, 0) << c.what;
        EXPECT_EQ(tree.Read("f.txt"), c.expected) << c.what;
        // at moves just past each line found, so the lines must appear in the listed order. The
        // "\n" prefix makes each one start a line.
        std::size_t at = 0;
        for (const std::string& line : c.shown) {
            const std::size_t found = o.out.find("\n" + line, at);
            ASSERT_NE(found, std::string::npos) << c.what << ": " << line << " in\n" << o.out;
            at = found + 1;
        }
    }
}

// One tree serves both options, because a refused run must leave a.txt as "old".
TEST(Interactive, IsRefusedWithADryRunOrADiff) {
    TempTree tree;
    tree.File("a.txt", "old");
    for (const char* option : {"-n ", "--diff "}) {
        EXPECT_EQ(Answer(tree, option, "y\n", "old", "new").status, 2) << option;
        EXPECT_EQ(tree.Read("a.txt"), "old") << option;
    }
}

}  // namespace
