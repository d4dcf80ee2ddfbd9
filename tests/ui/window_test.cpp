// The real main window under Wine: layout control by control, keyboard, the commands, and
// whole runs started from the start button with the summary box read and closed.
#include "results_window.h"
#include "window_fixture.h"

namespace {

// Checks the window before any input: its title, an outer size of 479 by 360 centred on the
// screen, a fixed frame with no maximize box, a class icon, then each control's class, text,
// position, tab stop, visibility and enabled state, and last the font, the first focus and the
// timer.
TEST_F(Window, WindowMatchesTheLayout) {
    EXPECT_EQ(WideText(window), L"Brennic");
    RECT outer;
    GetWindowRect(window, &outer);
    // 375 wide as it always was, and one column more for "预览".
    EXPECT_EQ(outer.right - outer.left, 479);
    EXPECT_EQ(outer.bottom - outer.top, 360);
    // Integer centring: on a screen 1024 wide the left edge is (1024 - 479) / 2 = 272.
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 479) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 360) / 2);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_NE(GetClassLongPtrW(window, GCLP_HICON), 0u) << "the DEFAULT_ICON resource";

    // A height of 0 skips the height check; the combo box row uses it because only its closed
    // height is fixed.
    struct Expected {
        ControlId id;
        const wchar_t* windowClass;
        const wchar_t* text;
        int left, top, width, height;
        bool tabStop;
    };
    const Expected controls[] = {
        {k标签1, L"Static", L"替换文件的类型：", 8, 8, 96, 20, false},
        {kTbf, L"ComboBox", L"*.txt", 104, 8, 253, 0, true},
        {k标签5, L"Static", L"文件所在目录：", 8, 37, 96, 20, false},
        {kTbp, L"Edit", L"", 104, 37, 217, 20, true},
        {kTbl, L"Button", L"...", 321, 37, 36, 20, true},
        {k标签6, L"Static", L"是否包含子目录：", 8, 64, 96, 20, false},
        {kTC1, L"Button", L"包含", 104, 64, 253, 20, true},
        {k标签2, L"Static", L"要替换的字符：", 8, 93, 96, 20, false},
        {kTbt1, L"Edit", L"", 104, 93, 253, 74, true},
        {kTb3, L"Button", L"<< = >>", 104, 169, 253, 19, true},
        {k标签3, L"Static", L"被替换为：", 8, 190, 96, 20, false},
        {kTbt2, L"Edit", L"", 104, 190, 253, 74, true},
        {k标签4, L"Static", L"", 9, 271, 349, 2, false},
        {kTb1, L"Button", L"开始替换", 104, 281, 83, 24, true},
        {kTb4, L"Button", L"停    止", 189, 281, 83, 24, true},
        {kTb2, L"Button", L"退  出", 274, 281, 84, 24, true},
        {k搜索文件显示, L"Static", L"", 1, 311, 379, 19, false},
        {kMatchByEncoding, L"Button", L"按编码匹配(&E)", 8, 117, 94, 20, false},
        {kUndo, L"Button", L"撤销(&U)", 19, 281, 83, 24, false},
    };
    for (const Expected& c : controls) {
        HWND control = ControlHandle(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(lstrcmpiW(ClassOf(control).c_str(), c.windowClass), 0) << c.id;
        EXPECT_EQ(WideText(control), c.text) << c.id;
        RECT rect;
        GetWindowRect(control, &rect);
        // With a null source, MapWindowPoints turns the two corners of the screen rectangle into
        // client coordinates of the main window, so the expected lefts and tops are measured
        // inside its client area.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(rect.left, c.left) << c.id;
        EXPECT_EQ(rect.top, c.top) << c.id;
        EXPECT_EQ(rect.right - rect.left, c.width) << c.id;
        if (c.height) {
            EXPECT_EQ(rect.bottom - rect.top, c.height) << c.id;
        }
        const LONG controlStyle = GetWindowLongW(control, GWL_STYLE);
        EXPECT_EQ((controlStyle & WS_TABSTOP) != 0, c.tabStop) << c.id;
        EXPECT_TRUE(IsWindowVisible(control)) << c.id;
        // Every control starts enabled except kUndo, which stays disabled until a run has left
        // something to undo.
        EXPECT_EQ(IsWindowEnabled(control) != FALSE, c.id != kUndo) << c.id << ": nothing to undo";
        // Every button except the check boxes kTC1 and kMatchByEncoding must be a plain push
        // button, not a default one, so Enter cannot press any of them.
        if (lstrcmpiW(c.windowClass, L"Button") == 0 && c.id != kTC1 && c.id != kMatchByEncoding) {
            EXPECT_EQ(controlStyle & BS_TYPEMASK, BS_PUSHBUTTON) << "no default button " << c.id;
        }
    }
    // The two sunken lines, the multi-line boxes, the combo box and its rows, the check box.
    EXPECT_TRUE(GetWindowLongW(ControlHandle(k标签4), GWL_EXSTYLE) & WS_EX_STATICEDGE);
    EXPECT_TRUE(GetWindowLongW(ControlHandle(k搜索文件显示), GWL_EXSTYLE) & WS_EX_STATICEDGE);
    for (ControlId box : {kTbt1, kTbt2}) {
        const LONG boxStyle = GetWindowLongW(ControlHandle(box), GWL_STYLE);
        EXPECT_TRUE(boxStyle & ES_MULTILINE);
        EXPECT_TRUE(boxStyle & ES_WANTRETURN);
        EXPECT_TRUE(boxStyle & WS_VSCROLL);
        EXPECT_FALSE(boxStyle & ES_AUTOHSCROLL) << "lines wrap";
    }
    EXPECT_TRUE(GetWindowLongW(ControlHandle(kTbp), GWL_STYLE) & ES_AUTOHSCROLL);
    HWND combo = ControlHandle(kTbf);
    // The low two style bits hold the combo box type, so masking with 3 tells CBS_DROPDOWN apart
    // from the simple and drop-down-list kinds.
    EXPECT_EQ(GetWindowLongW(combo, GWL_STYLE) & 3, CBS_DROPDOWN);
    EXPECT_FALSE(GetWindowLongW(combo, GWL_STYLE) & CBS_SORT);
    std::vector<std::wstring> rows;
    // CB_GETCOUNT is sent again on each pass, and each row is read into a 32-character buffer,
    // which holds every pattern expected here.
    for (int i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
        wchar_t row[32];
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(row));
        rows.push_back(row);
    }
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"*.txt", L"*.htm", L"*.html", L"*.asp", L"*.php",
                                               L"*.*"}));
    EXPECT_EQ(SendMessageW(ControlHandle(kTC1), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(GetWindowLongW(ControlHandle(kMatchByEncoding), GWL_STYLE) & BS_TYPEMASK,
              BS_AUTOCHECKBOX);
    EXPECT_EQ(SendMessageW(ControlHandle(kMatchByEncoding), BM_GETCHECK, 0, 0), BST_UNCHECKED)
        << "text mode is off at each start";
    // No control overlaps another.
    ExpectNoOverlaps(k标签1, kUndo);
    HFONT guiFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(ControlHandle(kTb1), WM_GETFONT, 0, 0)),
              guiFont);
    EXPECT_EQ(Focused(), ControlHandle(kTbf));
    // KillTimer returns FALSE when no timer of that id is set, so a FALSE result shows the timer
    // never started.
    EXPECT_FALSE(KillTimer(window, k时钟)) << "the timer does not tick at start";
}

// Tabs forward through all ten stops and back to the first, then Shift+Tab, then checks that Tab
// in a multi-line box moves on instead of inserting a tab.
TEST_F(Window, TabWalksTheTabOrderBothWaysAndNeverTypesIntoTheBoxes) {
    const ControlId order[] = {kTbf, kTbp, kTbl, kTC1, kTbt1, kTb3, kTbt2, kTb1, kTb4, kTb2};
    ASSERT_EQ(Focused(), ControlHandle(kTbf));
    // order[i % 10] wraps at i = 10 to order[0], so the tenth Tab must land on kTbf again.
    for (int i = 1; i <= 10; ++i) {
        PressKey(VK_TAB);
        EXPECT_EQ(Focused(), ControlHandle(order[i % 10])) << "after " << i << " Tabs";
    }
    PressKey(VK_TAB, true);
    EXPECT_EQ(Focused(), ControlHandle(kTb2)) << "Shift+Tab from Tbf wraps to Tb2";
    SetFocus(ControlHandle(kTbt1));
    PressKey(VK_TAB);
    EXPECT_EQ(Focused(), ControlHandle(kTb3));
    EXPECT_EQ(ReadControlText(kTbt1), "");
}

// Enter inserts a line break in a multi-line box; in the folder box, on the start button and in
// the combo box it neither moves the focus nor starts a run.
TEST_F(Window, EnterBreaksLinesInTheBoxesAndDoesNothingElsewhere) {
    SetFocus(ControlHandle(kTbt2));
    // The virtual key 'A' pressed without Shift types a lowercase letter, so the box reads
    // "a\r\nb".
    PressKey('A');
    PressKey(VK_RETURN);
    PressKey('B');
    EXPECT_EQ(ReadControlText(kTbt2), "a\r\nb");
    TempTree tree;
    tree.File("a.txt", "foo");
    SetUpRun(tree);
    SummaryBoxCloser boxes;
    // The tree and summary watcher are set up first, so a run started by Enter would show up both
    // as a box text and as a rewritten a.txt.
    for (ControlId id : {kTbp, kTb1, kTbf}) {
        SetFocus(ControlHandle(id));
        PressKey(VK_RETURN);
        EXPECT_EQ(Focused(), ControlHandle(id));
    }
    EXPECT_TRUE(boxes.Texts().empty()) << "Enter on the start button must not start a run";
    EXPECT_EQ(tree.Read("a.txt"), "foo");
}

// Alt with a letter toggles or focuses the added controls; then, after a summary box and after a
// refusal box, the focus must be back on the start button.
TEST_F(Window, AccessKeysReachTheAddedControlsAndTheFocusComesBackAfterEachBox) {
    const auto alt = [](WORD key) { PressKey(key, false, true); };
    SetFocus(ControlHandle(kTbt1));
    // Alt+R both ticks kRegex and moves the focus to it.
    alt('R');
    EXPECT_TRUE(IsTicked(kRegex));
    EXPECT_EQ(Focused(), ControlHandle(kRegex)) << "a box ticked by its key gets the focus";
    alt('R');
    EXPECT_FALSE(IsTicked(kRegex));
    alt('S');
    EXPECT_EQ(Focused(), ControlHandle(kSaveEncoding)) << "保存编码(&S)： leads to its list";
    alt('N');
    EXPECT_TRUE(IsTicked(kReplaceNames));
    alt('N');
    EXPECT_FALSE(IsTicked(kReplaceNames));
    // A run's summary box, then a refused run's box: each time the focus is back on the start
    // button that was clicked, and the status line says what happened last.
    TempTree tree;
    tree.File("a.txt", "foo");
    SetUpRun(tree);
    {
        // Each watcher lives in its own block, so its thread is joined and has closed its box
        // before the focus is checked.
        SummaryBoxCloser boxes;
        ClickWithMouse(kTb1);
        ASSERT_EQ(boxes.Texts().size(), 1u);
    }
    Pump(100);
    EXPECT_EQ(Focused(), ControlHandle(kTb1));
    EXPECT_EQ(tree.Read("a.txt"), "bar");
    // "!" in the pattern box makes the run refuse to start; the refusal box is watched for by its
    // own title, kPatternErrorTitle.
    WriteControlUtf8(kTbf, "!");
    {
        SummaryBoxCloser refusals(Utf8FromWide(kPatternErrorTitle));
        ClickWithMouse(kTb1);
        ASSERT_EQ(refusals.Texts().size(), 1u);
    }
    Pump(100);
    EXPECT_EQ(Focused(), ControlHandle(kTb1));
    EXPECT_EQ(ReadControlUtf8(k搜索文件显示), u8"没有替换任何文件");
    // One Tab moves on to kTb4 right after the box closes, with no extra click needed first.
    PressKey(VK_TAB);
    EXPECT_EQ(Focused(), ControlHandle(kTb4)) << "Tab works at once";
}

TEST_F(Window, EscClosesTheWindowFromAMultiLineBox) {
    SetFocus(ControlHandle(kTbt1));
    // Esc must close the window even though a multi-line edit box has the focus.
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(window));
}

// Another top-level window is activated and then the main window again; the focus must return to
// kTbt2, not to the first tab stop.
TEST_F(Window, FocusComesBackToTheLastControlWhenTheWindowIsActivatedAgain) {
    SetFocus(ControlHandle(kTbt2));
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 100, 100, nullptr, nullptr, nullptr, nullptr);
    SetActiveWindow(other);
    Pump(100);
    SetActiveWindow(window);
    Pump(100);
    EXPECT_EQ(Focused(), ControlHandle(kTbt2));
    DestroyWindow(other);
}

TEST_F(Window, SwapMovesBothTextsWholeWithTheirLineBreaks) {
    WriteControlText(kTbt1, "ab");
    WriteControlText(kTbt2, "x\r\ny");
    // The first swap uses a real mouse click and the next two use BM_CLICK, so both paths into the
    // swap command are covered.
    ClickWithMouse(kTb3);  // a real mouse click
    EXPECT_EQ(ReadControlText(kTbt1), "x\r\ny");
    EXPECT_EQ(ReadControlText(kTbt2), "ab");
    Click(kTb3);
    EXPECT_EQ(ReadControlText(kTbt1), "ab");
    EXPECT_EQ(ReadControlText(kTbt2), "x\r\ny");
    // With one box empty the swap still moves the other text across whole.
    WriteControlText(kTbt1, "");
    Click(kTb3);
    EXPECT_EQ(ReadControlText(kTbt1), "x\r\ny");
    EXPECT_EQ(ReadControlText(kTbt2), "");
}

TEST_F(Window, ExitIsQueuedAndCarriedOutByTheLoop) {
    Click(kTb2);
    // The window must still exist right after the click; the next pump destroys it.
    EXPECT_TRUE(IsWindow(window)) << "not destroyed inside the click handler";
    Pump(100);
    EXPECT_FALSE(IsWindow(window));
    MSG quit;
    // PM_NOREMOVE leaves the quit message queued; TearDown removes it with DropQueuedQuit.
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(Window, ARunFromTheStartButtonRewritesTheTreeAndShowsTheCounts) {
    TempTree tree;
    tree.File("a.txt", "foo foo");
    tree.Folder("s");
    tree.File("s/b.txt", "foo");
    // s/c.htm holds "foo" but is outside the default "*.txt" pattern, so it must stay unchanged.
    tree.File("s/c.htm", "foo");
    SetUpRun(tree);
    SummaryBoxCloser boxes;
    ClickWithMouse(kTb1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{BuildSummaryText(2, 2, 3)});
    EXPECT_EQ(ReadControlUtf8(k搜索文件显示), FinishedStatusText());
    EXPECT_EQ(tree.Read("a.txt"), "bar bar");
    EXPECT_EQ(tree.Read("s/b.txt"), "bar");
    EXPECT_EQ(tree.Read("s/c.htm"), "foo");
    // After a finished run the timer id must be gone, so KillTimer finds nothing to remove.
    EXPECT_FALSE(KillTimer(window, k时钟)) << "the timer is stopped after the run";
}

TEST_F(Window, AFolderThatIsNotThereIsNamedInTheStatusLine) {
    TempTree tree;
    const Text missing = tree.Path("no-such-folder");
    SetUpRun(tree);
    // The folder box is pointed at a path inside the tree that was never created.
    WriteControlUtf8(kTbp, missing);
    {
        SummaryBoxCloser boxes;  // the three counts as always, zeros
        ClickWithMouse(kTb1);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{BuildSummaryText(0, 0, 0)});
    }
    EXPECT_EQ(ReadControlUtf8(k搜索文件显示), TextJoin({u8"文件夹不存在：", missing}));
    // 预览 says the same and opens no empty list.
    WriteControlUtf8(k搜索文件显示, "");
    ClickWithMouse(kPreview);
    // A null handle means no results window was opened for the missing folder.
    EXPECT_EQ(ResultsWindowHandle(), nullptr);
    EXPECT_EQ(ReadControlUtf8(k搜索文件显示), TextJoin({u8"文件夹不存在：", missing}));
}

TEST_F(Window, TheSummaryBoxNamesEachFileLeftWithItsReason) {
    TempTree tree;
    tree.File("a.txt", "foo");
    tree.File("held.txt", "foo");
    tree.File("ro.txt", "foo");
    tree.MakeReadOnly("ro.txt");
    // Held open without sharing by another program for the whole run.
    HANDLE held = CreateFileW(tree.Wide("held.txt").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    SetUpRun(tree);
    SummaryBoxCloser boxes;
    ClickWithMouse(kTb1);
    CloseHandle(held);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    // Texts() may be called again: the watcher thread is already joined, so after its short wait
    // it returns the same kept texts.
    const std::string text = boxes.Texts()[0];
    const std::string counts = BuildSummaryText(2, 1, 2);
    EXPECT_EQ(text.substr(0, counts.size()), counts);
    EXPECT_NE(text.find(u8"\r\n\r\n2 个文件保持原样:"), std::string::npos) << text;
    EXPECT_NE(text.find(TextJoin({tree.Path("ro.txt"), u8"：只读（已设置只读属性）"})),
              std::string::npos)
        << text;
    // The system's own words for the sharing violation, with its code.
    EXPECT_NE(text.find(TextJoin({tree.Path("held.txt"), u8"：正被其他程序使用：",
                                  SystemReason(ERROR_SHARING_VIOLATION)})),
              std::string::npos)
        << text;
    EXPECT_EQ(tree.Read("a.txt"), "bar");
    EXPECT_EQ(tree.Read("held.txt"), "foo");
    EXPECT_EQ(tree.Read("ro.txt"), "foo");
}

TEST_F(Window, ARunInTextModeFindsTheTextInAUtf8FileAndKeepsAGbkFileWhole) {
    TempTree tree;
    tree.File("utf8.txt", u8"<旧公司>");
    tree.File("gbk.txt", "\xBE\xC9\xB9\xAB\xCB\xBE");  // 旧公司 in GBK
    tree.File("korean.txt", u8"한국 旧公司");
    WriteControlUtf8(kTbp, tree.Root());
    WriteControlUtf8(kTbt1, u8"旧公司");
    WriteControlUtf8(kTbt2, u8"新公司");
    // A real click ticks kMatchByEncoding; the assert stops the test if the tick did not take.
    ClickWithMouse(kMatchByEncoding);
    ASSERT_EQ(SendMessageW(ControlHandle(kMatchByEncoding), BM_GETCHECK, 0, 0), BST_CHECKED);
    SummaryBoxCloser boxes;
    ClickWithMouse(kTb1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{BuildSummaryText(3, 3, 3)});
    EXPECT_EQ(tree.Read("utf8.txt"), u8"<新公司>");
    EXPECT_EQ(tree.Read("gbk.txt"), "\xD0\xC2\xB9\xAB\xCB\xBE");
    EXPECT_EQ(tree.Read("korean.txt"), u8"한국 新公司");
}

TEST_F(Window, UndoPutsBackWhatTheLastRunRewroteUnlessItChangedSince) {
    TempTree tree;
    tree.File("a.txt", "foo foo");
    tree.File("edited.txt", "foo");
    tree.Folder("s");
    tree.File("s/b.txt", "foo");
    SetUpRun(tree);
    {
        SummaryBoxCloser boxes;
        ClickWithMouse(kTb1);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{BuildSummaryText(3, 3, 4)});
    }
    EXPECT_TRUE(IsWindowEnabled(ControlHandle(kUndo)));
    EXPECT_EQ(tree.Read("a.txt"), "bar bar");
    // edited.txt is rewritten after the run, so undo must leave it as it is and name it in its
    // box.
    tree.File("edited.txt", "bar, edited by hand");
    // This watcher waits for boxes titled 撤销完毕 instead of the summary title.
    SummaryBoxCloser boxes(u8"撤销完毕");
    ClickWithMouse(kUndo);
    const std::vector<std::string> expected = {
        TextJoin({u8"撤销完毕！恢复了 2 个文件；1 个文件在替换后被改动、移走或删除，保持原样：\r\n",
                  tree.Path("edited.txt")})};
    EXPECT_EQ(boxes.Texts(), expected);
    EXPECT_EQ(tree.Read("a.txt"), "foo foo");
    EXPECT_EQ(tree.Read("s/b.txt"), "foo");
    EXPECT_EQ(tree.Read("edited.txt"), "bar, edited by hand");
    EXPECT_FALSE(IsWindowEnabled(ControlHandle(kUndo)));
    // After the undo no .brennic-undo entry remains in the tree.
    EXPECT_FALSE(PathExists(tree.Path(".brennic-undo")));
}

TEST_F(Window, EveryRunStaysInTheHistoryAcrossTheNextRunAndTheWindowClosing) {
    TempTree first, second;
    first.File("a.txt", "foo");
    second.File("b.txt", "foo");
    // Two runs on two separate folders; each watcher closes its run's summary box before the next
    // run starts.
    for (const TempTree* tree : {&first, &second}) {
        SetUpRun(*tree);
        SummaryBoxCloser boxes;
        Click(kTb1);
        boxes.Texts();
    }
    // Each tree still holds only its one file, so the runs kept no data inside the folders.
    EXPECT_EQ(first.EntryCount(""), 1) << "nothing of ours in the tree";
    EXPECT_EQ(second.EntryCount(""), 1);
    // Closed (Esc), opened again: 撤销 undoes the newest run of the folder in the box.
    SetFocus(ControlHandle(kTbt1));
    PressKey(VK_ESCAPE);
    ASSERT_FALSE(IsWindow(window));
    // Removes the quit message queued by the closing before a second window is created on the same
    // thread.
    DropQueuedQuit();
    window = CreateMainWindow(GetModuleHandleW(nullptr));
    ASSERT_NE(window, nullptr);
    ShowMainWindow(window, SW_SHOWNORMAL);
    EXPECT_FALSE(IsWindowEnabled(ControlHandle(kUndo))) << "no folder in the box";
    WriteControlUtf8(kTbp, first.Root());
    // The EN_KILLFOCUS notification is sent by hand, as the folder box would send it on losing the
    // focus, so the window picks up the folder just typed and can enable kUndo.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(kTbp, EN_KILLFOCUS),
                 reinterpret_cast<LPARAM>(ControlHandle(kTbp)));
    ASSERT_TRUE(IsWindowEnabled(ControlHandle(kUndo)));
    {
        SummaryBoxCloser boxes(u8"撤销完毕");
        Click(kUndo);
        boxes.Texts();
    }
    EXPECT_EQ(first.Read("a.txt"), "foo");
    EXPECT_EQ(second.Read("b.txt"), "bar") << "the other folder's run is not undone";
    EXPECT_FALSE(IsWindowEnabled(ControlHandle(kUndo)));
}

TEST_F(Window, UncheckedSubfolderBoxKeepsTheRunInTheChosenFolder) {
    TempTree tree;
    tree.File("a.txt", "foo");
    tree.Folder("s");
    tree.File("s/b.txt", "foo");
    SetUpRun(tree);
    // The real click unticks the subfolder box, so the run covers only the chosen folder and
    // s/b.txt keeps its text.
    ClickWithMouse(kTC1);
    ASSERT_EQ(SendMessageW(ControlHandle(kTC1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SummaryBoxCloser boxes;
    Click(kTb1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{BuildSummaryText(1, 1, 1)});
    EXPECT_EQ(tree.Read("s/b.txt"), "foo");
}

TEST_F(Window, StopClickedBeforeTheWalkEndsTheRunWithoutASummary) {
    TempTree tree;
    tree.File("a.txt", "foo");
    SetUpRun(tree);
    // Posted rather than sent, so the stop waits in the queue until the run's first pump
    // dispatches it.
    PostMessageW(ControlHandle(kTb4), BM_CLICK, 0, 0);  // waits in the queue for the first pump
    SummaryBoxCloser boxes;
    Click(kTb1);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(tree.Read("a.txt"), "foo");
    // Here KillTimer returns TRUE because the timer is still set after a stop at the start, and
    // the same call removes it.
    EXPECT_TRUE(KillTimer(window, k时钟)) << "the timer keeps ticking after a stop at the start";
}

TEST_F(Window, ARunOnAFolderOutsideTheCodePageAndItsNameInTheStatusLine) {
    TempTree tree;
    tree.Folder(u8"창");
    tree.Folder(u8"창/한국어");
    tree.File(u8"창/한국어/café😀.txt", "foo");
    // The folder box gets the Korean subfolder's path, so both the run's file lookups and the
    // status line must handle names outside the code page.
    WriteControlUtf8(kTbp, tree.Path(u8"창"));
    WriteControlText(kTbt1, "foo");
    WriteControlText(kTbt2, "bar");
    SummaryBoxCloser boxes;
    ClickWithMouse(kTb1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{BuildSummaryText(1, 1, 1)});
    EXPECT_EQ(tree.Read(u8"창/한국어/café😀.txt"), "bar");
    // The status line shows the current file at a tick: the Korean and emoji name, as it is.
    MainWindowDisplay().SetStatusText(tree.Path(u8"창/한국어/café😀.txt"));
    EXPECT_EQ(ReadControlUtf8(k搜索文件显示), tree.Path(u8"창/한국어/café😀.txt"));
}

// A run on a.txt and s/b.txt in which `clicked` is clicked while the start folder's files are
// worked on, so the click is dispatched at the entry of s. Answers the summary boxes shown.
std::vector<std::string> RunClickingDuringTheStartFolder(const TempTree& tree, ControlId clicked) {
    tree.File("a.txt", "foo");
    tree.Folder("s");
    tree.File("s/b.txt", "foo");
    WriteControlUtf8(kTbp, tree.Root());
    WriteControlText(kTbt1, "foo");
    WriteControlText(kTbt2, "bar");
    // Counts the pumps of the run; only the first posts the click, so it is queued once and
    // dispatched at the run's next pump.
    int pumps = 0;
    SetPumpHook([&pumps, clicked] {
        if (++pumps == 1) PostMessageW(ControlHandle(clicked), BM_CLICK, 0, 0);
    });
    SummaryBoxCloser boxes;
    // BM_CLICK is sent, not posted, so the whole run, its pumps and any summary box happen before
    // this call returns.
    SendMessageW(ControlHandle(kTb1), BM_CLICK, 0, 0);
    return boxes.Texts();
}

TEST_F(Window, StopDuringTheRunTakesEffectAtTheNextFolder) {
    TempTree tree;
    // The stop reaches the run after a.txt but before s/b.txt, so only a.txt is rewritten and the
    // summary still appears.
    EXPECT_EQ(RunClickingDuringTheStartFolder(tree, kTb4),
              std::vector<std::string>{BuildSummaryText(1, 1, 1)});
    EXPECT_EQ(tree.Read("a.txt"), "bar");
    EXPECT_EQ(tree.Read("s/b.txt"), "foo");
}

TEST_F(Window, ClosingDuringARunStopsItQuietly) {
    TempTree tree;
    // Exit during the run ends it with a.txt done and s/b.txt untouched, and no summary box is
    // shown.
    EXPECT_TRUE(RunClickingDuringTheStartFolder(tree, kTb2).empty())
        << "no summary for a window that is gone";
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(tree.Read("a.txt"), "bar");
    EXPECT_EQ(tree.Read("s/b.txt"), "foo");
}

TEST_F(Window, AStartClickedDuringARunIsIgnored) {
    TempTree tree;
    // The second start click changes nothing: the one run finishes both files with a single
    // summary.
    EXPECT_EQ(RunClickingDuringTheStartFolder(tree, kTb1),
              std::vector<std::string>{BuildSummaryText(2, 2, 2)});
    EXPECT_EQ(tree.Read("s/b.txt"), "bar");
}

// ---- Folder intake ------------------------------------------------------------------------

}  // namespace
