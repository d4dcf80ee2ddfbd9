// A tree moved to another encoding through whole runs (both builds): every text file of every
// kind to each encoding and back to UTF-8 equal to what it was, binary files untouched, a file
// that cannot be carried over left byte for byte and named, a match cut by the 1 MiB read while
// converting, and undo.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform.h"
#include "replacement_run.h"
#include "run_state.h"
#include "run_support.h"
#include "spelled.h"
#include "text_encoding.h"
#include "transcoder.h"
#include "undo_record.h"
#include "undo_run.h"
#include "walker.h"

namespace {

struct Left {
    FileProblem problem;
    std::string detail;
};

struct Converted {
    std::map<std::string, Left> left;  // by name under the tree
    std::int64_t filesConverted = 0, filesMatched = 0, placesReplaced = 0, filesReplaced = 0;
};

// A run over tree: converting to target, replacing find by replacement when given; found, when
// given, is told of each file.
Converted Convert(const TempTree& tree, Encoding target, const std::string& find = "",
                  const std::string& replacement = "", bool backup = false,
                  std::function<void(const FileFinding&)> found = {}) {
    Converted converted;
    TestObserver observer;
    observer.left = [&](const Text& path, FileProblem problem, const FileFailure& failure) {
        converted.left[path.substr(tree.Root().size())] = {problem, failure.detail};
    };
    observer.found = std::move(found);
    RunInputs inputs;
    inputs.switches.keepBackups = backup;
    inputs.jobs = 2;
    inputs.folder = tree.Root();
    inputs.pattern = "*.*";
    inputs.find = find;
    inputs.replacement = replacement;
    inputs.convert = true;
    inputs.toEncoding = target;
    RunState state;
    EXPECT_EQ(StartReplacement(inputs, state, RunDisplay(), &observer), RunOutcome::Finished);
    converted.filesConverted = state.filesConverted;
    converted.filesMatched = state.filesMatched;
    converted.placesReplaced = state.placesReplaced;
    converted.filesReplaced = state.filesReplaced;
    return converted;
}

const std::string kText = u8"旧公司的网站\r\n第二行 ABC\n";

}  // namespace

TEST(Conversion, EveryKindToEachEncodingAndBackIsTheSameText) {
    const Encoding kinds[] = {Encoding::Utf8, Encoding::Utf8Bom, Encoding::Ansi, Encoding::Utf16Le,
                              Encoding::Utf16Be};
    const std::string binary("PK\x03\x04\x00\x00 \xBE\xC9", 10);
    for (const Encoding target : kinds) {
        TempTree tree;
        for (const Encoding kind : kinds) {
            tree.File("k" + std::to_string(static_cast<int>(kind)) + ".txt", Spelled(kind, kText));
        }
        tree.File("ascii.txt", "plain\n");
        tree.File("binary.dat", binary);
        const Converted converted = Convert(tree, target);
        EXPECT_TRUE(converted.left.empty());
        for (const Encoding kind : kinds) {
            EXPECT_EQ(tree.Read("k" + std::to_string(static_cast<int>(kind)) + ".txt"),
                      Spelled(target, kText))
                << static_cast<int>(kind) << " -> " << static_cast<int>(target);
        }
        EXPECT_EQ(tree.Read("ascii.txt"), Spelled(target, "plain\n"));
        EXPECT_EQ(tree.Read("binary.dat"), binary);
        // Each text file but the one already in the target; ASCII where its bytes change.
        const bool asciiChanges = target != Encoding::Utf8 && target != Encoding::Ansi;
        EXPECT_EQ(converted.filesConverted, 4 + (asciiChanges ? 1 : 0));
        EXPECT_EQ(converted.filesReplaced, 0);

        Convert(tree, Encoding::Utf8);
        for (const Encoding kind : kinds) {
            EXPECT_EQ(tree.Read("k" + std::to_string(static_cast<int>(kind)) + ".txt"), kText);
        }
        EXPECT_EQ(tree.Read("ascii.txt"), "plain\n");
    }
}

TEST(Conversion, AFileThatCannotBeCarriedOverIsLeftByteForByteAndNamed) {
    TempTree tree;
    std::string gbk;
    ASSERT_TRUE(SpellInAnsiCodePage(u8"第一行\n第二行\n", gbk));
    const std::string damaged = gbk + "\xFF\xFF end\n";
    tree.File("damaged.txt", damaged);
    tree.File("emoji.txt", u8"a\nb\n😀 c\n");
    Converted run = Convert(tree, Encoding::Utf8);
    std::map<std::string, Left> left = run.left;
    ASSERT_EQ(left.count("damaged.txt"), 1u);
    EXPECT_EQ(left["damaged.txt"].problem, FileProblem::NotTextOfItsEncoding);
    EXPECT_EQ(left["damaged.txt"].detail, "GBK\t3");
    EXPECT_EQ(tree.Read("damaged.txt"), damaged);

    run = Convert(tree, Encoding::Ansi);
    left = run.left;
    ASSERT_EQ(left.count("emoji.txt"), 1u);
    EXPECT_EQ(left["emoji.txt"].problem, FileProblem::UnwritableInNewEncoding);
    EXPECT_EQ(left["emoji.txt"].detail, u8"😀\t3\tGBK");
    EXPECT_EQ(tree.Read("emoji.txt"), u8"a\nb\n😀 c\n");
    EXPECT_EQ(run.filesConverted, 0);
}

TEST(Conversion, AMatchCutByTheReadSizeIsReplacedWhileConvertingAndUndoPutsTheBytesBack) {
    // 中 takes two bytes in GBK: 旧公司 begins two bytes before the first MiB ends.
    std::string text;
    for (int i = 0; i < (1 << 19) - 1; ++i) text += u8"中";
    text += u8"旧公司\r\n尾";
    std::string gbk;
    ASSERT_TRUE(SpellInAnsiCodePage(text, gbk));
    ASSERT_EQ(gbk.find(Spelled(Encoding::Ansi, u8"旧公司")), (1u << 20) - 2);
    TempTree tree;
    tree.File("big.txt", gbk);
    const Converted run = Convert(tree, Encoding::Utf8, u8"旧公司", u8"新公司", true);
    EXPECT_TRUE(run.left.empty());
    std::string expected = text;
    expected.replace(expected.find(u8"旧公司"), std::string(u8"旧公司").size(), u8"新公司");
    EXPECT_EQ(tree.Read("big.txt"), expected);
    EXPECT_EQ(run.filesMatched, 1);
    EXPECT_EQ(run.placesReplaced, 1);
    EXPECT_EQ(run.filesConverted, 1);

    const UndoOutcome undone = UndoLastRun(tree.Root(), nullptr);
    EXPECT_EQ(undone.restored, 1);
    EXPECT_EQ(tree.Read("big.txt"), gbk);
}

TEST(Conversion, ADeclarationOfTheOldEncodingIsToldUnlessAPairFixesIt) {
    const struct {
        const char* name;
        const char* text;
        const char* declares;
    } cases[] = {
        {"page.htm",
         u8"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\">\n旧公司",
         "gb2312"},
        {"data.xml", u8"<?xml version=\"1.0\" encoding=\"GBK\"?>\n<a>旧公司</a>", "gbk"},
        {"site.css", u8"@charset \"gbk\";\n/* 旧公司 */", "gbk"},
        {"ok.htm", u8"<meta charset=\"utf-8\">\n旧公司", ""},
        {"none.txt", u8"旧公司 encoding=\"GBK\" outside a declaration", ""},
    };
    TempTree tree;
    for (const auto& c : cases) {
        std::string gbk;
        ASSERT_TRUE(SpellInAnsiCodePage(c.text, gbk));
        tree.File(c.name, gbk);
    }
    std::map<std::string, std::string> told;
    Text root = tree.Root();
    const auto tell = [&](const FileFinding& finding) {
        told[finding.path.substr(root.size())] = finding.declares;
    };
    EXPECT_EQ(Convert(tree, Encoding::Utf8, "", "", false, tell).filesConverted, 5);
    for (const auto& c : cases) EXPECT_EQ(told[c.name], c.declares) << c.name;

    // The recipe for a site: the declaration's pair in the same run, and nothing is told.
    TempTree site;
    std::string gbk;
    ASSERT_TRUE(SpellInAnsiCodePage(cases[0].text, gbk));
    site.File("page.htm", gbk);
    told.clear();
    root = site.Root();
    Convert(site, Encoding::Utf8, "charset=GB2312", "charset=utf-8", false, tell);
    EXPECT_EQ(told["page.htm"], "");
    EXPECT_EQ(site.Read("page.htm"),
              u8"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n旧公司");
}

TEST(Conversion, AFileAnotherProgramWritesMeanwhileKeepsThatProgramsContent) {
    TempTree tree;
    tree.File("busy.txt", Spelled(Encoding::Ansi, kText));
    // Right before the swap another program puts a new file in its place: it must stay.
    bool replaced = false;
    SetBeforeReplaceHook(
        [&](const Text& target) { replaced = ReplaceByOtherFile(target, "written meanwhile\n"); });
    const Converted run = Convert(tree, Encoding::Utf8);
    std::map<std::string, Left> left = run.left;
    SetBeforeReplaceHook(nullptr);
    if (!replaced) {
#if defined(_WIN32)
        // The file was open for the rewrite: the other writer was refused, lost nothing, and
        // the conversion went through.
        EXPECT_EQ(tree.Read("busy.txt"), kText);
        EXPECT_EQ(run.filesConverted, 1);
#else
        ADD_FAILURE() << "POSIX lets the other program change the file";
#endif
        return;
    }
    ASSERT_EQ(left.count("busy.txt"), 1u);
    EXPECT_EQ(left["busy.txt"].problem, FileProblem::Changed);
    EXPECT_EQ(tree.Read("busy.txt"), "written meanwhile\n");
    EXPECT_EQ(run.filesConverted, 0);
}
