// Names and case in the window under Wine: the two boxes, and the rename rows of the preview,
// tickable like any row, carried out, counted in the summary box and undone.
#include "results_fixture.h"

// Each box is checked for caption, position in client coordinates, auto-checkbox style, absence
// from the tab order and being unticked at start.
TEST_F(Window, TheNameAndCaseBoxesStandInTheColumnOfPreview) {
    const struct {
        ControlId id;
        const wchar_t* text;
        int left, top;
    } boxes[] = {{kReplaceNames, L"文件名也替换(&N)", 364, 8},
                 {kPreserveCase, L"保持大小写(&K)", 364, 190}};
    for (const auto& b : boxes) {
        HWND box = ControlHandle(b.id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(WideText(box), b.text);
        RECT rect;
        GetWindowRect(box, &rect);
        // Converts the RECT's two corner points from screen to client coordinates in place.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(rect.left, b.left);
        EXPECT_EQ(rect.top, b.top);
        EXPECT_EQ(GetWindowLongW(box, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
        EXPECT_FALSE(GetWindowLongW(box, GWL_STYLE) & WS_TABSTOP);
        EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    }
    ExpectNoOverlaps(k标签1, kSaveEncoding);
    // Keeping case matches characters, as the other pattern boxes do.
    ClickWithMouse(kPreserveCase);
    EXPECT_FALSE(IsWindowEnabled(ControlHandle(kMatchByEncoding)));
    ClickWithMouse(kPreserveCase);
    EXPECT_TRUE(IsWindowEnabled(ControlHandle(kMatchByEncoding)));
}

TEST_F(Results, RenameRowsAreShownTickedAndOnlyTheTickedAreRenamed) {
    TempTree tree;
    tree.Folder("Old");
    tree.File("Old/old.txt", "Old OLD old");
    WriteControlUtf8(kTbp, tree.Root());
    WriteControlUtf8(kTbt1, "old");
    WriteControlUtf8(kTbt2, "new");
    // With both boxes, "old" turns the folder Old into New and old.txt into new.txt: one content
    // row and two rename rows, three in all.
    ClickWithMouse(kReplaceNames);
    ClickWithMouse(kPreserveCase);
    ClickWithMouse(kPreview);
    ASSERT_NE(ResultsWindowHandle(), nullptr);
    ASSERT_TRUE(WaitUntilFilled());
    HWND files = ResultsControl(kResultsFiles);
    ASSERT_EQ(ListView_GetItemCount(files), 3);
    const int content = ItemNamed(L"Old\\old.txt");
    const int fileRename = ItemNamed(L"Old\\old.txt → new.txt");
    const int folderRename = ItemNamed(L"Old → New");
    ASSERT_GE(content, 0);
    ASSERT_GE(fileRename, 0);
    ASSERT_GE(folderRename, 0);
    // Old, OLD and old all match, since keeping case matches regardless of case, so the count is
    // 3.
    EXPECT_EQ(CellText(files, content, 1), L"3");
    EXPECT_EQ(CellText(files, fileRename, 4), L"改名");
    EXPECT_EQ(CellText(files, folderRename, 4), L"改名");
    EXPECT_TRUE(IsTickedRow(fileRename));
    EXPECT_TRUE(IsTickedRow(folderRename));

    // Unticks the folder row, so only the content change and the file rename are carried out and
    // the confirmation counts one rename.
    ToggleWithSpace(folderRename);
    EXPECT_FALSE(IsTickedRow(ItemNamed(L"Old → New")));
    SummaryBoxCloser confirm(Utf8FromWide(kReplaceChosenTitle));
    SummaryBoxCloser summaries;
    ClickWithMouse(ResultsControl(kReplaceChosen));
    const std::vector<std::string> asked = confirm.Texts();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], u8"将在 1 个文件中替换 3 处，并改名 1 项。");
    const std::vector<std::string> summary = summaries.Texts();
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0], TextJoin({BuildSummaryText(1, 1, 3), "\n", BuildRenamedText(1, 0)}));
    EXPECT_EQ(tree.Read("Old/new.txt"), "New NEW new");
    EXPECT_FALSE(tree.Exists("Old/old.txt"));
    EXPECT_EQ(CellText(files, ItemNamed(L"Old\\old.txt → new.txt"), 4), L"已改名");
    // The unticked row keeps the status the preview gave it.
    EXPECT_EQ(CellText(files, ItemNamed(L"Old → New"), 4), L"改名") << "as the preview found it";
    EXPECT_TRUE(IsFolder(tree.Path("Old"))) << "unticked: not renamed";

    // 撤销 gives the name back, then the content.
    SummaryBoxCloser undone(u8"撤销完毕");
    ASSERT_TRUE(IsWindowEnabled(ControlHandle(kUndo)));
    SendMessageW(ControlHandle(kUndo), BM_CLICK, 0, 0);
    // Pump lets the undo run and its box appear before the texts are read.
    Pump(200);
    const std::vector<std::string> said = undone.Texts();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(u8"恢复原名 1 项"), std::string::npos) << said[0];
    EXPECT_EQ(tree.Read("Old/old.txt"), "Old OLD old");
}
