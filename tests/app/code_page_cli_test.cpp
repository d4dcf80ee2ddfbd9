// The default mode's texts are the ANSI code page's bytes. On Windows a text that the code
// page cannot spell is refused before anything is touched: argv's own conversion would have
// made "?" of it and found every "?" of the tree. On Linux the texts are the bytes as given.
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

TEST(CodePage, ATextTheCodePageCannotSpellIsRefusedAndNothingIsTouched) {
    struct Case {
        const char* what;
        std::string texts;  // UTF-8, through the wide command line
        const char* refusal;
    };
    const Case cases[] = {
        {"Korean find text", Argument(kKorean) + " X",
         "the find text cannot be written in code page 936: use --text"},
        {"emoji replacement", "fine " + Argument(kEmoji),
         "the replacement cannot be written in code page 936: use --text"},
        {"Korean in the second of two pairs", "zzz no " + Argument(kKorean) + " X",
         "the find text in argument 5 cannot be written in code page 936: use --text"},
        {"emoji replacement of the second pair", "zzz no fine " + Argument(kEmoji),
         "the replacement in argument 6 cannot be written in code page 936: use --text"},
    };
    for (const Case& c : cases) {
        QuestionMarkTree fixture;
        std::string errors;
        const Outcome o =
            RunCli(FolderArgument(fixture.tree) + " \"*.txt\" " + c.texts, &errors, true);
#if defined(_WIN32)
        EXPECT_EQ(o.status, 2) << c.what << ": " << errors;
        EXPECT_NE(errors.find(c.refusal), std::string::npos) << c.what << ": " << errors;
        EXPECT_EQ(o.out, "") << c.what;
        fixture.ExpectUntouched(c.what);
        EXPECT_EQ(fixture.tree.EntryCount(""), 4) << c.what;
#else
        // The bytes as given: the UTF-8 of the text, found only where the file holds it.
        (void)c.refusal;
        EXPECT_EQ(o.status, 0) << c.what << ": " << errors;
        EXPECT_EQ(fixture.tree.Read("qq.txt"), "what?? yes??") << c.what;
#endif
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
