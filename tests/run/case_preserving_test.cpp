// Preserved case through whole runs: each form of the find text replaced by the same form of
// the replacement, in UTF-8, UTF-16 and GBK files, by a literal text and by a pattern.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "platform.h"
#include "replacement_run.h"
#include "spelled.h"
#include "text_encoding.h"

namespace {

// GBK: 旧公司, where BE C9 begins no UTF-8 text (and no Big5 text reads as well).
std::string Gbk(const std::string& ascii) {
    return "\xBE\xC9\xB9\xAB\xCB\xBE " + ascii;
}

void RunPreservingCase(const TempTree& tree, const std::string& find,
                       const std::string& replacement, bool regex, RunState* state = nullptr) {
    RunState own;
    RunInputs inputs;
    inputs.folder = tree.Root();
    inputs.pattern = "*.*";
    inputs.find = find;
    inputs.replacement = replacement;
    inputs.matchMode = MatchMode::Unicode;
    inputs.options.regex = regex;
    inputs.options.preserveCase = true;
    ASSERT_EQ(StartReplacement(inputs, state ? *state : own), RunOutcome::Finished);
}

}  // namespace

TEST(PreservedCase, EachFormGetsTheSameFormInEveryEncoding) {
    const std::string before =
        "old widget|old_widget|old-widget|oldWidget|OldWidget|OLD_WIDGET|Old Widget|OLD widget\n";
    const std::string after =
        "new gadget|new_gadget|new-gadget|newGadget|NewGadget|NEW_GADGET|New Gadget|new gadget\n";
    TempTree tree;
    tree.File("utf8.txt", before);
    tree.File("utf16.txt", Spelled(Encoding::Utf16Le, before));
    tree.File("gbk.txt", Gbk(before));
    RunState run;
    RunPreservingCase(tree, "old widget", "new gadget", false, &run);
    EXPECT_EQ(tree.Read("utf8.txt"), after);
    EXPECT_EQ(tree.Read("utf16.txt"), Spelled(Encoding::Utf16Le, after));
    EXPECT_EQ(tree.Read("gbk.txt"), Gbk(after));
    // Eight places a file, counted once each for the one pair.
    EXPECT_EQ(run.placesReplaced, 24);
    EXPECT_EQ(PlacesOfPair(run, 0), 24);
}

TEST(PreservedCase, OneWordAndLettersWithoutCase) {
    TempTree tree;
    tree.File("a.txt", u8"旧widget 旧Widget 旧WIDGET 旧wIDGET 旧widgets\n");
    RunPreservingCase(tree, u8"旧widget", u8"新gizmo", false);
    EXPECT_EQ(tree.Read("a.txt"), u8"新gizmo 新Gizmo 新GIZMO 新gizmo 新gizmos\n");
}

TEST(PreservedCase, APatternTakesTheFormOfTheWholeMatch) {
    const std::string before = "widget7 Widget8 WIDGET9 wIdget0\n";
    const std::string after = "gadget-7 Gadget-8 GADGET-9 gadget-0\n";
    TempTree tree;
    tree.File("utf8.txt", before);
    tree.File("utf16.txt", Spelled(Encoding::Utf16Le, before));
    tree.File("gbk.txt", Gbk(before));
    RunPreservingCase(tree, "widget(\\d)", "gadget-$1", true);
    EXPECT_EQ(tree.Read("utf8.txt"), after);
    EXPECT_EQ(tree.Read("utf16.txt"), Spelled(Encoding::Utf16Le, after));
    EXPECT_EQ(tree.Read("gbk.txt"), Gbk(after));
}

TEST(PreservedCase, FullWidthLettersOfAGbkFileTakeTheFormToo) {
    // Ａ is A3 C1 in GBK and ａ A3 E1: the replacement's letters are moved by the same distance.
    const std::string before = u8"旧 ＡＢＣ ａｂｃ Ａｂｃ\n", after = u8"旧 ＸＹ ｘｙ Ｘｙ\n";
    std::string gbkBefore, gbkAfter;
    ASSERT_TRUE(SpellInAnsiCodePage(before, gbkBefore));
    ASSERT_TRUE(SpellInAnsiCodePage(after, gbkAfter));
    TempTree tree;
    tree.File("gbk.txt", gbkBefore);
    tree.File("utf8.txt", before);
    RunPreservingCase(tree, u8"[Ａ-Ｚａ-ｚ]+", u8"ｘｙ", true);
    EXPECT_EQ(tree.Read("gbk.txt"), gbkAfter);
    EXPECT_EQ(tree.Read("utf8.txt"), after);
}

TEST(PreservedCase, NamesTakeTheFormsToo) {
    TempTree tree;
    tree.Folder("old_widget");
    tree.File("old_widget/OldWidget.txt", "OLD-WIDGET\n");
    RunInputs inputs;
    inputs.folder = tree.Root();
    inputs.pattern = "*.txt";
    inputs.find = "old widget";
    inputs.replacement = "new gadget";
    inputs.matchMode = MatchMode::Unicode;
    inputs.options.preserveCase = true;
    inputs.replaceNames = true;
    RunState run;
    ASSERT_EQ(StartReplacement(inputs, run), RunOutcome::Finished);
    EXPECT_EQ(tree.Read("new_gadget/NewGadget.txt"), "NEW-GADGET\n");
    EXPECT_EQ(run.filesRenamed, 1);
    EXPECT_EQ(run.foldersRenamed, 1);
}
