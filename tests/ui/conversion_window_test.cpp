// 保存编码 in the window under Wine: the drop-down, a run that only converts (an empty find
// box) with its line in the summary box, and the preview's 编码 and 说明 of a converted page.
#include "results_fixture.h"
#include "results_read_as.h"

namespace {

std::string Gbk(const std::string& utf8) {
    std::string bytes;
    EXPECT_TRUE(SpellInAnsiCodePage(utf8, bytes));
    return bytes;
}

void ChooseEncoding(int row) {
    SendMessageW(ControlHandle(kSaveEncoding), CB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

}  // namespace

TEST_F(Window, SaveEncodingOffersItsSevenChoicesAndKeepsEachFileByDefault) {
    HWND box = ControlHandle(kSaveEncoding);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WideText(ControlHandle(kSaveEncodingLabel)), L"保存编码(&S)：");
    const wchar_t* rows[] = {L"不变",      L"UTF-8",   L"UTF-8 (BOM)", L"GBK",
                             L"UTF-16 LE", L"GB18030", L"Big5"};
    ASSERT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 7);
    for (int i = 0; i < 7; ++i) {
        wchar_t text[64] = L"";
        SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(std::wstring(text), rows[i]);
    }
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 0);
    ExpectNoOverlaps(k标签1, kSaveEncoding);

    // 不变: a run with an empty find box changes nothing.
    TempTree tree;
    tree.File("gbk.txt", Gbk(u8"旧公司\r\n"));
    WriteControlUtf8(kTbp, tree.Root());
    {
        SummaryBoxCloser boxes;
        ClickWithMouse(kTb1);
        EXPECT_EQ(boxes.Texts().size(), 1u);
    }
    EXPECT_EQ(tree.Read("gbk.txt"), Gbk(u8"旧公司\r\n"));

    // UTF-8: the same run converts, and says so under the counts.
    ChooseEncoding(1);
    SummaryBoxCloser boxes;
    ClickWithMouse(kTb1);
    const std::vector<std::string> shown = boxes.Texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              TextJoin({BuildSummaryText(0, 0, 0), "\n", BuildConvertedText(1, Encoding::Utf8)}));
    EXPECT_EQ(tree.Read("gbk.txt"), u8"旧公司\r\n");
}

TEST_F(Results, ThePreviewShowsTheConversionAndTheDeclarationLeft) {
    TempTree tree;
    tree.File("page.htm", Gbk(u8"<meta charset=gb2312>\n旧公司\n"));
    WriteControlUtf8(kTbp, tree.Root());
    WriteControlUtf8(kTbf, "*.htm");
    ChooseEncoding(1);
    ClickWithMouse(kPreview);
    ASSERT_NE(ResultsWindowHandle(), nullptr);
    ASSERT_TRUE(WaitUntilFilled());
    HWND files = ResultsControl(kResultsFiles);
    const int page = ItemNamed(L"page.htm");
    ASSERT_GE(page, 0);
    EXPECT_EQ(CellText(files, page, 2), L"GBK → UTF-8");
    EXPECT_EQ(CellText(files, page, 4), L"声明为 gb2312");
    EXPECT_TRUE(IsTickedRow(page));
    EXPECT_EQ(tree.Read("page.htm"), Gbk(u8"<meta charset=gb2312>\n旧公司\n")) << "a preview";
    EXPECT_NE(WideText(ResultsWindowHandle()).find(L"转换编码 1 个文件"), std::wstring::npos);

    SummaryBoxCloser confirm(Utf8FromWide(kReplaceChosenTitle));
    SummaryBoxCloser summaries;
    ClickWithMouse(ResultsControl(kReplaceChosen));
    const std::vector<std::string> asked = confirm.Texts();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], u8"将在 0 个文件中替换 0 处，转换编码 1 个文件。");
    EXPECT_EQ(summaries.Texts().size(), 1u);
    EXPECT_EQ(tree.Read("page.htm"), u8"<meta charset=gb2312>\n旧公司\n");
    EXPECT_EQ(CellText(files, ItemNamed(L"page.htm"), 4), L"已转换编码；仍声明为 gb2312")
        << "the page still declares its old encoding";
}

// A file that may be GBK or Big5 is shown "GBK?" and left; 按…读取 Big5 previews it again
// read as Big5, and 替换选中的文件 converts it so.
TEST_F(Results, TheUsersWordReadsAnUncertainFileAsBig5) {
    TempTree tree;
    const std::string unsure = "\xB5\xD8\xB3\xCC\r\n";  // Big5 華最, or GBK 地程
    tree.File("unsure.txt", unsure);
    WriteControlUtf8(kTbp, tree.Root());
    ChooseEncoding(1);
    ClickWithMouse(kPreview);
    ASSERT_TRUE(WaitUntilFilled());
    HWND files = ResultsControl(kResultsFiles);
    const int item = ItemNamed(L"unsure.txt");
    ASSERT_GE(item, 0);
    EXPECT_EQ(CellText(files, item, 2), L"GBK?");
    EXPECT_FALSE(IsTickedRow(item));

    ListView_SetItemState(files, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ReadSelectedFileAs(Encoding::Big5);
    EXPECT_EQ(CellText(files, item, 2), L"Big5 → UTF-8");
    EXPECT_EQ(CellText(files, item, 4), L"");
    EXPECT_TRUE(IsTickedRow(item));
    EXPECT_EQ(tree.Read("unsure.txt"), unsure) << "only previewed again";

    SummaryBoxCloser confirm(Utf8FromWide(kReplaceChosenTitle));
    SummaryBoxCloser summaries;
    ClickWithMouse(ResultsControl(kReplaceChosen));
    EXPECT_EQ(confirm.Texts().size(), 1u);
    EXPECT_EQ(summaries.Texts().size(), 1u);
    EXPECT_EQ(tree.Read("unsure.txt"), u8"華最\r\n");
}
