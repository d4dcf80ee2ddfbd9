// The pattern options of the window under Wine: where the boxes stand, how they grey
// "按编码匹配", a run with each of them, the box that refuses a bad pattern, and several pairs
// a line each ("每行一组") with its two refusals.
#include "window_fixture.h"

namespace {

TEST_F(Window, ThePatternBoxesStandInFreeSpaceOutsideTheTabCycle) {
    struct Expected {
        ControlId id;
        const wchar_t* text;
        int left, top;
    };
    const Expected boxes[] = {
        {kRegex, L"正则表达式(&R)", 8, 139},
        {kIgnoreCase, L"忽略大小写(&I)", 8, 212},
        {kWholeWords, L"全字匹配(&W)", 8, 234},
        {kPairPerLine, L"每行一组(&L)", 8, 163},
    };
    for (const Expected& b : boxes) {
        HWND box = ControlHandle(b.id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(WideText(box), b.text);
        RECT rect;
        GetWindowRect(box, &rect);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(rect.left, b.left) << b.id;
        EXPECT_EQ(rect.top, b.top) << b.id;
        EXPECT_EQ(GetWindowLongW(box, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX) << b.id;
        EXPECT_FALSE(GetWindowLongW(box, GWL_STYLE) & WS_TABSTOP) << b.id;
        EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "off at each start";
    }
    // No control overlaps another, the new ones included.
    ExpectNoOverlaps(k标签1, kPairPerLine);
    // Tab still walks only the nineteen controls' stops: from the last back to the first.
    SetFocus(ControlHandle(kTb2));
    // Focus starts on Tb2, the last stop; Tab wraps to Tbf, so no pattern box, none having
    // WS_TABSTOP, joins the cycle.
    PressKey(VK_TAB);
    EXPECT_EQ(Focused(), ControlHandle(kTbf));
}

TEST_F(Window, AnyPatternBoxTicksAndGreysMatchByEncodingUntilTheLastIsUnticked) {
    HWND byEncoding = ControlHandle(kMatchByEncoding);
    // Ticking regex ticks and greys 按编码匹配; whole words is ticked before regex is unticked, so the
    // box must stay grey until whole words goes too, then return enabled and unticked.
    ClickWithMouse(kRegex);
    EXPECT_EQ(SendMessageW(byEncoding, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(byEncoding));
    ClickWithMouse(kWholeWords);
    ClickWithMouse(kRegex);
    EXPECT_FALSE(IsWindowEnabled(byEncoding)) << "whole words still ticked";
    ClickWithMouse(kWholeWords);
    EXPECT_TRUE(IsWindowEnabled(byEncoding));
    EXPECT_EQ(SendMessageW(byEncoding, BM_GETCHECK, 0, 0), BST_UNCHECKED)
        << "the user's own choice";
}

TEST_F(Window, ARunWithEachPatternBox) {
    struct Case {
        ControlId box;
        const char* find;
        const char* replacement;
        std::string before, after;
    } cases[] = {
        {kRegex, u8"(\\d+)-(\\d+)", u8"$2-$1", u8"第 1-20 页", u8"第 20-1 页"},
        {kIgnoreCase, u8"hello", u8"hi", u8"Hello HELLO", u8"hi hi"},
        {kWholeWords, u8"公司", u8"X", u8"旧公司 公司", u8"旧公司 X"},
    };
    // Each case runs on a UTF-8 file and on the same text in the ANSI code page, and both must
    // change; regex swaps 1-20 to 20-1 through $2-$1, and whole words leaves 公司 inside 旧公司 alone.
    for (const Case& c : cases) {
        TempTree tree;
        tree.File("utf8.txt", c.before);
        std::string gbk;
        // Stops the case if the ANSI code page cannot hold the text.
        ASSERT_TRUE(SpellInAnsiCodePage(c.before, gbk));
        tree.File("gbk.txt", gbk);
        WriteControlUtf8(kTbp, tree.Root());
        WriteControlUtf8(kTbt1, c.find);
        WriteControlUtf8(kTbt2, c.replacement);
        ClickWithMouse(c.box);
        SummaryBoxCloser boxes;
        ClickWithMouse(kTb1);
        EXPECT_EQ(boxes.Texts().size(), 1u) << c.find;
        EXPECT_EQ(tree.Read("utf8.txt"), c.after) << c.find;
        std::string gbkAfter;
        ASSERT_TRUE(SpellInAnsiCodePage(c.after, gbkAfter));
        EXPECT_EQ(tree.Read("gbk.txt"), gbkAfter) << c.find;
        ClickWithMouse(c.box);  // unticked for the next case
    }
}

TEST_F(Window, ABadPatternIsRefusedInABoxOfItsOwnAndNothingRuns) {
    TempTree tree;
    tree.File("a.txt", "abc");
    WriteControlUtf8(kTbp, tree.Root());
    WriteControlUtf8(kTbt1, "(abc");
    WriteControlUtf8(kTbt2, "x");
    ClickWithMouse(kRegex);
    SummaryBoxCloser refusals(Utf8FromWide(kPatternErrorTitle));
    SummaryBoxCloser summaries;
    ClickWithMouse(kTb1);
    const std::vector<std::string> shown = refusals.Texts();
    ASSERT_EQ(shown.size(), 1u);
    // "(abc" lacks its closing parenthesis; it has four characters and the message names the
    // fifth.
    EXPECT_NE(shown[0].find(u8"查找内容有误（第 5 个字符）"), std::string::npos) << shown[0];
    EXPECT_TRUE(summaries.Texts().empty()) << "no summary: no run";
    EXPECT_EQ(tree.Read("a.txt"), "abc");

    WriteControlUtf8(kTbt1, "(a)");
    // "$2" refers to a group that "(a)" lacks, so the replacement is refused at its first
    // character.
    WriteControlUtf8(kTbt2, "$2");
    SummaryBoxCloser again(Utf8FromWide(kPatternErrorTitle));
    ClickWithMouse(kTb1);
    const std::vector<std::string> second = again.Texts();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0].find(u8"替换内容有误（第 1 个字符）"), std::string::npos) << second[0];
    EXPECT_EQ(tree.Read("a.txt"), "abc");
}

TEST_F(Window, PairsALineEachSwapInOnePassAlsoWithTheOtherBoxes) {
    struct Case {
        ControlId alsoTicked;  // kPairPerLine alone: the default mode, the ANSI bytes
        bool utf8File;
    } cases[] = {{kPairPerLine, false}, {kIgnoreCase, true}};
    for (const Case& c : cases) {
        TempTree tree;
        // 甲→乙 and 乙→甲 must apply in one pass; 甲 and 乙 occur five times, so five replacements per
        // file, ten when the UTF-8 file is there too.
        const std::string before = u8"甲乙 甲 乙甲", after = u8"乙甲 乙 甲乙";
        std::string gbkBefore, gbkAfter;
        ASSERT_TRUE(SpellInAnsiCodePage(before, gbkBefore));
        ASSERT_TRUE(SpellInAnsiCodePage(after, gbkAfter));
        tree.File("gbk.txt", gbkBefore);
        if (c.utf8File) tree.File("utf8.txt", before);
        WriteControlUtf8(kTbp, tree.Root());
        // A swap: in two runs it could not be done; the trailing line end counts no line.
        WriteControlUtf8(kTbt1, u8"甲\r\n乙\r\n");
        WriteControlUtf8(kTbt2, u8"乙\r\n甲");
        // The pair box is ticked first, then the other box when a case names one; both are
        // unticked the same way at the end so the next case starts clean.
        ClickWithMouse(kPairPerLine);
        if (c.alsoTicked != kPairPerLine) ClickWithMouse(c.alsoTicked);
        SummaryBoxCloser boxes;
        ClickWithMouse(kTb1);
        const std::vector<std::string> shown = boxes.Texts();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(u8"替换的地方达 " + std::string(c.utf8File ? "10" : "5")),
                  std::string::npos)
            << shown[0];
        EXPECT_EQ(tree.Read("gbk.txt"), gbkAfter);
        if (c.utf8File) {
            EXPECT_EQ(tree.Read("utf8.txt"), after);
        }
        ClickWithMouse(kPairPerLine);
        if (c.alsoTicked != kPairPerLine) ClickWithMouse(c.alsoTicked);
    }
}

TEST_F(Window, PairsALineEachRefuseUnequalLinesAnEmptyFindLineAndABadPattern) {
    struct Case {
        const char* finds;
        const char* replacements;
        const char* said;
        bool regex;
    } cases[] = {
        {"a\r\nb\r\nc", "x\r\ny", u8"要替换的字符有 3 行，被替换为有 2 行", false},
        {"a\r\n\r\nc", "x\r\ny\r\nz", u8"第 2 行是空的", false},
        {"a\r\n(b", "x\r\ny", u8"查找内容有误（第 2 行，", true},
    };
    for (const Case& c : cases) {
        TempTree tree;
        tree.File("a.txt", "abc");
        WriteControlUtf8(kTbp, tree.Root());
        WriteControlUtf8(kTbt1, c.finds);
        WriteControlUtf8(kTbt2, c.replacements);
        ClickWithMouse(kPairPerLine);
        // Regex is ticked only for the case with the bad pattern, and unticked again after it.
        if (c.regex) ClickWithMouse(kRegex);
        SummaryBoxCloser refusals(Utf8FromWide(kPatternErrorTitle));
        SummaryBoxCloser summaries;
        ClickWithMouse(kTb1);
        const std::vector<std::string> shown = refusals.Texts();
        ASSERT_EQ(shown.size(), 1u) << c.said;
        EXPECT_NE(shown[0].find(c.said), std::string::npos) << shown[0];
        EXPECT_TRUE(summaries.Texts().empty()) << "no summary: no run";
        EXPECT_EQ(tree.Read("a.txt"), "abc");
        ClickWithMouse(kPairPerLine);
        if (c.regex) ClickWithMouse(kRegex);
    }
}

}  // namespace
