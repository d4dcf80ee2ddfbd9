// Choosing line by line in the results window under Wine, driven as a user would: a tick on
// each changed line (Space), what 替换选中的文件 then leaves, the files sorted by a header click,
// rows copied with Ctrl+C, and a long line shown around its change.
#include "results_fixture.h"

#include <utility>
#include <vector>

namespace {

// Selects a changed line of the shown file and presses Space on it.
void ToggleLineWithSpace(int item) {
    ToggleWithSpace(item, kResultsLines);
    Pump(50);
}

void ShowLinesOfRow(int item) {
    ListView_SetItemState(ResultsControl(kResultsFiles), item, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    Pump(50);
}

TEST_F(Results, AnUntickedLineKeepsItsPlacesAndTheOtherLinesChange) {
    TempTree tree;
    std::string text, expected;
    for (int line = 1; line <= 5; ++line) {
        const std::string n = std::to_string(line);
        text += u8"第" + n + u8"行 旧公司\r\n";
        expected += u8"第" + n + (line == 3 ? u8"行 旧公司\r\n" : u8"行 新公司\r\n");
    }
    std::string gbk, le, gbkExpected, leExpected;
    ASSERT_TRUE(SpellInAnsiCodePage(text, gbk));
    ASSERT_TRUE(SpellInAnsiCodePage(expected, gbkExpected));
    ASSERT_TRUE(SpellUtf16(text, false, le));
    ASSERT_TRUE(SpellUtf16(expected, false, leExpected));
    tree.File("gbk.txt", gbk);
    tree.File("le.txt", "\xFF\xFE" + le);
    tree.File("utf8.txt", text);
    WriteControlUtf8(kTbp, tree.Root());
    WriteControlUtf8(kTbt1, u8"旧公司");
    WriteControlUtf8(kTbt2, u8"新公司");
    ClickWithMouse(kMatchByEncoding);
    ClickWithMouse(kPreview);
    ASSERT_NE(ResultsWindowHandle(), nullptr);
    ASSERT_TRUE(WaitUntilFilled());
    HWND files = ResultsControl(kResultsFiles);
    HWND lines = ResultsControl(kResultsLines);
    for (const wchar_t* name : {L"gbk.txt", L"le.txt", L"utf8.txt"}) {
        const int item = ItemNamed(name);
        ASSERT_GE(item, 0);
        ShowLinesOfRow(item);
        ASSERT_EQ(ListView_GetItemCount(lines), 5) << Utf8FromWide(name);
        EXPECT_EQ(CellText(files, item, 1), L"5");
        ToggleLineWithSpace(2);
        EXPECT_FALSE(ListView_GetCheckState(lines, 2)) << Utf8FromWide(name);
        EXPECT_EQ(CellText(files, item, 1), L"4/5") << Utf8FromWide(name);
    }
    // Every line unticked unticks the file; ticking the file ticks its lines again.
    const int utf8Item = ItemNamed(L"utf8.txt");
    ShowLinesOfRow(utf8Item);
    for (int line : {0, 1, 3, 4}) ToggleLineWithSpace(line);
    EXPECT_EQ(CellText(files, utf8Item, 1), L"0/5");
    EXPECT_FALSE(IsTickedRow(utf8Item)) << "no line ticked: the file is not";
    ToggleWithSpace(utf8Item);
    EXPECT_TRUE(IsTickedRow(utf8Item));
    EXPECT_EQ(CellText(files, utf8Item, 1), L"5");
    ShowLinesOfRow(utf8Item);
    for (int line = 0; line < 5; ++line) EXPECT_TRUE(ListView_GetCheckState(lines, line)) << line;
    ToggleLineWithSpace(2);
    EXPECT_EQ(CellText(files, utf8Item, 1), L"4/5");

    SummaryBoxCloser confirm(Utf8FromWide(kReplaceChosenTitle));
    SummaryBoxCloser summaries;
    ClickWithMouse(ResultsControl(kReplaceChosen));
    const std::vector<std::string> asked = confirm.Texts();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], u8"将在 3 个文件中替换 12 处。");
    EXPECT_EQ(summaries.Texts(), std::vector<std::string>{BuildSummaryText(3, 3, 12)});
    EXPECT_EQ(tree.Read("gbk.txt"), gbkExpected);
    EXPECT_EQ(tree.Read("le.txt"), "\xFF\xFE" + leExpected);
    EXPECT_EQ(tree.Read("utf8.txt"), expected);
}

// A real click on a column header of the upper list, later than a double click would be.
void ClickHeader(int column) {
    Pump(static_cast<int>(GetDoubleClickTime()) + 100);
    HWND header = ListView_GetHeader(ResultsControl(kResultsFiles));
    RECT rect;
    Header_GetItemRect(header, column, &rect);
    MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    ClickWithMouse(rect);
}

// A key pressed with Ctrl (or Alt) held, in the control that then has the focus.
void PressWith(WORD held, HWND control, WORD key) {
    SetForegroundWindow(ResultsWindowHandle());
    SetFocus(control);
    INPUT inputs[4] = {};
    const WORD keys[4] = {held, key, key, held};
    for (int i = 0; i < 4; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = keys[i];
        inputs[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(4, inputs, sizeof(INPUT));
    Pump(100);
}

// Ctrl+C in the list that has the focus, and what the clipboard then holds.
std::wstring CopyWithCtrlC(HWND list) {
    PressWith(VK_CONTROL, list, 'C');
    std::wstring text;
    if (OpenClipboard(nullptr)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* at = static_cast<const wchar_t*>(GlobalLock(data))) text = at;
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    return text;
}

std::wstring NativeWide(const std::string& relative) {
    return WideFromUtf8(NativeRelative(relative));
}

std::vector<std::wstring> RowNames() {
    std::vector<std::wstring> names;
    HWND files = ResultsControl(kResultsFiles);
    for (int item = 0; item < ListView_GetItemCount(files); ++item) {
        names.push_back(CellText(files, item, 0));
    }
    return names;
}

TEST_F(Results, AHeaderClickSortsTheFilesAndCtrlCCopiesARow) {
    TempTree tree;
    tree.File("a.txt", "foo\n");
    tree.File("b.txt", "foo foo foo\n");
    tree.File("c.txt", "foo\nfoo\n");
    SetUpRun(tree);
    ClickWithMouse(kPreview);
    ASSERT_NE(ResultsWindowHandle(), nullptr);
    ASSERT_TRUE(WaitUntilFilled());
    HWND files = ResultsControl(kResultsFiles);
    ClickHeader(1);  // 处数
    EXPECT_EQ(RowNames(), (std::vector<std::wstring>{L"a.txt", L"c.txt", L"b.txt"}));
    ClickHeader(1);
    EXPECT_EQ(RowNames(), (std::vector<std::wstring>{L"b.txt", L"c.txt", L"a.txt"}));
    HDITEMW column = {};
    column.mask = HDI_FORMAT;
    Header_GetItem(ListView_GetHeader(files), 1, &column);
    EXPECT_TRUE(column.fmt & HDF_SORTDOWN) << "the header shows the order";
    // The rows keep their own cells wherever they move.
    EXPECT_EQ(CellText(files, 0, 1), L"3");
    ClickHeader(0);  // 文件
    EXPECT_EQ(RowNames(), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt"}));

    const int b = ItemNamed(L"b.txt");
    ShowLinesOfRow(b);
    const std::wstring header = L"文件\t处数\t编码\t大小（字节）\t说明\t新名称\r\n";
    const auto row = [&tree](const char* name, const wchar_t* cells) {
        return WideFromUtf8(tree.Path(name)) + cells;
    };
    EXPECT_EQ(CopyWithCtrlC(files), header + row("b.txt", L"\t3\tASCII\t12\t\t\r\n"));
    HWND lines = ResultsControl(kResultsLines);
    ListView_SetItemState(lines, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(CopyWithCtrlC(lines),
              L"行号\t选中\t原文\t替换后\r\n1\t是\tfoo foo foo\tbar bar bar\r\n");
    // Ctrl+A, then Ctrl+C: every row, in the list's order.
    PressWith(VK_CONTROL, files, 'A');
    EXPECT_EQ(CopyWithCtrlC(files), header + row("a.txt", L"\t1\tASCII\t4\t\t\r\n") +
                                        row("b.txt", L"\t3\tASCII\t12\t\t\r\n") +
                                        row("c.txt", L"\t2\tASCII\t8\t\t\r\n"));
}

TEST_F(Results, TheKeyboardReachesEveryControlAndTheResultsGoToACsv) {
    TempTree tree;
    tree.File("a.txt", "foo\n=foo\n");
    tree.File("b.txt", "foo, \"foo\"\n");
    SetUpRun(tree);
    ClickWithMouse(kPreview);
    ASSERT_NE(ResultsWindowHandle(), nullptr);
    ASSERT_TRUE(WaitUntilFilled());
    HWND files = ResultsControl(kResultsFiles);
    // Tab and Shift+Tab: the files, their lines, then the buttons.
    SetForegroundWindow(ResultsWindowHandle());
    SetFocus(files);
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), ResultsControl(kResultsLines));
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), ResultsControl(kSelectAll));
    PressKey(VK_TAB, true);
    PressKey(VK_TAB, true);
    EXPECT_EQ(GetFocus(), files);
    // Alt+N is 全不选, Alt+A 全选, from wherever the focus is.
    // An unticked file's lines are unticked too, and the title counts what is ticked.
    const auto title = [] { return WideText(ResultsWindowHandle()); };
    PressWith(VK_MENU, files, 'N');
    EXPECT_FALSE(IsTickedRow(0));
    EXPECT_FALSE(IsTickedRow(1));
    EXPECT_EQ(CellText(files, ItemNamed(L"a.txt"), 1), L"0/2");
    EXPECT_NE(title().find(L"0/2 个文件，共 0/4 处"), std::wstring::npos) << Utf8FromWide(title());
    PressWith(VK_MENU, files, 'A');
    EXPECT_TRUE(IsTickedRow(0) && IsTickedRow(1));
    EXPECT_NE(title().find(L" 2 个文件，共 4 处"), std::wstring::npos) << Utf8FromWide(title());
    // The second line of a.txt unticked with Space: the title and the table say so.
    ShowLinesOfRow(ItemNamed(L"a.txt"));
    ToggleLineWithSpace(1);
    EXPECT_NE(title().find(L"共 3/4 处"), std::wstring::npos) << Utf8FromWide(title());
    const std::string csv = ResultsTable();
    const std::string a = tree.Path("a.txt"), bPath = tree.Path("b.txt");
    const std::string expected =
        std::string("\xEF\xBB\xBF") +
        u8"文件,处数,编码,大小（字节）,说明,新名称,行号,选中,原文,替换后\r\n" + a +
        ",1/2,ASCII,9,,,,,,\r\n" + a + u8",,,,,,1,是,foo,bar\r\n" + a +
        u8",,,,,,2,否,'=foo,'=bar\r\n" + bPath + ",2,ASCII,11,,,,,,\r\n" + bPath +
        u8",,,,,,1,是,\"foo, \"\"foo\"\"\",\"bar, \"\"bar\"\"\"\r\n";
    EXPECT_EQ(csv, expected);
}

TEST_F(Results, TheFilterNarrowsTheRowsAndKeepsTheTicksItHides) {
    TempTree tree;
    tree.File("a.txt", "foo");
    tree.File("b.txt", "foo");
    tree.Folder("sub");
    tree.File("sub/c.txt", "foo");
    SetUpRun(tree);
    ClickWithMouse(kPreview);
    ASSERT_NE(ResultsWindowHandle(), nullptr);
    ASSERT_TRUE(WaitUntilFilled());
    HWND filter = ResultsControl(kFilterBox);
    ASSERT_NE(filter, nullptr);
    SetWindowTextW(filter, L"SUB");  // any case
    Pump(50);
    EXPECT_EQ(RowNames(), std::vector<std::wstring>{NativeWide("sub/c.txt")});
    ToggleWithSpace(0);  // c.txt unticked while the others are hidden
    // Esc in the box empties it: every row again, c.txt still unticked.
    SetForegroundWindow(ResultsWindowHandle());
    SetFocus(filter);
    PressKey(VK_ESCAPE);
    ASSERT_NE(ResultsWindowHandle(), nullptr) << "the first Esc only empties the box";
    EXPECT_EQ(RowNames().size(), 3u);
    EXPECT_FALSE(IsTickedRow(ItemNamed(NativeWide("sub/c.txt"))));
    // a.txt unticked under a filter; b.txt, hidden by it, is still replaced.
    SetWindowTextW(filter, L"a.txt");
    Pump(50);
    ASSERT_EQ(RowNames(), std::vector<std::wstring>{L"a.txt"});
    ToggleWithSpace(0);
    SummaryBoxCloser confirm(Utf8FromWide(kReplaceChosenTitle));
    SummaryBoxCloser summaries;
    ClickWithMouse(ResultsControl(kReplaceChosen));
    EXPECT_EQ(confirm.Texts(), std::vector<std::string>{u8"将在 1 个文件中替换 1 处。"});
    EXPECT_EQ(summaries.Texts().size(), 1u);
    EXPECT_EQ(tree.Read("a.txt"), "foo");
    EXPECT_EQ(tree.Read("b.txt"), "bar");
    EXPECT_EQ(tree.Read("sub/c.txt"), "foo");
}

TEST_F(Results, AWholeRunByTheKeyboardAlone) {
    TempTree tree;
    tree.File("a.txt", "foo x\nfoo y\n");
    WriteControlUtf8(kTbp, tree.Root());  // a path's ":" and "\\" are keys of the layout
    // From the pattern box, Tab to the text boxes, and type.
    SetForegroundWindow(window);
    SetFocus(ControlHandle(kTbf));
    for (int i = 0; i < 4; ++i) PressKey(VK_TAB);
    ASSERT_EQ(Focused(), ControlHandle(kTbt1));
    for (WORD key : {'F', 'O', 'O'}) PressKey(key);
    PressKey(VK_TAB);
    PressKey(VK_TAB);
    ASSERT_EQ(Focused(), ControlHandle(kTbt2));
    for (WORD key : {'B', 'A', 'R'}) PressKey(key);
    PressKey('W', false, true);  // 全字匹配(&W)
    EXPECT_TRUE(IsTicked(kWholeWords));
    PressKey('P', false, true);  // 预览(&P)
    ASSERT_NE(ResultsWindowHandle(), nullptr);
    ASSERT_TRUE(WaitUntilFilled());
    // The file's row, then its first line unticked with Space.
    PressKey(VK_DOWN);
    PressKey(VK_TAB);
    ASSERT_EQ(GetFocus(), ResultsControl(kResultsLines));
    PressKey(VK_DOWN);
    PressKey(VK_SPACE);
    // Tab to 替换选中的文件, Enter, Enter on its question and on the summary.
    for (int i = 0; i < 3; ++i) PressKey(VK_TAB);
    ASSERT_EQ(GetFocus(), ResultsControl(kReplaceChosen));
    {
        DialogTyper typer(
            {{kReplaceChosenTitle, {VK_RETURN}}, {WideFromUtf8(SummaryTitle()), {VK_RETURN}}});
        PressKey(VK_RETURN);
        EXPECT_TRUE(typer.SawAll());
    }
    EXPECT_EQ(tree.Read("a.txt"), "foo x\nbar y\n");
    // Esc closes the results; 撤销(&U) in the main window puts the file back.
    PressKey(VK_ESCAPE);
    EXPECT_EQ(ResultsWindowHandle(), nullptr);
    {
        DialogTyper typer({{L"撤销完毕", {VK_RETURN}}});
        PressKey('U', false, true);
        EXPECT_TRUE(typer.SawAll());
    }
    EXPECT_EQ(tree.Read("a.txt"), "foo x\nfoo y\n");
}

TEST(LongLines, ALineWiderThanItsCellShowsItsChangeAmongItsFirstFortyCharacters) {
    // 200 characters, Chinese and ASCII, the change at character 120 of both texts.
    std::string head;
    for (int i = 0; i < 60; ++i) head += i % 2 ? "a" : u8"字";
    head += head;
    const std::string before = head + u8"旧公司" + std::string(77, 'x');
    const std::string after = head + u8"新公司" + std::string(77, 'x');
    PreviewLine line;
    line.before = before;
    line.after = after;
    MarkDifferences(line);
    const std::pair<std::string, std::vector<TextMark>> shown[] = {{before, line.beforeMarks},
                                                                   {after, line.afterMarks}};
    for (auto [text, marks] : shown) {
        CutBeforeFirstMark(text, marks, 20);
        ASSERT_FALSE(marks.empty());
        EXPECT_EQ(text.rfind(u8"…", 0), 0u) << "cut in front";
        // Characters before the change as shown: the ellipsis and twenty of the line's own.
        std::size_t characters = 0;
        for (std::size_t at = 0; at < marks.front().begin; ++at) {
            characters += (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        }
        EXPECT_EQ(characters, 21u);
    }
}

}  // namespace
