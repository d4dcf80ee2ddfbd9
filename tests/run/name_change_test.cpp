// Names replaced across a tree: renamed deepest first, refused one by one and named, never
// forced, and put back by undo, in both builds.
#include "name_change.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "replacement_run.h"
#include "run_state.h"
#include "run_support.h"
#include "undo_record.h"
#include "undo_run.h"
#include "walker.h"

namespace {

// The names of a folder's entries exactly as the system lists them (case included).
std::set<std::string> Listed(const TempTree& tree, const std::string& folder) {
    // Two listings are merged, one with filter 0 and one with kFolderAttribute, so files and
    // folders both appear; the set drops any entry both passes return and keeps names in sorted
    // order.
    std::set<std::string> names;
    for (const int filter : {0, kFolderAttribute}) {
        SearchState search;
        FolderEntry entry;
        // Only the first call passes the folder's path plus "*"; later calls pass an empty Text
        // and continue from what `search` remembers, until one answers false.
        for (bool more = FindNextEntry(tree.Path(folder) + "*", filter, search, entry); more;
             more = FindNextEntry(Text(), filter, search, entry)) {
            // The "." and ".." entries are skipped so only real children are compared.
            if (entry.name != "." && entry.name != "..") names.insert(entry.name);
        }
    }
    return names;
}

// Collects what a run reports about names: `told` keeps every report in the order given, and
// `left` keeps only refused ones, keyed by old name, so a later report for the same old name
// replaces an earlier one.
struct NamesRun {
    std::vector<NameChange> told;
    std::map<std::string, NameChange> left;  // by old name
    RunState state;
    // Read by Start, so it must be set before Start is called.
    bool dryRun = false;
    void Start(const TempTree& tree, const std::vector<TextPair>& pairs,
               const std::string& pattern = "*.*") {
        TestObserver observer;
        observer.names = [this](const NameChange& change) {
            told.push_back(change);
            // A change whose `left` is NameLeft::No was carried out and is kept only in `told`.
            if (change.left != NameLeft::No) left[change.oldName] = change;
        };
        RunInputs inputs;
        inputs.switches.keepBackups = true;
        inputs.switches.dryRun = dryRun;
        // Two jobs, so the order checks in these tests are made with more than one worker.
        inputs.jobs = 2;
        inputs.folder = tree.Root();
        inputs.pattern = pattern;
        inputs.pairs = pairs;
        inputs.matchMode = MatchMode::Unicode;
        inputs.replaceNames = true;
        // The run counts as Finished even when some names are refused; refusals come only through
        // the observer.
        ASSERT_EQ(StartReplacement(inputs, state, RunDisplay(), &observer), RunOutcome::Finished);
    }
};

}  // namespace

TEST(Names, RenamedDeepestFirstRefusedOneByOneAndAllPutBackByUndo) {
    TempTree tree;
    tree.Folder(u8"旧公司");
    tree.File(u8"旧公司/旧公司说明.txt", u8"旧公司");
    tree.File(u8"旧公司/한국어旧公司.txt", "x");
    tree.File(u8"😀旧公司.txt", "");
    tree.Folder(".git");
    tree.File(u8".git/旧公司.txt", u8"旧公司");
    tree.Folder(u8"留");
    tree.File(u8"留/旧公司.txt", u8"旧公司");
    tree.File(u8"甲.txt", "");  // both would be 丙.txt
    tree.File(u8"乙.txt", "");
    tree.File(u8"冲突旧公司.txt", "");  // its new name is taken
    tree.File(u8"冲突新公司.txt", "keep");

    NamesRun run;
    // Pairs 2 and 3 send 甲 and 乙 to the same 丙, and the pattern takes *.txt files while "!留/"
    // keeps the folder 留 out.
    run.Start(tree, {{u8"旧公司", u8"新公司"}, {u8"甲", u8"丙"}, {u8"乙", u8"丙"}}, u8"*.txt;!留/");

    EXPECT_EQ(tree.Read(u8"新公司/新公司说明.txt"), u8"新公司");
    EXPECT_TRUE(tree.Exists(u8"新公司/한국어新公司.txt"));
    EXPECT_TRUE(tree.Exists(u8"😀新公司.txt"));
    EXPECT_EQ(tree.Read(u8".git/旧公司.txt"), u8"旧公司");  // a folder the rules leave
    EXPECT_EQ(tree.Read(u8"留/旧公司.txt"), u8"旧公司");
    // Exact listing of the root: the renamed folder and emoji file are there, while the two rivals
    // for 丙.txt and the file whose new name is taken keep their old names.
    EXPECT_EQ(Listed(tree, ""),
              (std::set<std::string>{u8"新公司", u8"😀新公司.txt", ".git", u8"留", u8"甲.txt",
                                     u8"乙.txt", u8"冲突旧公司.txt", u8"冲突新公司.txt"}));
    EXPECT_EQ(tree.Read(u8"冲突新公司.txt"), "keep");
    // Three refusals: 甲.txt and 乙.txt as Shared, because both would become 丙.txt, and 冲突旧公司.txt as
    // Taken, because 冲突新公司.txt already exists.
    ASSERT_EQ(run.left.size(), 3u);
    EXPECT_EQ(run.left[u8"甲.txt"].left, NameLeft::Shared);
    EXPECT_EQ(run.left[u8"乙.txt"].left, NameLeft::Shared);
    EXPECT_EQ(run.left[u8"冲突旧公司.txt"].left, NameLeft::Taken);
    // Three files (旧公司说明.txt, 한국어旧公司.txt, 😀旧公司.txt) and one folder (旧公司) were renamed.
    EXPECT_EQ(run.state.filesRenamed, 3);
    EXPECT_EQ(run.state.foldersRenamed, 1);
    // The items of a folder are renamed before the folder, while their paths still hold.
    ASSERT_FALSE(run.told.empty());
    // The folder is reported last, so its children were renamed under the old folder path first.
    EXPECT_EQ(run.told.back().oldName, u8"旧公司");
    EXPECT_TRUE(run.told.back().isFolder);

    std::vector<std::string> leftByUndo;
    // The callback collects the path of each item undo could not restore.
    const UndoOutcome undone = UndoLastRun(
        tree.Root(),
        [&](const Text& path, const Text&, const FileFailure&) { leftByUndo.push_back(path); });
    EXPECT_TRUE(leftByUndo.empty());
    // Four names come back (three files and one folder), and one content restore: only 旧公司说明.txt
    // had 旧公司 in its text; the other two renamed files are "x" and empty.
    EXPECT_EQ(undone.namesRestored, 4);
    EXPECT_EQ(undone.restored, 1);
    EXPECT_EQ(tree.Read(u8"旧公司/旧公司说明.txt"), u8"旧公司");
    EXPECT_TRUE(tree.Exists(u8"旧公司/한국어旧公司.txt"));
    EXPECT_TRUE(tree.Exists(u8"😀旧公司.txt"));
    EXPECT_FALSE(tree.Exists(u8"新公司/新公司说明.txt"));
}

TEST(Names, UndoLeavesAnItemMovedSinceTheRunAndNamesIt) {
    TempTree tree;
    tree.File("old.txt", "");
    NamesRun run;
    run.Start(tree, {{"old", "new"}});
    ASSERT_TRUE(tree.Exists("new.txt"));
    // Moving the renamed file after the run means the name undo looks for no longer exists.
    ASSERT_TRUE(RenameEntry(tree.Path("new.txt"), tree.Path("moved.txt")));
    std::vector<std::string> reasons;
    const UndoOutcome undone = UndoLastRun(
        tree.Root(),
        [&](const Text&, const Text& why, const FileFailure&) { reasons.push_back(why); });
    // Undo restores nothing, leaves moved.txt where it is, and reports it with this exact reason.
    EXPECT_EQ(undone.namesRestored, 0);
    EXPECT_EQ(reasons, std::vector<std::string>{"moved or renamed since the run"});
    EXPECT_TRUE(tree.Exists("moved.txt"));
}

TEST(Names, AChangeOfCaseOnly) {
    TempTree tree;
    tree.File("readme.md", "read me");
    NamesRun run;
    run.Start(tree, {{"readme", "README"}});
    // Listed is used rather than Exists because it compares names with their case, so it can show
    // that the case really changed.
    EXPECT_EQ(Listed(tree, ""), (std::set<std::string>{"README.md"}));
    EXPECT_EQ(tree.Read("README.md"), "read me");
    // No refusal: a name that differs only in case is not treated as taken by the item itself.
    EXPECT_TRUE(run.left.empty());
    // Undo without a callback; the listing shows the lowercase name is back.
    UndoLastRun(tree.Root(), nullptr);
    EXPECT_EQ(Listed(tree, ""), (std::set<std::string>{"readme.md"}));
}

TEST(Names, ANameThatCannotBeGivenIsRefusedAndTheItemKeepsItsOwn) {
    // 300 characters, longer than a file name may be.
    const std::string tooLong(300, 'L');
    const struct {
        const char* file;
        std::string replacement;
        // What the run must report as the reason; the expected reason differs between the two
        // builds.
        NameProblem problem;  // on this platform
    } cases[] = {
#if defined(_WIN32)
        {"x1.txt", "a:b", NameProblem::ReservedCharacter},
        {"x2.txt", "CON", NameProblem::DeviceName},
        {"x3", "end.", NameProblem::EndsInSpaceOrDot},
        {"x4.txt", "a\tb", NameProblem::ControlCharacter},
        {"x5.txt", "lpt1 ", NameProblem::DeviceName},
#else
        {"x1.txt", "a/b", NameProblem::ReservedCharacter},
#endif
        {"x6.txt", tooLong, NameProblem::TooLong},
        {"x7", "", NameProblem::Empty},
    };
    TempTree tree;
    std::vector<TextPair> pairs;
    for (const auto& c : cases) {
        tree.File(c.file, "");
        const std::string file = c.file;
        // The find text is the file name up to its first dot; for "x3" and "x7", which have no
        // dot, find gives npos and substr takes the whole name, so "x7" becomes "" and "x3"
        // becomes "end.".
        pairs.push_back({file.substr(0, file.find('.')), c.replacement});
    }
    NamesRun run;
    run.Start(tree, pairs);
    // Each case must still exist under its own name and be refused as Invalid with its own
    // problem.
    for (const auto& c : cases) {
        EXPECT_TRUE(tree.Exists(c.file)) << c.file;
        ASSERT_TRUE(run.left.count(c.file)) << c.file;
        EXPECT_EQ(run.left[c.file].left, NameLeft::Invalid) << c.file;
        EXPECT_EQ(run.left[c.file].problem, c.problem) << c.file;
    }
    // Every rename in this test is refused, so the count stays at zero.
    EXPECT_EQ(run.state.filesRenamed, 0);
}

TEST(Names, ADryRunRenamesNothingButTellsEveryRename) {
    TempTree tree;
    tree.Folder("old");
    tree.File("old/old.txt", "");
    NamesRun run;
    run.dryRun = true;
    run.Start(tree, {{"old", "new"}});
    // A dry run renames nothing on disk.
    EXPECT_TRUE(tree.Exists("old/old.txt"));
    // Two reports come in anyway, one for the folder and one for the file in it.
    EXPECT_EQ(run.told.size(), 2u);
    // The counts show what a real run would have renamed.
    EXPECT_EQ(run.state.filesRenamed, 1);
    EXPECT_EQ(run.state.foldersRenamed, 1);
}

#if defined(_WIN32)
TEST(Names, AnItemHeldByAnotherProgramKeepsItsNameWithTheSystemsReason) {
    TempTree tree;
    tree.File("old.txt", "");
    // Held without delete sharing, as an editor or a virus scanner may hold it: no rename.
    HANDLE held =
        CreateFileW(WideFromUtf8(tree.Path("old.txt")).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // The handle must be open before the run starts.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    NamesRun run;
    run.Start(tree, {{"old", "new"}});
    // Closed only after the run, so the file is held for the whole rename attempt.
    CloseHandle(held);
    EXPECT_TRUE(tree.Exists("old.txt"));
    ASSERT_TRUE(run.left.count("old.txt"));
    EXPECT_EQ(run.left["old.txt"].left, NameLeft::Failed);
    // The failure records the rename step and the code the system gave.
    EXPECT_EQ(run.left["old.txt"].failure.step, FileStep::Rename);
    EXPECT_EQ(run.left["old.txt"].failure.code, 32u);  // a sharing violation
}
#endif

TEST(Names, ARenameNeverReplacesAnItemThatAppearedMeanwhile) {
    // The check for a free name and the rename are one step: an item that took the name after
    // the folder was looked at stays as it is.
    TempTree tree;
    tree.File("old.txt", "old");
    tree.File("new.txt", "someone else's");
    tree.Folder("oldFolder");
    tree.Folder("newFolder");
    // Clears any earlier failure, so LastFileFailure below can only come from these calls.
    ClearFileFailure();
    // The target name is already used by a file, so GiveEntryName answers false and does not
    // overwrite that file.
    EXPECT_FALSE(GiveEntryName(tree.Path("old.txt"), tree.Path("new.txt")));
    EXPECT_EQ(LastFileFailure().step, FileStep::Rename);
    // The same holds for a folder whose new name is taken by another folder.
    EXPECT_FALSE(GiveEntryName(tree.Path("oldFolder"), tree.Path("newFolder")));
    EXPECT_EQ(tree.Read("old.txt"), "old");
    EXPECT_EQ(tree.Read("new.txt"), "someone else's");
    EXPECT_TRUE(IsFolder(tree.Path("oldFolder")));
}
