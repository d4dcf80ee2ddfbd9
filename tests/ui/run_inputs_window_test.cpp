// What a run takes from the window. The default mode matches the ANSI code page's bytes: a
// text GBK cannot spell takes GB18030's four bytes, never "?"; with "按编码匹配" the same texts
// replace in Unicode files, and what GBK spells still replaces. The pattern box takes a list with
// exclusions, and the folders of version control are never entered.
#include "window_fixture.h"

namespace {

// Holds literal question marks, and no find text below contains one, so any change to qq.txt could
// only come from a find text spelled as "?".
const std::string kQuestionMarks = "what?? yes??";
const std::string kFine = "ok? fine?";

// Each case gets a fresh tree, but the window lives on through all of them; a case that ticks
// kPairPerLine before its run unticks it afterwards so that the next case starts from the same
// boxes.
TEST_F(Window, ATextGbkLacksTakesGb18030sSpellingNeverAQuestionMark) {
    struct Case {
        const char* find;
        const char* replacement;
        bool pairPerLine;
        // Raw bytes, because fine.txt is rewritten in the ANSI code page's bytes; the first and
        // last cases leave it as kFine.
        std::string fineAfter;  // what fine.txt holds after the run
    } cases[] = {
        {u8"한국", "X", false, kFine},
        {"fine", u8"😀", false, "ok? \x94\x39\xFC\x36?"},
        {"zzz\r\nfine\r\n", u8"no\r\n好ß", true, "ok? \xBA\xC3\x81\x30\x89\x38?"},
        {u8"旧\r\n한", u8"新\r\nX", true, kFine},
    };
    for (const Case& c : cases) {
        TempTree tree;
        tree.File("qq.txt", kQuestionMarks);
        tree.File("fine.txt", kFine);
        WriteControlUtf8(kTbp, tree.Root());
        WriteControlUtf8(kTbt1, c.find);
        WriteControlUtf8(kTbt2, c.replacement);
        if (c.pairPerLine) ClickWithMouse(kPairPerLine);
        // Both closers are made before the click that raises the boxes: refusals takes the
        // pattern-error box by its title, summaries the run's summary, and an empty refusals list
        // means the find text was accepted.
        SummaryBoxCloser refusals(Utf8FromWide(kPatternErrorTitle));
        SummaryBoxCloser summaries;
        ClickWithMouse(kTb1);
        EXPECT_TRUE(refusals.Texts().empty()) << c.find;
        EXPECT_EQ(summaries.Texts().size(), 1u) << c.find;
        EXPECT_EQ(tree.Read("qq.txt"), kQuestionMarks) << c.find << ": no \"?\" found";
        EXPECT_EQ(tree.Read("fine.txt"), c.fineAfter) << c.find;
        if (c.pairPerLine) ClickWithMouse(kPairPerLine);
    }
}

// utf8.txt holds Korean, which gbk.txt cannot hold, so gbkBefore omits it; in the default mode the
// UTF-8 file keeps its text because the run matches the ANSI code page's bytes.
TEST_F(Window, MatchByEncodingTakesThoseTextsAndGbkTextsStillReplaceAsBytes) {
    const std::string before = u8"旧公司 한국 fine ǚ", gbkBefore = u8"旧公司 fine ǚ";
    struct Case {
        bool byEncoding;
        const char* find;
        const char* replacement;
        std::string utf8After, gbkAfter;
    } cases[] = {
        {true, u8"한국", u8"😀", u8"旧公司 😀 fine ǚ", gbkBefore},
        {false, u8"旧公司", u8"新公司", before, u8"新公司 fine ǚ"},
        {false, u8"ǚ", "u", before, u8"旧公司 fine u"},
    };
    for (const Case& c : cases) {
        TempTree tree;
        tree.File("utf8.txt", before);
        std::string gbk, gbkAfter;
        ASSERT_TRUE(SpellInAnsiCodePage(gbkBefore, gbk));
        // c.gbkAfter is written as UTF-8 and turned into ANSI bytes here, so the file is compared
        // byte for byte.
        ASSERT_TRUE(SpellInAnsiCodePage(c.gbkAfter, gbkAfter));
        tree.File("gbk.txt", gbk);
        tree.File("qq.txt", kQuestionMarks);
        WriteControlUtf8(kTbp, tree.Root());
        WriteControlUtf8(kTbt1, c.find);
        WriteControlUtf8(kTbt2, c.replacement);
        // Ticked only for this case and unticked again at the end of the loop.
        if (c.byEncoding) ClickWithMouse(kMatchByEncoding);
        SummaryBoxCloser summaries;
        ClickWithMouse(kTb1);
        EXPECT_EQ(summaries.Texts().size(), 1u) << c.find;
        EXPECT_EQ(tree.Read("utf8.txt"), c.utf8After) << c.find;
        EXPECT_EQ(tree.Read("gbk.txt"), gbkAfter) << c.find;
        EXPECT_EQ(tree.Read("qq.txt"), kQuestionMarks) << c.find;
        if (c.byEncoding) ClickWithMouse(kMatchByEncoding);
    }
}

TEST_F(Window, ThePatternBoxTakesAListAndVersionControlIsNeverEntered) {
    TempTree tree;
    for (const char* folder : {".svn", ".git", "node_modules", "sub"}) tree.Folder(folder);
    for (const char* file : {".svn/x.htm", ".git/config", "node_modules/m.htm", "sub/a.htm",
                             "a.html", "x.min.js", "x.js", "b.txt"}) {
        tree.File(file, "foo");
    }
    SetUpRun(tree);
    // Spaces around items are allowed; "!*.min.js" takes x.min.js out of "*.js", and
    // "!node_modules\\" takes out the folder, while .svn and .git stay out though .svn/x.htm
    // matches "*.htm"; hence three files with one change each.
    WriteControlUtf8(kTbf, u8" *.htm; *.html;*.js;!*.min.js;!node_modules\\");
    SummaryBoxCloser summaries;
    ClickWithMouse(kTb1);
    const std::vector<std::string> shown = summaries.Texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], BuildSummaryText(3, 3, 3));
    for (const char* treated : {"sub/a.htm", "a.html", "x.js"}) {
        EXPECT_EQ(tree.Read(treated), "bar") << treated;
    }
    for (const char* left :
         {".svn/x.htm", ".git/config", "node_modules/m.htm", "x.min.js", "b.txt"}) {
        EXPECT_EQ(tree.Read(left), "foo") << left;
    }

    // "*.*", one of the box's own patterns: everything but version control.
    WriteControlUtf8(kTbf, "*.*");
    // A second run on the same tree: the three files already hold "bar", so only b.txt is newly
    // changed.
    SummaryBoxCloser again;
    ClickWithMouse(kTb1);
    ASSERT_EQ(again.Texts().size(), 1u);
    EXPECT_EQ(tree.Read("b.txt"), "bar");
    EXPECT_EQ(tree.Read(".svn/x.htm"), "foo");
    EXPECT_EQ(tree.Read(".git/config"), "foo");
}

TEST_F(Window, AListItemThatNamesNothingIsRefusedInABoxOfItsOwn) {
    TempTree tree;
    tree.File("a.txt", "foo");
    SetUpRun(tree);
    // The lone "!" excludes nothing, and the whole run is refused before any file is touched.
    WriteControlUtf8(kTbf, "*.txt;!");
    SummaryBoxCloser refusals(Utf8FromWide(kPatternErrorTitle));
    SummaryBoxCloser summaries;
    ClickWithMouse(kTb1);
    const std::vector<std::string> shown = refusals.Texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(u8"替换文件的类型中的「!」"), std::string::npos) << shown[0];
    EXPECT_TRUE(summaries.Texts().empty()) << "no summary: no run";
    EXPECT_EQ(tree.Read("a.txt"), "foo");
}

}  // namespace

TEST_F(Window, FileChoiceByKeyboardLimitsTheRunAndTheSummarySaysWhatItLeft) {
    TempTree tree;
    tree.File("new.txt", "foo");
    tree.File("old.txt", "foo");
    {  // old.txt last written 30 days ago
        // The handle only needs to write attributes, and passing nullptr for the creation and
        // access times in SetFileTime leaves them as they are.
        HANDLE file = CreateFileW(WideFromUtf8(tree.Path("old.txt")).c_str(), FILE_WRITE_ATTRIBUTES,
                                  0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER ticks{{now.dwLowDateTime, now.dwHighDateTime}};
        // FILETIME counts 100-nanosecond units, so 30 days is 30 × 24 × 3600 seconds × 10,000,000,
        // taken off the present time.
        ticks.QuadPart -= 30ULL * 24 * 3600 * 10000000;
        const FILETIME old{ticks.LowPart, ticks.HighPart};
        ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &old));
        CloseHandle(file);
    }
    // Esc leaves the dialog without a change.
    {
        // Esc after typing '7' discards it, and the caption check below shows that no choice was
        // kept.
        DialogTyper typer({{L"筛选", {'7', VK_ESCAPE}}});
        ClickWithMouse(kFileChoice);
        ASSERT_TRUE(typer.SawAll());
        Pump(100);
    }
    EXPECT_EQ(WideText(ControlHandle(kFileChoice)), L"筛选(&F)…");
    // 7d in 修改时间 从 (the field that has the focus), Alt+T ticks 保留修改时间, Enter is 确定.
    {
        DialogTyper typer({{L"筛选", {'7', 'D', kAlt | 'T', VK_RETURN}}});
        ClickWithMouse(kFileChoice);
        ASSERT_TRUE(typer.SawAll());
        Pump(100);
    }
    // Once the dialog is confirmed, the button's caption carries a count, where after Esc it had
    // none.
    EXPECT_EQ(WideText(ControlHandle(kFileChoice)), L"筛选(2)(&F)…");
    EXPECT_EQ(GetFocus(), ControlHandle(kFileChoice)) << "the focus back on the button";
    SetUpRun(tree);
    SummaryBoxCloser boxes;
    Click(kTb1);
    const std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The summary names what the choice skipped, and old.txt keeps "foo" because its last write is
    // older than 7 days.
    EXPECT_NE(texts[0].find(u8"筛选跳过：1 个文件（修改时间）"), std::string::npos) << texts[0];
    EXPECT_EQ(tree.Read("new.txt"), "bar");
    EXPECT_EQ(tree.Read("old.txt"), "foo");
    // The choice is reset to a default-constructed WindowFileChoice so that later tests in the
    // process run without this filter.
    FileChoiceOfWindow() = WindowFileChoice();  // the window's choice outlives this test
}
