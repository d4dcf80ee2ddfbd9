// The real brennic-cli binary on fixture trees: files, summary line, exit statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli_runner.h"
#include "fixture.h"
#include "platform.h"
#include "replacement_run.h"
#include "run_state.h"

namespace {

// The expected counts fit, in every summary in this file, the files holding FIND, the files
// rewritten, and the occurrences. Here that is 2, 2, 3: a.txt (two) and s/b.txt (one), while
// s/c.htm falls outside "*.txt".
TEST(Cli, ReplacesInATreeAndEndsWithTheSummaryLine) {
    TempTree tree;
    tree.File("a.txt", "old old");
    tree.Folder("s");
    tree.File("s/b.txt", "old");
    tree.File("s/c.htm", "old");
    const Outcome o = RunCli(FolderArgument(tree) + " \"*.txt\" old new");
    EXPECT_EQ(o.status, 0);
    // The summary must be the very last line of standard output; the finished status may appear
    // anywhere before it.
    EXPECT_EQ(LastLine(o.out), Printed(BuildSummaryText(2, 2, 3)));
    EXPECT_NE(o.out.find(Printed(FinishedStatusText())), std::string::npos);
    EXPECT_EQ(tree.Read("a.txt"), "new new");
    EXPECT_EQ(tree.Read("s/b.txt"), "new");
    EXPECT_EQ(tree.Read("s/c.htm"), "old");
}

// Only a.txt is searched, so each count is 1 and s/b.txt keeps its text.
TEST(Cli, NoSubfoldersTreatsOnlyTheFolderItself) {
    TempTree tree;
    tree.File("a.txt", "old");
    tree.Folder("s");
    tree.File("s/b.txt", "old");
    const Outcome o = RunCli("--no-subfolders " + FolderArgument(tree) + " \"*.txt\" old new");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(LastLine(o.out), Printed(BuildSummaryText(1, 1, 1)));
    EXPECT_EQ(tree.Read("s/b.txt"), "old");
}

TEST(Cli, TextsWithSpacesAndChineseBytes) {
    TempTree tree;
    // The texts go through NarrowFromUtf8 because the default mode takes the narrow command line's
    // bytes; Quote keeps the space inside one argument.
    const std::string oldText = NarrowFromUtf8("\xE6\x97\xA7 text");  // 旧 text
    const std::string newText = NarrowFromUtf8("\xE6\x96\xB0");       // 新
    tree.File("a.txt", "<" + oldText + ">");
    const Outcome o =
        RunCli(FolderArgument(tree) + " \"*.txt\" " + Quote(oldText) + " " + Quote(newText));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(tree.Read("a.txt"), "<" + newText + ">");
}

// Four files cover the dry run's cases: two hits in one file, no hit, a read-only hit, and a hit
// in a subfolder.
TEST(Cli, ADryRunTouchesNothingAndPrintsTheSummaryOfTheRealRun) {
    TempTree tree;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.txt", "old old"}, {"plain.txt", "nothing"}, {"ro.txt", "old"}, {"s/b.txt", "old"}};
    tree.Folder("s");
    for (const auto& file : files) tree.File(file.first, file.second);
    tree.MakeReadOnly("ro.txt");
    // Modification times are taken before the pause so that any write by the dry run would move
    // them.
    std::vector<std::int64_t> times;
    for (const auto& file : files) times.push_back(tree.ModifiedTime(file.first));
#if !defined(_WIN32)
    usleep(20000);  // so that a write would show in the time stamps
#else
    Sleep(20);
#endif

    std::string errors;
    const Outcome dry = RunCli("-n " + FolderArgument(tree) + " \"*.txt\" old new", &errors);
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(tree.Read(files[i].first), files[i].second) << files[i].first;
        EXPECT_EQ(tree.ModifiedTime(files[i].first), times[i]) << files[i].first;
    }
    // Three files sit at the top of the tree, so an extra entry here would be a temporary file
    // left by the dry run.
    EXPECT_EQ(tree.EntryCount(""), 3) << "no temporary file";
    EXPECT_NE(errors.find("dry run"), std::string::npos) << errors;
    // The dry run reports the same exit status as a real run would, so the read-only file holding
    // "old" already yields 3.
    EXPECT_EQ(dry.status, 3) << "the read-only file holding the text would be left as it is";

    const Outcome run = RunCli(FolderArgument(tree) + " \"*.txt\" old new");
    // The dry run's last line must equal the real run's, which makes -n a faithful preview. With
    // ro.txt left, the counts are 3 holding, 2 rewritten and 4 occurrences.
    EXPECT_EQ(LastLine(dry.out), LastLine(run.out));
    EXPECT_EQ(LastLine(run.out), Printed(BuildSummaryText(3, 2, 4)));
    EXPECT_EQ(tree.Read("a.txt"), "new new");
}

// ro.txt holds two occurrences but cannot be written, giving 2 files holding, 1 rewritten and 3
// occurrences, plus status 3.
TEST(Cli, FilesLeftAsTheyWereAreNamedOnStandardErrorAndTheStatusIsThree) {
    TempTree tree;
    tree.File("a.txt", "old");
    tree.File("ro.txt", "old old");
    tree.MakeReadOnly("ro.txt");
    tree.File("clean.txt", "nothing to do");
    std::string errors;
    Outcome o = RunCli(FolderArgument(tree) + " \"*.txt\" old new", &errors);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(LastLine(o.out), Printed(BuildSummaryText(2, 1, 3)));
    EXPECT_NE(errors.find(Printed(tree.Path("ro.txt")) + ": read-only"), std::string::npos)
        << errors;
    // Standard error names only the files that were left; a.txt was rewritten, so its name must
    // not appear.
    EXPECT_EQ(errors.find("a.txt"), std::string::npos) << "only the files left as they were";

    // --quiet drops the naming on standard error but keeps status 3, so scripts still see that the
    // run was incomplete.
    o = RunCli("--quiet " + FolderArgument(tree) + " \"*.txt\" old new", &errors);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(errors.find("ro.txt"), std::string::npos) << errors;

    // Without the read-only file the run is complete again.
    TempTree clean;
    clean.File("a.txt", "old");
    clean.File("b.txt", "nothing");
    EXPECT_EQ(RunCli(FolderArgument(clean) + " \"*.txt\" old new").status, 0);
}

// Each kind of file in both modes, with the measured faults of plain byte matching. Texts are
// written as bytes: GBK ("\xC4\xBF" is 目), UTF-8, UTF-16.
TEST(Cli, EveryKindOfFileIsMatchedAsItSpellsText) {
    const std::string kOld = "\xE6\x97\xA7\xE5\x85\xAC\xE5\x8F\xB8";  // 旧公司 in UTF-8
    const std::string kNew = "\xE6\x96\xB0\xE5\x85\xAC\xE5\x8F\xB8";  // 新公司
    const std::string kOldGbk = "\xBE\xC9\xB9\xAB\xCB\xBE", kNewGbk = "\xD0\xC2\xB9\xAB\xCB\xBE";
    const std::string kOld16 = std::string("\xE7\x65\x6C\x51\xF8\x53", 6);  // 旧公司, UTF-16 LE
    const std::string kNew16 = std::string("\xB0\x65\x6C\x51\xF8\x53", 6);
    // Swaps each pair of bytes, turning the little-endian constants into big-endian ones. The loop
    // condition i + 1 < size leaves an odd trailing byte where it is.
    const auto be = [](std::string le) {
        for (std::size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
        return le;
    };
    // 这是最有可能的可能性。 in GBK; 目 sits across 的可.
    const std::string kMostLikely =
        "\xD5\xE2\xCA\xC7\xD7\xEE\xD3\xD0\xBF\xC9\xC4\xDC\xB5\xC4\xBF\xC9\xC4\xDC\xD0\xD4\xA1\xA3";
    // The literal is split because a hex escape would swallow the following E and F, which are hex
    // digits. The explicit length of 6 (1 + 3 + 2) keeps the two NUL bytes, which a plain const
    // char* constructor would cut off.
    const std::string kBinary = std::string(
                                    "\x7F"
                                    "ELF\0\0",
                                    6) +
                                kOld;
    // Each case gives one file's bytes, the mode, and the expected bytes and status; named, when
    // set, must appear on standard error. Literals such as "\xD5\x66" "f" are split for the same
    // hex-digit reason as kBinary.
    struct Case {
        const char* what;
        bool text;  // --text, the texts in UTF-8; else the texts' GBK bytes
        std::string content, find, replacement, expected;
        int status;
        const char* named;  // the reason on standard error, or nullptr
    } cases[] = {
        {"GBK: 目 across 的可 is no match", false, kMostLikely, "\xC4\xBF", "\xD1\xDB", kMostLikely,
         0, nullptr},
        {"GBK: the f of 說 stays", false,
         "\xD5\x66"
         "f",
         "f", "F",
         "\xD5\x66"
         "F",
         0, nullptr},
        {"UTF-8 keeps raw bytes: 中A", false,
         "\xE4\xB8\xAD"
         "A",
         "A", "B",
         "\xE4\xB8\xAD"
         "B",
         0, nullptr},
        {"binary keeps raw bytes", false, kBinary + kOldGbk, kOldGbk, kNewGbk, kBinary + kNewGbk, 0,
         nullptr},
        {"text: UTF-8", true, "<" + kOld + ">\r\n", kOld, kNew, "<" + kNew + ">\r\n", 0, nullptr},
        {"text: UTF-8 with BOM", true, "\xEF\xBB\xBF" + kOld, kOld, kNew, "\xEF\xBB\xBF" + kNew, 0,
         nullptr},
        {"text: UTF-16 LE", true, "\xFF\xFE" + kOld16 + std::string("\r\0\n\0", 4), kOld, kNew,
         "\xFF\xFE" + kNew16 + std::string("\r\0\n\0", 4), 0, nullptr},
        {"text: UTF-16 BE", true, "\xFE\xFF" + be(kOld16), kOld, kNew, "\xFE\xFF" + be(kNew16), 0,
         nullptr},
        {"text: UTF-16 code units only", true, std::string("\xFF\xFE\x00\x41\x00", 5), "A", "B",
         std::string("\xFF\xFE\x00\x41\x00", 5), 0, nullptr},
        {"text: GBK", true, "(" + kOldGbk + ")", kOld, kNew, "(" + kNewGbk + ")", 0, nullptr},
        {"text: GBK, 目 across 的可", true, kMostLikely, "\xE7\x9B\xAE", "\xE7\x9C\xBC",
         kMostLikely, 0, nullptr},
        // GBK has no Korean: a GBK file takes GB18030's four bytes, as a Chinese system writes.
        {"text: Korean goes into GBK as GB18030", true, kOldGbk, kOld, "\xED\x95\x9C\xEA\xB5\xAD",
         "\x83\x36\x84\x33\x82\x37\xF4\x30", 0, nullptr},
        {"text: binary is left alone", true, kBinary, kOld, kNew, kBinary, 0, nullptr},
        {"text: ASCII gets UTF-8", true, "old", "old", kNew, kNew, 0, nullptr},
        {"text: 说说 is GBK that reads as UTF-8", true, "\xCB\xB5\xCB\xB5", "\xE8\xAF\xB4",
         "\xE8\xAF\xAD", "\xD3\xEF\xD3\xEF", 0, nullptr},
        {"text: both spellings of 说", true, "\xCB\xB5\xE8\xAF\xB4", "\xE8\xAF\xB4", "\xE8\xAF\xAD",
         "\xCB\xB5\xE8\xAF\xB4", 3, "reads as UTF-8 and as GBK"},
    };
    // Each case gets a fresh tree, so no case sees another's output or backups.
    for (const Case& c : cases) {
        TempTree tree;
        tree.File("f.txt", c.content);
        std::string errors;
        // The default mode's texts are the code page's bytes: the GBK bytes themselves.
        const std::string texts = " \"*.txt\" " + Quote(c.find) + " " + Quote(c.replacement);
        // Only text-mode cases pass true as the third argument to RunCli.
        const Outcome o = c.text ? RunCli("--text " + FolderArgument(tree) + texts, &errors, true)
                                 : RunCli(FolderArgument(tree) + texts, &errors);
        EXPECT_EQ(tree.Read("f.txt"), c.expected) << c.what;
        EXPECT_EQ(o.status, c.status) << c.what << ": " << errors;
        if (c.named) {
            EXPECT_NE(errors.find(c.named), std::string::npos) << c.what << ": " << errors;
        }
        // Exactly one entry must remain, so a rewrite may not leave a temporary file beside f.txt,
        // even in the failing case with status 3.
        EXPECT_EQ(tree.EntryCount(""), 1) << c.what;
    }
}

// utf8.txt holds two hits and the other two files one each, so the expected summary is 3, 3, 4.
// The dry run has to count the GBK-spelled hits just as the real run does.
TEST(Cli, ATextModeDryRunCountsAsTheRunWouldAndWritesNothing) {
    const std::string kOld = "\xE6\x97\xA7", kNew = "\xE6\x96\xB0";  // 旧, 新
    TempTree tree;
    tree.File("utf8.txt", kOld + kOld);
    tree.File("gbk.txt", "\xBE\xC9\xB9\xAB\xCB\xBE");  // 旧公司, and the same bytes again
    tree.File("korean.txt", "\xBE\xC9\xB9\xAB\xCB\xBE");
    const std::string folder = FolderArgument(tree);
    const Outcome dry = RunCli(
        "--text -n " + folder + " \"*.txt\" " + Quote(kOld) + " " + Quote(kNew), nullptr, true);
    // Checked after the dry run and before the real run, so any write by -n would show here.
    EXPECT_EQ(tree.Read("utf8.txt"), kOld + kOld);
    EXPECT_EQ(tree.Read("gbk.txt"), "\xBE\xC9\xB9\xAB\xCB\xBE");
    const Outcome run =
        RunCli("--text " + folder + " \"*.txt\" " + Quote(kOld) + " " + Quote(kNew), nullptr, true);
    EXPECT_EQ(LastLine(dry.out), LastLine(run.out));
    EXPECT_EQ(LastLine(run.out), Printed(BuildSummaryText(3, 3, 4)));
    EXPECT_EQ(tree.Read("utf8.txt"), kNew + kNew);
    EXPECT_EQ(tree.Read("gbk.txt"), "\xD0\xC2\xB9\xAB\xCB\xBE");
}

// Undo: what a run with --backup rewrote comes back, unless it changed since.
class Undo : public ::testing::Test {
  protected:
    // s/b.txt gets a non-default attribute (hidden on Windows, mode 0640 elsewhere) so that the
    // undo tests can check it is restored along with the content.
    void SetUp() override {
        tree.File("a.txt", "old a");
        tree.File("edited.txt", "old e");
        tree.Folder("s");
        tree.File("s/b.txt", "old old b");
        tree.File("s/plain.txt", "nothing");
#if defined(_WIN32)
        tree.MakeHidden("s/b.txt");
#else
        chmod(tree.Path("s/b.txt").c_str(), 0640);
#endif
    }
    // The undo folder would sit inside the tree; the tests check that it is gone after each run.
    bool UndoFolderExists() const {
        return PathExists(tree.Path(".brennic-undo"));
    }
    // Every call stores standard error in the shared errors member, which the assertions print on
    // failure.
    Outcome RunWithBackup(const std::string& pattern = "*.txt") {
        return RunCli("--backup " + FolderArgument(tree) + " " + Quote(pattern) + " old new",
                      &errors);
    }
    Outcome UndoRun() {
        return RunCli("--undo " + FolderArgument(tree), &errors);
    }
    TempTree tree;
    std::string errors;
};

// The backup run rewrites a.txt, edited.txt and s/b.txt; plain.txt holds no "old". EntryCount of 2
// means the top level still holds only the two files.
TEST_F(Undo, PutsBackEveryFileWithItsModeAndLeavesNothingBehind) {
    ASSERT_EQ(RunWithBackup().status, 0) << errors;
    EXPECT_EQ(tree.Read("s/b.txt"), "new new b");
    EXPECT_FALSE(UndoFolderExists()) << "the old versions are kept in the history, not the tree";
    EXPECT_EQ(tree.EntryCount(""), 2);
    EXPECT_NE(errors.find("of the history; brennic-cli --undo "), std::string::npos)
        << "says how to undo it: " << errors;

    const Outcome undone = UndoRun();
    EXPECT_EQ(undone.status, 0) << errors;
    // Three files are put back, matching the three rewritten; plain.txt was never recorded.
    EXPECT_EQ(LastLine(undone.out), "undo: 3 files put back, 0 left as they are");
    EXPECT_EQ(tree.Read("a.txt"), "old a");
    EXPECT_EQ(tree.Read("edited.txt"), "old e");
    EXPECT_EQ(tree.Read("s/b.txt"), "old old b");
    EXPECT_EQ(tree.Read("s/plain.txt"), "nothing");
#if defined(_WIN32)
    EXPECT_TRUE(GetFileAttributesW(tree.Wide("s/b.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
#else
    struct stat info;
    ASSERT_EQ(stat(tree.Path("s/b.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif
    EXPECT_FALSE(UndoFolderExists());
    EXPECT_EQ(tree.EntryCount(""), 2) << "a.txt and edited.txt, nothing of the tool's";
    // Once the only run has been undone, a second --undo finds nothing and exits with 2.
    EXPECT_EQ(UndoRun().status, 2) << "nothing left to undo";
}

// One recorded file is overwritten and one deleted, so undo restores only s/b.txt, reports 2 left,
// and exits with 3.
TEST_F(Undo, AFileChangedSinceTheRunIsLeftAndNamed) {
    ASSERT_EQ(RunWithBackup().status, 0) << errors;
    tree.File("edited.txt", "new e, and the user's own edit");
    std::remove(tree.Path("a.txt").c_str());
    const Outcome undone = UndoRun();
    EXPECT_EQ(undone.status, 3);
    EXPECT_EQ(LastLine(undone.out), "undo: 1 files put back, 2 left as they are");
    EXPECT_EQ(tree.Read("edited.txt"), "new e, and the user's own edit");
    EXPECT_FALSE(tree.Exists("a.txt"));
    EXPECT_EQ(tree.Read("s/b.txt"), "old old b");
    EXPECT_NE(errors.find(Printed(tree.Path("edited.txt")) + ": left as it is: changed"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find(Printed(tree.Path("a.txt")) + ": left as it is: moved or deleted"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(UndoFolderExists());
}

// The first run over "*.*" rewrites three files. a.txt then gets "old" again, so the second run
// rewrites only it, giving 1, 1, 1.
TEST_F(Undo, EachRunIsUndoneInItsTurnNewestFirst) {
    ASSERT_EQ(RunWithBackup("*.*").status, 0) << errors;
    tree.File("a.txt", "old again");
    const Outcome second = RunWithBackup("*.*");
    EXPECT_EQ(LastLine(second.out), Printed(BuildSummaryText(1, 1, 1)));
    // The newest run is undone first, bringing back the "old again" that the second run replaced.
    EXPECT_EQ(UndoRun().status, 0) << errors;
    EXPECT_EQ(tree.Read("a.txt"), "old again");
    EXPECT_EQ(tree.Read("s/b.txt"), "new new b") << "the first run is not undone yet";
    // Undoing the first run finds a.txt different from what that run wrote, so it is left and
    // named, and the status is 3.
    EXPECT_EQ(UndoRun().status, 3) << errors;
    EXPECT_EQ(tree.Read("s/b.txt"), "old old b") << "then the first";
    EXPECT_EQ(tree.Read("a.txt"), "old again") << "the user's own content stays";
    EXPECT_NE(errors.find(Printed(tree.Path("a.txt")) + ": left as it is: changed since the run"),
              std::string::npos)
        << errors;
    EXPECT_EQ(UndoRun().status, 2) << "nothing left to undo";
}

// After the first run no file holds "old", so the second run rewrites nothing. The empty FIND is
// refused with 2. Neither may replace the first run's undo data.
TEST_F(Undo, ARunThatChangesNothingKeepsTheUndoOfTheRunBefore) {
    ASSERT_EQ(RunWithBackup().status, 0) << errors;
    // Nothing left to change, and a refused run: the first run's backups stay.
    EXPECT_EQ(RunWithBackup().status, 0) << errors;
    EXPECT_EQ(RunCli("--backup " + FolderArgument(tree) + " \"*.txt\" \"\" new", &errors).status,
              2);
    EXPECT_EQ(UndoRun().status, 0) << errors;
    EXPECT_EQ(tree.Read("a.txt"), "old a");
    EXPECT_EQ(tree.Read("s/b.txt"), "old old b");
}

// A folder holding an empty record and no old versions makes undo exit with 2 and remove the
// folder.
TEST_F(Undo, ARunKilledBeforeItsRecordLeavesOnlyAFolderThatUndoClearsAway) {
    // The folder and an empty record are made before the first backup: a kill right there
    // leaves them and no old version.
    tree.Folder(".brennic-undo");
    tree.File(".brennic-undo/record", "");
    EXPECT_EQ(UndoRun().status, 2) << "nothing to put back";
    EXPECT_FALSE(UndoFolderExists());
    // A folder of that name holding files of someone else's keeps them.
    tree.Folder(".brennic-undo");
    tree.File(".brennic-undo/notes.txt", "mine");
    EXPECT_EQ(RunWithBackup().status, 0) << errors;
    EXPECT_EQ(UndoRun().status, 0) << errors;
    EXPECT_EQ(tree.Read(".brennic-undo/notes.txt"), "mine");
    EXPECT_EQ(tree.Read("a.txt"), "old a");
}

// -n together with --backup keeps nothing, and a run without --backup keeps nothing; so undo has
// nothing to do and exits with 2.
TEST_F(Undo, WithoutBackupAndInADryRunNothingIsKept) {
    EXPECT_EQ(RunCli("-n --backup " + FolderArgument(tree) + " \"*.txt\" old new").status, 0);
    EXPECT_FALSE(UndoFolderExists());
    EXPECT_EQ(RunCli(FolderArgument(tree) + " \"*.txt\" old new").status, 0);
    EXPECT_FALSE(UndoFolderExists());
    EXPECT_EQ(tree.EntryCount(""), 2);
    EXPECT_EQ(UndoRun().status, 2);
}

#if defined(_WIN32)
// What Explorer's Properties show of a program.
std::wstring VersionValue(const std::string& program, const wchar_t* name) {
    const std::wstring path = WideFromUtf8(program);
    DWORD ignored = 0;
    // Each failure step returns its own marker string, so a failed expectation shows which step
    // went wrong.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return L"<no version resource>";
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return L"<unreadable>";
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
    if (!VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) {
        return L"<missing>";
    }
    // The length returned here counts the terminating null, so one is dropped; a zero length gives
    // an empty string.
    return std::wstring(value, length > 0 ? length - 1 : 0);
}

TEST(Release, BothProgramsCarryAVersionResource) {
    const std::string cli = CliPath();
    // The windowed program is looked for in the same folder as the command-line binary.
    const std::string window = cli.substr(0, FolderPartLength(cli)) + "brennic.exe";
    for (const std::string& program : {cli, window}) {
        EXPECT_EQ(VersionValue(program, L"ProductName"), L"Brennic") << program;
        // The file version must equal the build's BRENNIC_VERSION, so both binaries carry the
        // version they were built with.
        EXPECT_EQ(VersionValue(program, L"FileVersion"), WideFromUtf8(BRENNIC_VERSION)) << program;
        EXPECT_NE(VersionValue(program, L"FileDescription").find(L"批量替换"), std::wstring::npos)
            << program;
    }
}
#endif

// Every malformed command line exits with 2 before touching any file; the checks after the loop
// confirm a.txt is unchanged and no file was added.
TEST(Cli, WrongArgumentsExitWithStatusTwoAndTouchNothing) {
    TempTree tree;
    tree.File("a.txt", "old");
    const std::string folder = FolderArgument(tree);
    for (const std::string& arguments :
         {folder + " \"*.txt\" old", folder + " \"*.txt\" old new extra",
          "--bogus " + folder + " \"*.txt\" old new",
          // Files at once: 1 to 64, a number and nothing else.
          "-j 0 " + folder + " \"*.txt\" old new", "-j 65 " + folder + " \"*.txt\" old new",
          "--jobs 2x " + folder + " \"*.txt\" old new", std::string("-j"),
          "-nj0 " + folder + " \"*.txt\" old new", "--jobs= " + folder + " \"*.txt\" old new",
          // Nothing to find: a walk for nothing that writes every file back.
          folder + " \"*.txt\" \"\" new",
          // A name cannot hold a folder separator.
          "--names " + folder + " \"*.txt\" old " + Quote("x/y")}) {
        EXPECT_EQ(RunCli(arguments).status, 2) << arguments;
    }
    EXPECT_EQ(tree.Read("a.txt"), "old");
    EXPECT_EQ(tree.EntryCount(""), 1);
    // Options as people type them.
    for (const char* options : {"-n -j8", "-nj 2", "-nj2", "-n --jobs=2", "-qn"}) {
        const Outcome o = RunCli(std::string(options) + " " + folder + " \"*.txt\" old new");
        EXPECT_EQ(o.status, 0) << options;
    }
    EXPECT_EQ(tree.Read("a.txt"), "old") << "each of them a dry run";
    // A FOLDER that is not there, or is a file, or is empty, is no run over nothing.
    for (const std::string& missing :
         {Quote(tree.Path("no-such-folder")), Quote(tree.Path("a.txt")), std::string("\"\"")}) {
        std::string errors;
        const Outcome o = RunCli(missing + " \"*.txt\" old new", &errors);
        EXPECT_EQ(o.status, 2) << missing;
        EXPECT_NE(errors.find("no such folder"), std::string::npos) << missing << ": " << errors;
        EXPECT_EQ(o.out, "") << missing;
    }
    EXPECT_EQ(tree.Read("a.txt"), "old");
    // --help succeeds with status 0 and prints the usage line naming the four positional
    // arguments.
    const Outcome help = RunCli("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("FOLDER PATTERN FIND REPLACE"), std::string::npos);
}

}  // namespace
