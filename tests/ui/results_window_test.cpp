// The results window of "预览" under Wine, driven as a user would: the rows, counts, encodings
// and reasons a dry run found; the changed lines of a GBK file shown as Chinese; only the
// ticked files replaced, a file edited after the preview left and marked; undo afterwards; a
// bad pattern refused with no window; a stop in the middle of a large preview.
#include "window_fixture.h"
// After windows.h, which the fixture brings.
#include <commctrl.h>

#include "results_lists.h"
#include "results_window.h"

namespace {

std::wstring CellText(HWND list, int item, int column) {
    wchar_t buffer[1024] = L"";
    LVITEMW cell = {};
    cell.iSubItem = column;
    cell.pszText = buffer;
    cell.cchTextMax = 1024;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(&cell));
    return buffer;
}

HWND ResultsControl(int id) {
    return GetDlgItem(ResultsWindowHandle(), id);
}

int ItemNamed(const std::wstring& name) {
    HWND files = ResultsControl(kResultsFiles);
    for (int item = 0; item < ListView_GetItemCount(files); ++item) {
        if (CellText(files, item, 0) == name) return item;
    }
    return -1;
}

bool IsTickedRow(int item) {
    return ListView_GetCheckState(ResultsControl(kResultsFiles), item) != FALSE;
}

// Selects a row and presses Space on it, which ticks or unticks it.
void ToggleWithSpace(int item) {
    HWND files = ResultsControl(kResultsFiles);
    SetForegroundWindow(ResultsWindowHandle());
    SetFocus(files);
    ListView_SetItemState(files, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump(50);
    PressKey(VK_SPACE);
}

bool WaitUntilFilled(int milliseconds = 20000) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    while (GetTickCount() < end) {
        Pump(20);
        if (ResultsWindowHandle() && !IsPreviewFilling() &&
            !IsWindowEnabled(ResultsControl(kStopPreview))) {
            return true;
        }
    }
    return false;
}

class Results : public Window {
  protected:
    void TearDown() override {
        if (ResultsWindowHandle()) DestroyWindow(ResultsWindowHandle());
        Window::TearDown();
    }
};

TEST_F(Results, ThePreviewButtonEndsTheRowOfCommandsInAColumnOfItsOwn) {
    HWND preview = ControlHandle(kPreview);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(WideText(preview), L"预览");
    RECT rect, client;
    GetWindowRect(preview, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 364);
    EXPECT_EQ(rect.top, 281);
    GetClientRect(window, &client);
    EXPECT_LE(rect.right, client.right) << "inside the window";
    EXPECT_FALSE(GetWindowLongW(preview, GWL_STYLE) & WS_TABSTOP) << "the Tab cycle stays";
    ExpectNoOverlaps(k标签1, kPreview);
}

TEST_F(Results, ShowsWhatARunWouldDoAndReplacesOnlyTheTickedFiles) {
    TempTree tree;
    const std::string text = u8"第一行\r\n这是旧公司的网站\r\n没有\r\n";
    std::string gbk, le;
    ASSERT_TRUE(SpellInAnsiCodePage(text, gbk));
    ASSERT_TRUE(SpellUtf16(text, false, le));
    tree.Folder("sub");
    tree.File("gbk.txt", gbk);
    tree.File("utf8.txt", text);
    tree.File("sub/le.txt", "\xFF\xFE" + le);
    tree.File("none.txt", "nothing");
    tree.MakeOld("utf8.txt");
    const std::int64_t utf8Time = tree.ModifiedTime("utf8.txt");
    WriteControlUtf8(kTbp, tree.Root());
    WriteControlUtf8(kTbt1, u8"旧公司");
    WriteControlUtf8(kTbt2, u8"新公司");
    ClickWithMouse(kMatchByEncoding);
    ClickWithMouse(kPreview);
    ASSERT_NE(ResultsWindowHandle(), nullptr);
    ASSERT_TRUE(WaitUntilFilled());
    EXPECT_EQ(WideText(ResultsWindowHandle()).rfind(L"预览", 0), 0u);
    EXPECT_NE(WideText(ResultsWindowHandle()).find(L"3 个文件，共 3 处"), std::wstring::npos)
        << Utf8FromWide(WideText(ResultsWindowHandle()));
    HWND files = ResultsControl(kResultsFiles);
    ASSERT_EQ(ListView_GetItemCount(files), 3);
    const struct {
        const wchar_t* name;
        const wchar_t* kind;
    } expected[] = {{L"gbk.txt", L"GBK"}, {L"utf8.txt", L"UTF-8"}, {L"sub\\le.txt", L"UTF-16 LE"}};
    for (const auto& row : expected) {
        const int item = ItemNamed(row.name);
        ASSERT_GE(item, 0) << Utf8FromWide(row.name);
        EXPECT_EQ(CellText(files, item, 1), L"1");
        EXPECT_EQ(CellText(files, item, 2), row.kind);
        EXPECT_TRUE(IsTickedRow(item));
    }
    // The changed line of the GBK file, as Chinese.
    const int gbkItem = ItemNamed(L"gbk.txt");
    ListView_SetItemState(files, gbkItem, LVIS_SELECTED, LVIS_SELECTED);
    Pump(50);
    HWND lines = ResultsControl(kResultsLines);
    ASSERT_EQ(ListView_GetItemCount(lines), 1);
    EXPECT_EQ(CellText(lines, 0, 0), L"2");
    EXPECT_EQ(CellText(lines, 0, 1), L"这是旧公司的网站");
    EXPECT_EQ(CellText(lines, 0, 2), L"这是新公司的网站");

    ToggleWithSpace(ItemNamed(L"utf8.txt"));
    EXPECT_FALSE(IsTickedRow(ItemNamed(L"utf8.txt")));
    tree.File("sub/le.txt", "\xFF\xFE" + le + le);  // edited after the preview
    SummaryBoxCloser confirm(Utf8FromWide(kReplaceChosenTitle));
    SummaryBoxCloser summaries;
    ClickWithMouse(ResultsControl(kReplaceChosen));
    const std::vector<std::string> asked = confirm.Texts();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], u8"将在 2 个文件中替换 2 处。");
    const std::vector<std::string> summary = summaries.Texts();
    ASSERT_EQ(summary.size(), 1u);
    // The file edited since is named below the counts.
    EXPECT_EQ(summary[0], TextJoin({BuildSummaryText(1, 1, 1), u8"\r\n\r\n1 个文件保持原样:\r\n",
                                    tree.Path("sub/le.txt"), u8"：预览后已被修改，未替换"}));
    std::string gbkAfter;
    ASSERT_TRUE(SpellInAnsiCodePage(u8"第一行\r\n这是新公司的网站\r\n没有\r\n", gbkAfter));
    EXPECT_EQ(tree.Read("gbk.txt"), gbkAfter);
    EXPECT_EQ(tree.Read("utf8.txt"), text);
    EXPECT_EQ(tree.ModifiedTime("utf8.txt"), utf8Time) << "not written at all";
    EXPECT_EQ(tree.Read("sub/le.txt"), "\xFF\xFE" + le + le);
    EXPECT_EQ(CellText(files, ItemNamed(L"gbk.txt"), 4), L"已替换");
    EXPECT_EQ(CellText(files, ItemNamed(L"sub\\le.txt"), 4), L"预览后已被修改，未替换");
    EXPECT_EQ(CellText(files, ItemNamed(L"utf8.txt"), 4), L"");

    // 撤  销 takes back exactly what was replaced.
    SummaryBoxCloser undone(u8"撤销完毕!");
    ASSERT_TRUE(IsWindowEnabled(ControlHandle(kUndo)));
    SendMessageW(ControlHandle(kUndo), BM_CLICK, 0, 0);
    Pump(200);
    undone.Texts();
    EXPECT_EQ(tree.Read("gbk.txt"), gbk);
}

// Selects a changed line of the shown file and presses Space on it.
void ToggleLineWithSpace(int item) {
    HWND lines = ResultsControl(kResultsLines);
    SetForegroundWindow(ResultsWindowHandle());
    SetFocus(lines);
    ListView_SetItemState(lines, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump(50);
    PressKey(VK_SPACE);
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
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    Pump(30);
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
    Pump(100);
}

// Ctrl+C in the list that has the focus, and what the clipboard then holds.
std::wstring CopyWithCtrlC(HWND list) {
    SetForegroundWindow(ResultsWindowHandle());
    SetFocus(list);
    INPUT inputs[4] = {};
    const WORD keys[4] = {VK_CONTROL, 'C', 'C', VK_CONTROL};
    for (int i = 0; i < 4; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = keys[i];
        inputs[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(4, inputs, sizeof(INPUT));
    Pump(100);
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
    EXPECT_EQ(CopyWithCtrlC(files),
              WideFromUtf8(tree.Path("b.txt")) + L"\t3\tASCII\t12 字节\t\r\n");
    HWND lines = ResultsControl(kResultsLines);
    ListView_SetItemState(lines, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(CopyWithCtrlC(lines), L"1\tfoo foo foo\tbar bar bar\r\n");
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

TEST_F(Results, FilesARunWouldLeaveAreRowsUntickedWithTheirReason) {
    TempTree tree;
    std::string gbk;
    ASSERT_TRUE(SpellInAnsiCodePage(u8"旧公司", gbk));
    tree.File("gbk.txt", gbk);
    tree.File("binary.dat", std::string("\0\1", 2) + gbk);
    // Text mode: Korean cannot be written in the GBK file.
    WriteControlUtf8(kTbp, tree.Root());
    WriteControlUtf8(kTbf, "*.*");
    WriteControlUtf8(kTbt1, u8"旧公司");
    WriteControlUtf8(kTbt2, u8"한국");
    ClickWithMouse(kMatchByEncoding);
    ClickWithMouse(kPreview);
    ASSERT_TRUE(WaitUntilFilled());
    HWND files = ResultsControl(kResultsFiles);
    ASSERT_EQ(ListView_GetItemCount(files), 1);
    EXPECT_FALSE(IsTickedRow(0));
    EXPECT_EQ(CellText(files, 0, 4), L"替换内容无法用此文件的编码表示");
    DestroyWindow(ResultsWindowHandle());

    // The default mode finds the bytes in a binary file too: its row starts unticked.
    ClickWithMouse(kMatchByEncoding);
    WriteControlUtf8(kTbt2, u8"新公司");
    ClickWithMouse(kPreview);
    ASSERT_TRUE(WaitUntilFilled());
    const int binary = ItemNamed(L"binary.dat");
    ASSERT_GE(binary, 0);
    EXPECT_EQ(CellText(ResultsControl(kResultsFiles), binary, 2), L"二进制");
    EXPECT_FALSE(IsTickedRow(binary));
    EXPECT_TRUE(IsTickedRow(ItemNamed(L"gbk.txt")));
}

TEST_F(Results, ABadPatternIsRefusedAndNoWindowOpens) {
    TempTree tree;
    tree.File("a.txt", "abc");
    WriteControlUtf8(kTbp, tree.Root());
    WriteControlUtf8(kTbt1, "(abc");
    ClickWithMouse(kRegex);
    SummaryBoxCloser refusals(Utf8FromWide(kPatternErrorTitle));
    ClickWithMouse(kPreview);
    EXPECT_EQ(refusals.Texts().size(), 1u);
    EXPECT_EQ(ResultsWindowHandle(), nullptr);
}

TEST_F(Results, StopEndsALargePreviewAtOnceAndKeepsTheRowsFound) {
    TempTree tree;
    for (int folder = 0; folder < 40; ++folder) {
        const std::string name = "d" + std::to_string(folder);
        tree.Folder(name);
        for (int file = 0; file < 5; ++file) {
            tree.File(name + "/f" + std::to_string(file) + ".txt", "foo");
        }
    }
    // A slow disk: each folder's entry takes 100 ms on the preview's thread, so the preview
    // takes four seconds whatever the machine.
    SetPumpHook([] { Sleep(100); });
    SetUpRun(tree);
    ClickWithMouse(kPreview);
    Pump(500);
    ASSERT_TRUE(IsPreviewFilling());
    const DWORD before = GetTickCount();
    SendMessageW(ResultsControl(kStopPreview), BM_CLICK, 0, 0);
    const DWORD took = GetTickCount() - before;
    EXPECT_LT(took, 200u);
    EXPECT_FALSE(IsPreviewFilling());
    EXPECT_FALSE(IsWindowEnabled(ResultsControl(kStopPreview)));
    const int rows = ListView_GetItemCount(ResultsControl(kResultsFiles));
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 200);
    EXPECT_EQ(tree.Read("d0/f0.txt"), "foo") << "a preview writes nothing";
    // The window answered the mouse throughout: a button click went through while it filled.
}

}  // namespace
