// The default mode's texts are the ANSI code page's bytes. On Windows a text is spelled in the
// code page exactly (GB18030's four bytes for what GBK lacks), never through argv's own
// conversion, which would have made "?" of it and found every "?" of the tree. On Linux the
// texts are the bytes as given.
#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"
#include "fixture.h"
#include "run_state.h"

namespace {

const std::string kKorean = "\xED\x95\x9C\xEA\xB5\xAD";           // 한국
const std::string kEmoji = "\xF0\x9F\x98\x80";                    // 😀
const std::string kOld = "\xE6\x97\xA7\xE5\x85\xAC\xE5\x8F\xB8";  // 旧公司
const std::string kNew = "\xE6\x96\xB0\xE5\x85\xAC\xE5\x8F\xB8";  // 新公司
const std::string kPinyin = "\xC7\x9A";                           // ǚ

// A tree where every "?" would be found if a text turned into question marks.
struct QuestionMarkTree {
    QuestionMarkTree() {
        tree.File("qq.txt", "what?? yes??");
        tree.File("fine.txt", "ok? fine?");
        tree.File("utf8.txt", kOld + " " + kKorean + " fine");
        std::string gbk;
        EXPECT_TRUE(SpellInAnsiCodePage(kOld + " " + kPinyin + " fine", gbk));
        tree.File("gbk.txt", gbk);
    }
    void ExpectUntouched(const std::string& what) const {
        EXPECT_EQ(tree.Read("qq.txt"), "what?? yes??") << what;
        EXPECT_EQ(tree.Read("fine.txt"), "ok? fine?") << what;
        EXPECT_EQ(tree.Read("utf8.txt"), kOld + " " + kKorean + " fine") << what;
    }
    TempTree tree;
};

TEST(CodePage, ATextGbkLacksTakesGb18030sSpellingNeverAQuestionMark) {
    // GBK has no Korean and no emoji; code page 936 writes them in GB18030's four bytes, as
    // a Chinese system's files hold them. Never "?": no "?" of the tree is found or written.
    struct Case {
        const char* what;
        std::string texts;  // UTF-8, through the wide command line
        bool changesGbk;    // the GBK file's " fine" becomes 😀 (94 39 FC 36)
    };
    const Case cases[] = {
        {"Korean find text", Argument(kKorean) + " X", false},
        {"emoji replacement", "fine " + Argument(kEmoji), true},
        {"Korean in the second of two pairs", "zzz no " + Argument(kKorean) + " X", false},
        {"emoji replacement of the second pair", "zzz no fine " + Argument(kEmoji), true},
    };
    for (const Case& c : cases) {
        QuestionMarkTree fixture;
        std::string gbk;
        ASSERT_TRUE(SpellInAnsiCodePage(kOld + " " + kPinyin + " ", gbk));
        std::string errors;
        const Outcome o =
            RunCli(FolderArgument(fixture.tree) + " \"*.txt\" " + c.texts, &errors, true);
        EXPECT_EQ(o.status, 0) << c.what << ": " << errors;
        EXPECT_EQ(fixture.tree.Read("qq.txt"), "what?? yes??") << c.what;
#if defined(_WIN32)
        if (c.changesGbk) {
            EXPECT_EQ(fixture.tree.Read("gbk.txt"), gbk + "\x94\x39\xFC\x36") << c.what;
        } else {
            fixture.ExpectUntouched(c.what);
            EXPECT_EQ(fixture.tree.Read("gbk.txt"), gbk + "fine") << c.what;
        }
#else
        (void)c.changesGbk;  // the bytes as given: the UTF-8 of the text
#endif
        EXPECT_EQ(fixture.tree.EntryCount(""), 4) << c.what;
    }
}

TEST(CodePage, TextModeTakesThoseTextsInUnicodeFiles) {
    QuestionMarkTree fixture;
    std::string errors;
    const Outcome o = RunCli("--text " + FolderArgument(fixture.tree) + " \"*.txt\" " +
                                 Argument(kKorean) + " " + Argument(kEmoji),
                             &errors, true);
    EXPECT_EQ(o.status, 0) << errors;
    EXPECT_EQ(fixture.tree.Read("utf8.txt"), kOld + " " + kEmoji + " fine");
    EXPECT_EQ(fixture.tree.Read("qq.txt"), "what?? yes??");
}

TEST(CodePage, EverythingTheCodePageSpellsStillReplacesInAGbkFile) {
    QuestionMarkTree fixture;
    // The narrow command line: GBK bytes, as a console of code page 936 passes them.
    std::string oldGbk, newGbk, pinyinGbk, expected;
    EXPECT_TRUE(SpellInAnsiCodePage(kOld, oldGbk));
    EXPECT_TRUE(SpellInAnsiCodePage(kNew, newGbk));
    EXPECT_TRUE(SpellInAnsiCodePage(kPinyin, pinyinGbk));
    EXPECT_TRUE(SpellInAnsiCodePage(kNew + " u fine", expected));
    std::string errors;
    const Outcome o = RunCli(FolderArgument(fixture.tree) + " \"*.txt\" " + Argument(oldGbk) + " " +
                                 Argument(newGbk) + " " + Argument(pinyinGbk) + " u",
                             &errors);
    EXPECT_EQ(o.status, 0) << errors;
    EXPECT_EQ(fixture.tree.Read("gbk.txt"), expected);
    EXPECT_EQ(fixture.tree.Read("qq.txt"), "what?? yes??");
}

TEST(CodePage, Gb18030CharactersAreNeverCut) {
    // 中文😀测试 𠀀 ཀ 6 9 2 a, as a Chinese system's GB18030 file holds it: the digits inside
    // 😀 (94 39 FC 36), 𠀀 (95 32 82 36) and ཀ (81 32 EE 38) are no digits of the text.
    const std::string file =
        "\xD6\xD0\xCE\xC4\x94\x39\xFC\x36\xB2\xE2\xCA\xD4\x20\x95\x32\x82\x36\x20\x81\x32\xEE"
        "\x38\x20\x36\x20\x39\x20\x32\x20\x61";
    const auto with = [&](std::size_t at, std::size_t length, const std::string& bytes) {
        return std::string(file).replace(at, length, bytes);
    };
    struct Case {
        std::string arguments;  // before FOLDER PATTERN, and after them
        std::string texts;
        std::string expected;
    };
    const Case cases[] = {
        {"", "6 X", with(23, 1, "X")},
        {"", "9 X", with(25, 1, "X")},
        {"", "2 X", with(27, 1, "X")},
        {"", "a Z", with(29, 1, "Z")},
        {"--text", "6 X", with(23, 1, "X")},
        {"--text", "9 X", with(25, 1, "X")},
        {"-e", Argument("\\d") + " " + Argument("#"), with(23, 5, "# # #")},
        // The characters themselves, as text.
        {"--text", Argument("\xF0\x9F\x98\x80") + " OK", with(4, 4, "OK")},        // 😀
        {"--text", Argument("\xF0\xA0\x80\x80") + " X", with(13, 4, "X")},         // 𠀀
        {"--text", Argument("\xE0\xBD\x80") + " X", with(18, 4, "X")},             // ཀ
        {"--text", Argument("\xE6\xB5\x8B\xE8\xAF\x95") + " X", with(8, 4, "X")},  // 测试
    // Two GBK characters in the code page (Linux: the bytes as given), and a text after a
    // four-byte one.
#if defined(_WIN32)
        {"", Argument("\xE6\xB5\x8B\xE8\xAF\x95") + " X", with(8, 4, "X")},
#else
        {"", Argument("\xB2\xE2\xCA\xD4") + " X", with(8, 4, "X")},
#endif
        {"--text", Argument("\xF0\x9F\x98\x80\xE6\xB5\x8B") + " X", with(4, 6, "X")},  // 😀测
    };
    for (const Case& c : cases) {
        TempTree tree;
        tree.File("gb.txt", file);
        std::string errors;
        const Outcome o = RunCli(c.arguments + " " + FolderArgument(tree) + " \"*.txt\" " + c.texts,
                                 &errors, true);
        EXPECT_EQ(o.status, 0) << c.arguments << " " << c.texts << ": " << errors;
        EXPECT_EQ(tree.Read("gb.txt"), c.expected) << c.arguments << " " << c.texts;
    }
}

TEST(CodePage, NamesTheCodePageCannotSpellReachAPipeWholeWithUtf8) {
    // A script reading --list through a pipe: by default in the code page (Korean and emoji
    // names cannot be spelled there), with --utf8 every name whole.
    TempTree tree;
    const std::string korean = kKorean + ".txt", emoji = "caf\xC3\xA9" + kEmoji + ".txt";
    tree.File(korean, "old");
    tree.File(emoji, "old");
    const std::string texts = FolderArgument(tree) + " \"*.txt\" old new";
    const Outcome o = RunCli("-n --list --utf8 " + texts, nullptr, true);
    EXPECT_EQ(o.status, 0);
    for (const std::string& name : {korean, emoji}) {
        EXPECT_NE(o.out.find("1\t" + tree.Path(name)), std::string::npos) << name << ": " << o.out;
    }
}

}  // namespace
