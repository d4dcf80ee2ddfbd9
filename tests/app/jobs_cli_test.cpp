// Files side by side: a tree with every kind of file and reason, run with -j 1 and -j 4. What a
// user or a script sees (exit status, --list, --diff, the files left and why, the summary), the
// files, the undo record and the undo must not depend on how many files are treated at once.
// A large file first with small ones after it makes the workers finish out of walk order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "fixture.h"
#include "history.h"
#include "platform.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

const std::string kGbkOld = "\xBE\xC9\xB9\xAB\xCB\xBE";  // 旧公司 in GBK
const std::string kUtf8Old = "\xE6\x97\xA7\xE5\x85\xAC\xE5\x8F\xB8";
const std::string kEmoji = "\xF0\x9F\x98\x80";

// Every file below folder (its path from the root, its bytes), the undo folder left out.
void Snapshot(const std::string& folder, const std::string& relative,
              std::map<std::string, std::string>& files) {
    SearchState search;
    FolderEntry entry;
    for (bool more = FindNextEntry(folder + "*", 0, search, entry); more;
         more = FindNextEntry(Text(), 0, search, entry)) {
        files[relative + entry.name] = ReadWholeFile(folder + entry.name);
    }
    for (bool more = FindNextEntry(folder + "*", kFolderAttribute, search, entry); more;
         more = FindNextEntry(Text(), kFolderAttribute, search, entry)) {
        if (entry.name == "." || entry.name == ".." || entry.name == ".brennic-undo") continue;
        files[relative + entry.name + "/"] = "";
        Snapshot(folder + entry.name + kPathSeparator, relative + entry.name + "/", files);
    }
}

std::map<std::string, std::string> Snapshot(const TempTree& tree) {
    std::map<std::string, std::string> files;
    Snapshot(tree.Root(), "", files);
    return files;
}

// The record of the tree's newest run without what differs from one making of the tree to
// the next: the identities of the files now in place and of renamed items, the moment of the
// run, the entry's own folder.
std::string RecordWithoutIdentities(const TempTree& tree) {
    HistoryEntry entry;
    if (!FindHistoryEntry(0, tree.Root(), entry)) {
        ADD_FAILURE() << "no run of " << tree.Root() << " in the history";
        return std::string();
    }
    const std::string record = ReplaceAllText(ReadWholeFile(entry.folder + "record"),
                                              ReplaceAllText(entry.folder, "\\", "\\\\"), "ENTRY/");
    std::string kept;
    std::size_t start = 0;
    while (start < record.size()) {
        std::size_t end = record.find('\n', start);
        end = end == std::string::npos ? record.size() : end + 1;
        std::string line = record.substr(start, end - start);
        if (line.rfind("W\t", 0) == 0) line = line.substr(line.find('\t', 2));
        if (line.rfind("D\t", 0) == 0 || line.rfind("R\t", 0) == 0) {
            // D<TAB>n<TAB>volume<TAB>index...; R<TAB>n<TAB>volume<TAB>index<TAB>paths
            const std::size_t second = line.find('\t', 2);
            const std::size_t third = line.find('\t', second + 1);
            const std::size_t fourth = line.find('\t', third + 1);
            line =
                line.substr(0, second) + (fourth == std::string::npos ? "\n" : line.substr(fourth));
        }
        kept += line;
        start = end;
    }
    return kept;
}

void MakeTree(const TempTree& tree) {
    std::string large;
    // Past 8 MiB: its new content is written behind, on a thread of its own.
    while (large.size() < 9 * 1024 * 1024) large += "a needle in a line of hay\n";
    tree.File("0-large.txt", large);
    for (int i = 0; i < 24; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        tree.File(name, "needle " + std::to_string(i) + "\nno match\nold needle\n");
    }
    tree.Folder("sub");
    tree.File("sub/gbk.txt", "GBK: " + kGbkOld + " needle\r\n");
    tree.File("sub/utf8.txt", "UTF-8: " + kUtf8Old + " needle\n");
    tree.File("sub/utf16.txt", std::string("\xFF\xFE", 2) + std::string("n\0e\0e\0d\0l\0e\0", 12));
    tree.File("sub/binary.txt", std::string("\0needle\0", 8));
    tree.File("sub/emoji.txt", kEmoji + " needle\n");
    tree.File("sub/plain.txt", "nothing here\n");
    tree.File("sub/readonly.txt", "needle\n");
    tree.MakeReadOnly("sub/readonly.txt");
    tree.Folder("sub/needle dir");
    tree.File("sub/needle dir/needle.txt", "needle");
    tree.File("sub/needle dir/pin.txt", "taken");  // the rename of needle.txt is refused
    for (int i = 0; i < 12; ++i) {
        tree.File("sub/needle dir/n" + std::to_string(i) + ".txt",
                  std::string(40000, 'x') + "needle");
    }
#if !defined(_WIN32)
    // Files reached twice: a link met before its target, and one met after it.
    EXPECT_EQ(symlink("sub/utf8.txt", tree.Path("link-to-utf8.txt").c_str()), 0);
    EXPECT_EQ(symlink("../../f5.txt", tree.Path("sub/needle dir/link-to-f5.txt").c_str()), 0);
#endif
}

// Where two long outputs part, with a little of each from there (gtest's own diff of two
// outputs of many MiB would take minutes).
std::string Parting(const std::string& one, const std::string& other) {
    if (one == other) return "";
    std::size_t at = 0;
    while (at < one.size() && at < other.size() && one[at] == other[at]) ++at;
    const std::size_t from = at < 200 ? 0 : at - 200;
    return "byte " + std::to_string(at) + " of " + std::to_string(one.size()) + " and " +
           std::to_string(other.size()) + ":\n<<<" + one.substr(from, 400) + "\n===\n" +
           other.substr(from, 400) + ">>>";
}

struct Seen {
    int status = 0;
    std::string out, errors, record;
    std::map<std::string, std::string> files, undone;
};

Seen RunWith(const std::string& jobs, const std::string& arguments) {
    TempTree tree;
    MakeTree(tree);
    const std::map<std::string, std::string> before = Snapshot(tree);
    Seen seen;
    const Outcome o = RunCli("-j " + jobs + " --backup " + arguments + " " + FolderArgument(tree) +
                                 " \"*.txt\" needle pin",
                             &seen.errors, true);
    seen.status = o.status;
    seen.out = o.out;
    seen.files = Snapshot(tree);
    seen.record = RecordWithoutIdentities(tree);
    std::string undoErrors;
    RunCli("--undo " + FolderArgument(tree), &undoErrors, true);
    seen.undone = Snapshot(tree);
    EXPECT_EQ(seen.undone, before) << "-j " << jobs << " " << arguments << ": undo\n" << undoErrors;
    // The same path for both runs, so that their outputs can be compared byte for byte.
    seen.out = ReplaceAllText(seen.out, tree.Root(), "ROOT/");
    seen.errors = ReplaceAllText(seen.errors, tree.Root(), "ROOT/");
    // Each run is an entry of its own in the history: "#7", "--undo 7".
    const std::size_t number = seen.errors.find("this run is #");
    if (number != std::string::npos) seen.errors.erase(number);
    // The record writes each backslash twice.
    seen.record = ReplaceAllText(seen.record, ReplaceAllText(tree.Root(), "\\", "\\\\"), "ROOT/");
    return seen;
}

}  // namespace

TEST(JobsCli, EveryOutputTheFilesAndTheUndoAreTheSameWithOneAndFourAtOnce) {
    for (const std::string arguments : {"--utf8 --list --diff", "--utf8 --text --list",
                                        "--utf8 -e --names --list", "--utf8 --to-encoding gbk"}) {
        const Seen one = RunWith("1", arguments);
        const Seen four = RunWith("4", arguments);
        EXPECT_EQ(one.status, four.status) << arguments;
        EXPECT_EQ(Parting(one.out, four.out), "") << arguments;
        EXPECT_EQ(Parting(one.errors, four.errors), "") << arguments;
        EXPECT_EQ(one.files, four.files) << arguments;
        EXPECT_EQ(one.record, four.record) << arguments;
        // The runs did something worth comparing: files replaced, one left and named.
        EXPECT_NE(one.files.at("f3.txt"), "needle 3\nno match\nold needle\n") << arguments;
        EXPECT_NE(one.errors.find("readonly.txt"), std::string::npos) << arguments;
        EXPECT_NE(one.record.find("P\t"), std::string::npos) << arguments;
    }
}
