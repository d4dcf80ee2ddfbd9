// The results window of "预览" under Wine, driven as a user would: the rows, counts, encodings
// and reasons a dry run found; the changed lines of a GBK file shown as Chinese; only the
// ticked files replaced, a file edited after the preview left and marked; undo afterwards; a
// bad pattern refused with no window; a stop in the middle of a large preview.
#include "results_fixture.h"

namespace {

TEST_F(Results, ThePreviewButtonEndsTheRowOfCommandsInAColumnOfItsOwn) {
    HWND preview = ControlHandle(kPreview);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(WideText(preview), L"预览(&P)");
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

    // The preview is spent: a second 替换选中的文件 (a click, or its command sent by the
    // keyboard) asks nothing, changes nothing and keeps the undo of the first.
    EXPECT_FALSE(IsWindowEnabled(ResultsControl(kReplaceChosen)));
    {
        SummaryBoxCloser again(Utf8FromWide(kReplaceChosenTitle));
        SendMessageW(ResultsWindowHandle(), WM_COMMAND, MAKEWPARAM(kReplaceChosen, BN_CLICKED),
                     reinterpret_cast<LPARAM>(ResultsControl(kReplaceChosen)));
        Pump(100);
        EXPECT_TRUE(again.Texts().empty());
    }
    EXPECT_EQ(CellText(files, ItemNamed(L"gbk.txt"), 4), L"已替换");
    EXPECT_EQ(tree.Read("gbk.txt"), gbkAfter);
    // A run from 开始替换 that finds nothing to change keeps it too.
    WriteControlUtf8(kTbt1, u8"不在任何文件里");
    {
        SummaryBoxCloser none;
        Click(kTb1);  // the results window may stand over the button
        EXPECT_EQ(none.Texts(), std::vector<std::string>{BuildSummaryText(0, 0, 0)});
    }

    // 撤销 takes back exactly what was replaced.
    SummaryBoxCloser undone(u8"撤销完毕");
    ASSERT_TRUE(IsWindowEnabled(ControlHandle(kUndo)));
    SendMessageW(ControlHandle(kUndo), BM_CLICK, 0, 0);
    Pump(200);
    undone.Texts();
    EXPECT_EQ(tree.Read("gbk.txt"), gbk);
}

TEST_F(Results, FilesARunWouldLeaveAreRowsUntickedWithTheirReason) {
    TempTree tree;
    std::string gbk;
    ASSERT_TRUE(SpellInAnsiCodePage(u8"旧公司", gbk));
    tree.File("gbk.txt", gbk);
    tree.File("binary.dat", std::string("\0\1", 2) + gbk);
    tree.File("gb18030.txt", "\x94\x39\xFC\x36" + gbk);  // 😀旧公司
    // Text mode: GBK has no Korean, and a GBK file takes GB18030's four bytes for it, so no
    // file is left; a file that holds a four-byte character already is GB18030.
    WriteControlUtf8(kTbp, tree.Root());
    WriteControlUtf8(kTbf, "*.*");
    WriteControlUtf8(kTbt1, u8"旧公司");
    WriteControlUtf8(kTbt2, u8"한국");
    ClickWithMouse(kMatchByEncoding);
    ClickWithMouse(kPreview);
    ASSERT_TRUE(WaitUntilFilled());
    HWND files = ResultsControl(kResultsFiles);
    ASSERT_EQ(ListView_GetItemCount(files), 2);
    EXPECT_TRUE(IsTickedRow(ItemNamed(L"gbk.txt")));
    EXPECT_EQ(CellText(files, ItemNamed(L"gbk.txt"), 2), L"GBK");
    EXPECT_EQ(CellText(files, ItemNamed(L"gbk.txt"), 4), L"");
    EXPECT_EQ(CellText(files, ItemNamed(L"gb18030.txt"), 2), L"GB18030");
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
