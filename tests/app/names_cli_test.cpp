// --names on the command line: what --list, --diff and the line before the summary say of
// renames, a name left with its reason and the exit status, and --undo putting names back;
// the .exe under Wine with names the code page cannot spell.
#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"
#include "fixture.h"

namespace {

const std::string kKorean = "\xED\x95\x9C\xEA\xB5\xAD";  // 한국
const std::string kEmoji = "\xF0\x9F\x98\x80";           // 😀

}  // namespace

TEST(NamesCli, ListAndDiffShowEveryRenameAndADryRunRenamesNothing) {
    TempTree tree;
    tree.Folder("old");
    tree.File("old/old.txt", "old");
    tree.File(kKorean + "old" + kEmoji + ".txt", "");
    std::string errors;
    const Outcome o =
        RunCli("-n --names --list --diff --utf8 " + FolderArgument(tree) + " \"*.txt\" old new",
               &errors, true);
    EXPECT_EQ(o.status, 0) << errors;
    const std::string korean = kKorean + "old" + kEmoji + ".txt";
    const std::string renamedKorean = kKorean + "new" + kEmoji + ".txt";
    for (const std::string& line :
         {"1\t" + tree.Path("old/old.txt") + "\n",
          "renamed\t" + tree.Path("old/old.txt") + "\t" + tree.Path("old/new.txt") + "\n",
          "renamed\t" + tree.Path("old") + "\t" + tree.Path("new") + "\n",
          "renamed\t" + tree.Path(korean) + "\t" + tree.Path(renamedKorean) + "\n",
          "rename from " + tree.Path("old") + "\n", "rename to " + tree.Path("new") + "\n"}) {
        EXPECT_TRUE(Holds(o.out, line)) << line << " in:\n" << o.out;
    }
    // The folder after what is inside it.
    EXPECT_LT(o.out.find("renamed\t" + tree.Path("old/old.txt")),
              o.out.find("renamed\t" + tree.Path("old") + "\t"));
    EXPECT_TRUE(Holds(errors, "renamed 2 files and 1 folders\n")) << errors;
    EXPECT_EQ(tree.Read("old/old.txt"), "old");
    EXPECT_TRUE(tree.Exists(korean));
}

TEST(NamesCli, ANameLeftIsNamedWithItsReasonAndUndoPutsTheOthersBack) {
    TempTree tree;
    tree.File("a1.txt", "a");
    tree.File("b1.txt", "kept");
    tree.Folder("a2");
    std::string errors;
    const std::string run = "--backup --names --utf8 " + FolderArgument(tree) + " \"*.*\" a b";
    const Outcome o = RunCli(run, &errors, true);
    EXPECT_EQ(o.status, 3) << errors;
    EXPECT_TRUE(Holds(errors, "brennic-cli: " + tree.Path("a1.txt") +
                                  ": keeps its name: another item of its folder is named "
                                  "\"b1.txt\" already\n"))
        << errors;
    EXPECT_TRUE(Holds(errors, "renamed 0 files and 1 folders\n")) << errors;
    EXPECT_EQ(tree.Read("a1.txt"), "b");
    EXPECT_EQ(tree.Read("b1.txt"), "kept");
    EXPECT_TRUE(IsFolder(tree.Path("b2")));

    const Outcome undone = RunCli("--undo --utf8 " + FolderArgument(tree), &errors, true);
    EXPECT_EQ(undone.status, 0) << errors;
    EXPECT_TRUE(Holds(undone.out, "undo: 1 names put back\n")) << undone.out;
    EXPECT_TRUE(IsFolder(tree.Path("a2")));
    EXPECT_EQ(tree.Read("a1.txt"), "a");

    // -q: neither the names left nor the count of renames.
    const Outcome quiet = RunCli("-q " + run, &errors, true);
    EXPECT_EQ(quiet.status, 3);
    EXPECT_FALSE(Holds(errors, "keeps its name")) << errors;
    EXPECT_FALSE(Holds(errors, "renamed ")) << errors;
}
