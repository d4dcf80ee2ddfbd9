// Which files a run treats: pattern lists with exclusions, the folders of version control
// that are never entered, what the rules left, and --only-changed. The real brennic-cli on a
// tree with nested .git, .svn and node_modules, hidden and dotted names, spaces and Chinese.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "fixture.h"
#include "replacement_run.h"
#include "run_state.h"

namespace {

// Each file written into the fixture holds "hello" once, so one run rewrites a treated file to
// "HELLO". The expected lists in the cases follow this order, because Replaced reports in it.
const std::vector<std::string> kFiles = {
    ".git/config",   ".svn/x.txt",   "node_modules/m.txt",
    "sub/.hg/h.txt", "sub/a.txt",    "sub/node_modules/x/y.txt",
    "backup/b.txt",  "a b/c d.txt",  u8"中文/文件.txt",
    ".hidden.txt",   "x.min.js",     "x.js",
    "x.htm",         "x.html",       "x.asp",
    "wt/.git",  // the .git file of a work tree
    "CVS/Entries",   "_darcs/d.txt",
};

struct Tree {
    Tree() {
        // Every folder that a file in kFiles needs is made here, with a parent ahead of its child.
        // "wt" is a plain folder, and its ".git" is a file.
        for (const char* folder :
             {".git", ".svn", "node_modules", "sub", "sub/.hg", "sub/node_modules",
              "sub/node_modules/x", "backup", "a b", u8"中文", "wt", "CVS", "_darcs"}) {
            tree.Folder(folder);
        }
        for (const std::string& file : kFiles) tree.File(file, "hello");
    }
    // The files that were rewritten, in the order of kFiles.
    std::vector<std::string> Replaced() const {
        std::vector<std::string> replaced;
        for (const std::string& file : kFiles) {
            // Only content that is exactly "HELLO" counts as rewritten. A file the run left still
            // reads "hello".
            if (tree.Read(file) == "HELLO") replaced.push_back(file);
        }
        return replaced;
    }
    TempTree tree;
};

// Each name is followed by " | ", so {"a", "b"} gives "a | b | " and an empty list gives "". A
// failed comparison then prints both lists in a readable form.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + " | ";
    return text;
}

TEST(FileRules, EachListTreatsItsFilesAndNeverEntersVersionControl) {
    // One run: the extra options, the pattern list, and the kFiles entries expected to be
    // rewritten, in kFiles order.
    struct Case {
        const char* options;
        const char* pattern;
        std::vector<std::string> treated;
    };
    // These are the 12 of the 18 files that are not under .git, .svn, sub/.hg, CVS or _darcs, plus
    // the work tree's .git file. node_modules is among them, so without exclusions both
    // node_modules folders are entered.
    const std::vector<std::string> everyOther = {"node_modules/m.txt",
                                                 "sub/a.txt",
                                                 "sub/node_modules/x/y.txt",
                                                 "backup/b.txt",
                                                 "a b/c d.txt",
                                                 u8"中文/文件.txt",
                                                 ".hidden.txt",
                                                 "x.min.js",
                                                 "x.js",
                                                 "x.htm",
                                                 "x.html",
                                                 "x.asp"};
    // The cases cover several rules. A trailing backslash or slash marks a folder item. Blanks
    // around items and empty items are ignored. Matching ignores case ("*.TXT"). A list of
    // exclusions alone treats what they leave. "?" and "*" work in folder items. With
    // --include-vcs, .svn, .hg and _darcs are entered, and plain names such as "config", ".git" or
    // "Entries" match whole file names, including the work tree's .git file.
    const Case cases[] = {
        {"", "*.*", everyOther},
        {"", "*.htm;*.html;*.asp;!*.min.js;!backup\\;", {"x.htm", "x.html", "x.asp"}},
        {"",
         " *.txt ; !node_modules/ ;;",
         {"sub/a.txt", "backup/b.txt", "a b/c d.txt", u8"中文/文件.txt", ".hidden.txt"}},
        {"", "!*.js;!*.txt", {"x.htm", "x.html", "x.asp"}},
        {"",
         u8"*.TXT;!中文\\;!a b/",
         {"node_modules/m.txt", "sub/a.txt", "sub/node_modules/x/y.txt", "backup/b.txt",
          ".hidden.txt"}},
        {"", "!*.min.js;*.js", {"x.js"}},  // the order of the items does not matter
        {"",
         "!node_*\\;!b?ckup/;*.txt",
         {"sub/a.txt", "a b/c d.txt", u8"中文/文件.txt", ".hidden.txt"}},
        {"--include-vcs",
         "*.txt",
         {".svn/x.txt", "node_modules/m.txt", "sub/.hg/h.txt", "sub/a.txt",
          "sub/node_modules/x/y.txt", "backup/b.txt", "a b/c d.txt", u8"中文/文件.txt",
          ".hidden.txt", "_darcs/d.txt"}},
        {"--include-vcs", "config;.git;Entries", {".git/config", "wt/.git", "CVS/Entries"}},
    };
    // Each case needs a new Tree, because a run leaves treated files reading "HELLO" and the next
    // case would count them too.
    for (const Case& c : cases) {
        Tree fixture;
        std::string errors;
        // The pattern list is quoted because it can hold blanks and semicolons.
        const Outcome o = RunCli(std::string(c.options) + " " + FolderArgument(fixture.tree) + " " +
                                     Quote(c.pattern) + " hello HELLO",
                                 &errors, true);
        EXPECT_EQ(o.status, 0) << c.pattern << ": " << errors;
        EXPECT_EQ(Joined(fixture.Replaced()), Joined(c.treated)) << c.pattern;
        // Every treated file holds a single "hello", so all three counts in the summary equal the
        // number of treated files, for example 3 for the "*.htm;*.html;*.asp" case.
        EXPECT_EQ(LastLine(o.out),
                  Printed(BuildSummaryText(static_cast<std::int64_t>(c.treated.size()),
                                           static_cast<std::int64_t>(c.treated.size()),
                                           static_cast<std::int64_t>(c.treated.size()))))
            << c.pattern;
    }
}

TEST(FileRules, TheChosenFolderIsWalkedEvenWhenItIsNamedLikeVersionControl) {
    Tree fixture;
    // The named folder is .svn itself. The rule against version-control folders only leaves
    // folders met inside the walk, so .svn/x.txt is expected to be the one file rewritten.
    const std::string folder = fixture.tree.Path(".svn");
    const Outcome o = RunCli(Quote(folder) + " \"*.txt\" hello HELLO", nullptr, true);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(Joined(fixture.Replaced()), Joined({".svn/x.txt"}));
}

TEST(FileRules, WhatTheRulesLeftIsSaidOnceBeforeTheSummaryUnlessQuiet) {
    Tree fixture;
    std::string errors;
    // The trailing ";" gives an empty item, which is accepted, unlike a bare "!".
    const Outcome o =
        RunCli(FolderArgument(fixture.tree) + " \"*.*;!*.min.js;!node_modules/;\" hello HELLO",
               &errors, true);
    EXPECT_EQ(o.status, 0) << errors;
    // .git .svn CVS _darcs, sub/.hg, node_modules twice; x.min.js and the work tree's .git.
    EXPECT_NE(errors.find("left by the rules: 7 folders ("), std::string::npos) << errors;
    // Each name only has to appear somewhere in the error output, so node_modules is looked for
    // once although it was left twice.
    for (const char* name : {".git", ".svn", "CVS", "_darcs", ".hg", "node_modules"}) {
        EXPECT_NE(errors.find(name), std::string::npos) << name << ": " << errors;
    }
    // The two left files are reported by what left them: the exclusion item for x.min.js and
    // ".git" for the work tree's .git file.
    EXPECT_NE(errors.find("2 files (!*.min.js, .git)"), std::string::npos) << errors;

    // A second, untouched tree, because the first run has already rewritten its files.
    Tree quiet;
    const Outcome q =
        RunCli("-q " + FolderArgument(quiet.tree) + " \"*.*\" hello HELLO", &errors, true);
    EXPECT_EQ(q.status, 0);
    EXPECT_EQ(errors.find("left by the rules"), std::string::npos) << errors;
}

TEST(FileRules, AnItemThatNamesNothingIsRefusedAndNothingIsTouched) {
    // The list includes a bare "!", a trailing "!", a "!" between blanks, a "!" with only a slash,
    // an item with a folder path, and a nested folder exclusion. Each is expected to give the same
    // refusal.
    for (const char* pattern :
         {"!", "*.txt;!", "*.txt; ! ;", "!/", "docs/*.txt;*.htm", "*.htm;!a/b/"}) {
        Tree fixture;
        std::string errors;
        const Outcome o = RunCli(
            FolderArgument(fixture.tree) + " " + Quote(pattern) + " hello HELLO", &errors, true);
        EXPECT_EQ(o.status, 2) << pattern;
        EXPECT_NE(errors.find("names no file or folder"), std::string::npos)
            << pattern << ": " << errors;
        // An empty result shows that the refusal comes before any file is written.
        EXPECT_TRUE(fixture.Replaced().empty()) << pattern;
    }
}

TEST(FileRules, ListNamesEachFileThatHoldsAMatchWithItsPlacesBeforeTheSummary) {
    TempTree tree;
    tree.Folder(u8"中文");
    // a.txt holds two places, 中文/b.txt one and none.txt none. So --list prints "2\t" and "1\t"
    // lines, and the summary is expected as BuildSummaryText(2, 2, 3).
    tree.File("a.txt", "hello hello");
    tree.File(u8"中文/b.txt", "hello");
    tree.File("none.txt", "nothing");
    // The dry run comes first, and the same tree is reused. That works only because -n leaves the
    // files as they were for the real run.
    for (const bool dryRun : {true, false}) {
        const Outcome o = RunCli(std::string(dryRun ? "-n " : "") + "--list " +
                                     FolderArgument(tree) + " \"*.txt\" hello HELLO",
                                 nullptr, true);
        EXPECT_EQ(o.status, 0);
        const std::string a = Printed("2\t" + tree.Path("a.txt"));
        const std::string b = Printed("1\t" + tree.Path(u8"中文/b.txt"));
        std::string out = o.out;
        // Carriage returns are removed so that each listed line can be found ending in a plain
        // "\n".
        out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
        EXPECT_NE(out.find(a + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find(b + "\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("none.txt"), std::string::npos) << out;
        // The list line for a.txt must come before the summary.
        EXPECT_LT(out.find(a), out.find(Printed(BuildSummaryText(2, 2, 3)))) << out;
        EXPECT_EQ(tree.Read("a.txt"), dryRun ? "hello hello" : "HELLO HELLO");
    }
}

TEST(FileRules, OnlyChangedLeavesTheTimeStampsOfFilesWithoutAMatch) {
    for (const bool onlyChanged : {true, false}) {
        TempTree tree;
        tree.File("match.txt", "hello");
        tree.File("other.txt", "nothing here");
        // Both files start out old, so any write during the run changes their modification time.
        tree.MakeOld("match.txt");
        tree.MakeOld("other.txt");
        const std::int64_t before = tree.ModifiedTime("other.txt");
        const std::int64_t matchBefore = tree.ModifiedTime("match.txt");
        const Outcome o = RunCli(std::string(onlyChanged ? "--only-changed " : "") +
                                 FolderArgument(tree) + " \"*.txt\" hello HELLO");
        EXPECT_EQ(o.status, 0);
        // Only match.txt holds a place, so the summary counts one file and one place in both
        // rounds.
        EXPECT_EQ(LastLine(o.out), Printed(BuildSummaryText(1, 1, 1)));
        EXPECT_EQ(tree.Read("match.txt"), "HELLO");
        EXPECT_EQ(tree.Read("other.txt"), "nothing here");
        EXPECT_NE(tree.ModifiedTime("match.txt"), matchBefore);
        // Only with --only-changed is other.txt expected to keep its time stamp. Without it the
        // unchanged file is still written back.
        if (onlyChanged) {
            EXPECT_EQ(tree.ModifiedTime("other.txt"), before) << "not written";
        } else {
            EXPECT_NE(tree.ModifiedTime("other.txt"), before) << "written back, as always";
        }
    }
}

}  // namespace
