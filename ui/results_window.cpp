// The results window: its layout, the preview's thread and the window's commands.
#include "results_window.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform.h"
#include "preview.h"
#include "problem_words.h"
#include "results_lists.h"
#include "results_state.h"
#include "window_layout.h"
#include "window_run.h"

// Also the title of the question that ReplaceChosen in results_replace.cpp asks before the run.
const wchar_t kReplaceChosenTitle[] = L"替换选中的文件";

namespace {

const wchar_t kResultsWindowClass[] = L"BrennicResultsWindow";
// The buttons in their order along the bottom. OpenResultsWindow creates them in this order, which
// also sets their Tab order, and Layout places them left to right in it; each id is the BN_CLICKED
// command that ResultsProcedure switches on.
const struct {
    ResultsControl id;
    const wchar_t* text;
} kButtons[] = {
    {kSelectAll, L"全选(&A)"},
    {kSelectNone, L"全不选(&N)"},
    {kReplaceChosen, L"替换选中的文件(&R)"},
    {kOpenFile, L"打开文件(&O)"},
    {kOpenFolder, L"打开所在文件夹(&D)"},
    {kExport, L"导出(&E)…"},
    {kStopPreview, L"停止(&S)"},
};

// Runs on every WM_SIZE. The filter box goes on top, the buttons along the bottom, and the two
// lists share the height between them; every size is given at 96 dpi and scaled, so at 144 dpi a
// margin of 6 becomes 9.
void Layout() {
    RECT client;
    GetClientRect(results.window, &client);
    const int dpi = SystemDpi();
    const auto scaled = [dpi](int value) { return MulDiv(value, dpi, 96); };
    const int margin = scaled(6), buttonHeight = scaled(24), buttonWidth = scaled(90);
    const int buttonsTop = client.bottom - margin - buttonHeight;
    const int filterHeight = scaled(22);
    const int listsTop = 2 * margin + filterHeight;
    // Two margins are taken off: one above the buttons and one between the two lists, which keeps
    // the lower list's bottom one margin above the buttons.
    const int listsHeight = buttonsTop - listsTop - margin - margin;
    // The files list takes 55% and the lines list the rest: 400 pixels of lists give 220 and 180.
    const int filesHeight = listsHeight * 55 / 100;
    MoveWindow(results.filter, margin, margin, client.right - 2 * margin, filterHeight, TRUE);
    MoveWindow(results.files, margin, listsTop, client.right - 2 * margin, filesHeight, TRUE);
    MoveWindow(results.lines, margin, listsTop + margin + filesHeight, client.right - 2 * margin,
               listsHeight - filesHeight, TRUE);
    // Fitted only after both lists have their new sizes, since the columns follow the lists'
    // widths.
    FitColumns(results.files, results.lines, results.rows);
    // Each button as wide as its text needs, at least buttonWidth.
    HDC dc = GetDC(results.window);
    // The buttons' own font is selected so the measured text matches what they draw; the old font
    // is put back before the DC is released.
    HGDIOBJ before = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int left = margin;
    for (const auto& button : kButtons) {
        std::wstring shown;
        // The & only marks the access key and is not drawn, so it is left out of the measured
        // text.
        for (const wchar_t* c = button.text; *c; ++c) {
            if (*c != L'&') shown += *c;
        }
        SIZE extent = {};
        GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
        // A text 100 pixels wide gives 116 at 96 dpi; anything narrower than 74 pixels gets the 90
        // minimum.
        const int width = std::max(buttonWidth, static_cast<int>(extent.cx) + scaled(16));
        MoveWindow(GetDlgItem(results.window, button.id), left, buttonsTop, width, buttonHeight,
                   TRUE);
        left += width + margin;
    }
    SelectObject(dc, before);
    ReleaseDC(results.window, dc);
}

// GetKeyState is negative while its high bit is set, that is, while Ctrl is held down.
bool IsCopyKey(const NMLVKEYDOWN& key) {
    return key.wVKey == 'C' && GetKeyState(VK_CONTROL) < 0;
}

// Only the items the list holds change, so rows hidden by the filter keep their ticks. Each change
// arrives as LVN_ITEMCHANGED, where OnFileItemChanged writes results.ticked and ticks or unticks
// the row's lines.
void TickAll(bool tick) {
    const int count = ListView_GetItemCount(results.files);
    for (int item = 0; item < count; ++item) {
        ListView_SetCheckState(results.files, item, tick ? TRUE : FALSE);
    }
}

LRESULT OnNotify(NMHDR* header) {
    // A column of the files made wider or narrower: the paths fitted to it again.
    if ((header->code == HDN_ENDTRACKW || header->code == HDN_DIVIDERDBLCLICKW) &&
        header->hwndFrom == ListView_GetHeader(results.files)) {
        // Posted rather than done here, so the fitting runs after the header has applied the new
        // width.
        PostMessageW(results.window, kFitPaths, 0, 0);  // once the new width is in place
        return 0;
    }
    if (header->idFrom == kResultsLines) {
        // With no file shown, the lines list's handlers get a null row.
        ResultRow* row = results.shownRow < 0
                             ? nullptr
                             : &results.rows[static_cast<std::size_t>(results.shownRow)];
        switch (header->code) {
            case NM_CUSTOMDRAW:
                return DrawLinesList(reinterpret_cast<NMLVCUSTOMDRAW*>(header), row);
            case LVN_ITEMCHANGED:
                OnLineItemChanged(*reinterpret_cast<NMLISTVIEW*>(header));
                return 0;
            case LVN_GETINFOTIPW:
                ShowLineTip(*reinterpret_cast<NMLVGETINFOTIPW*>(header), row);
                return 0;
            case NM_RCLICK:
                ShowLinesMenu();
                return 0;
            case LVN_KEYDOWN:
                if (IsCopyKey(*reinterpret_cast<NMLVKEYDOWN*>(header))) {
                    CopySelectedRows(results.lines);
                }
                return 0;
            default:
                return 0;
        }
    }
    if (header->idFrom != kResultsFiles) return 0;
    switch (header->code) {
        case LVN_ITEMCHANGED: {
            const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
            OnFileItemChanged(*change);
            // Only a change into the selected state counts. With several rows selected, the lower
            // list follows the one selected last.
            if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
                !(change->uOldState & LVIS_SELECTED)) {
                // The row just selected, also where others stay selected with it.
                results.shownRow = RowOfItem(results.files, change->iItem);
                // The ticks that ShowLinesOf sets on the lines are the window's own; with
                // syncingTicks set, OnLineItemChanged returns before treating them as the user's.
                results.syncingTicks = true;
                ShowLinesOf(results.lines,
                            results.shownRow < 0
                                ? nullptr
                                : &results.rows[static_cast<std::size_t>(results.shownRow)]);
                results.syncingTicks = false;
            }
            return 0;
        }
        case NM_DBLCLK:
            OpenSelectedFile();
            return 0;
        case LVN_GETINFOTIPW:
            ShowFileTip(*reinterpret_cast<NMLVGETINFOTIPW*>(header), results.rows);
            return 0;
        case NM_CUSTOMDRAW: {
            // An unticked file is shown grey: the run leaves it as it is.
            auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
            // Asking for CDRF_NOTIFYITEMDRAW brings one CDDS_ITEMPREPAINT per item, where its
            // colour can be set.
            if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
            if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                // The item's lParam is its row index, so the grey follows results.ticked also
                // after sorting or filtering.
                const auto row = static_cast<std::size_t>(draw->nmcd.lItemlParam);
                if (row < results.ticked.size() && !results.ticked[row]) {
                    draw->clrText = GetSysColor(COLOR_GRAYTEXT);
                }
            }
            return CDRF_DODEFAULT;
        }
        case NM_RCLICK:
            ShowFilesMenu();
            return 0;
        case LVN_COLUMNCLICK:
            SortByColumn(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
            return 0;
        case LVN_KEYDOWN:
            if (IsCopyKey(*reinterpret_cast<NMLVKEYDOWN*>(header))) CopySelectedRows(results.files);
            return 0;
        default:
            return 0;
    }
}

LRESULT CALLBACK ResultsProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            Layout();
            return 0;
        case WM_GETMINMAXINFO:
            // The window cannot be dragged smaller than 800 by 360 at 96 dpi, scaled to the
            // system's dpi.
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {ScaleToDpi(800, SystemDpi()),
                                                                     ScaleToDpi(360, SystemDpi())};
            return 0;
        case WM_NOTIFY:
            return OnNotify(reinterpret_cast<NMHDR*>(lParam));
        case WM_COMMAND:
            // The filter box's EN_CHANGE is handled before the BN_CLICKED test, since it is not a
            // button notification.
            if (LOWORD(wParam) == kFilterBox && HIWORD(wParam) == EN_CHANGE) {
                ApplyFilter();
                return 0;
            }
            if (HIWORD(wParam) != BN_CLICKED) break;
            switch (LOWORD(wParam)) {
                case kSelectAll:
                    TickAll(true);
                    return 0;
                case kSelectNone:
                    TickAll(false);
                    return 0;
                case kReplaceChosen:
                    ReplaceChosen();
                    return 0;
                case kOpenFile:
                    OpenSelectedFile();
                    return 0;
                case kOpenFolder:
                    OpenSelectedFolder();
                    return 0;
                case kStopPreview:
                    StopPreview();
                    return 0;
                case kExport:
                    ExportResults();
                    return 0;
                default:
                    break;
            }
            break;
        case kRowsArrived: {
            TakeArrivedRows();
            // The timer's message waits while rows keep arriving (a timer comes last in the
            // queue): the progress is shown from here too.
            static DWORD lastShown = 0;
            // The subtraction is unsigned, so the 150 ms spacing still holds when GetTickCount
            // wraps round.
            if (results.filling && GetTickCount() - lastShown >= 150) {
                lastShown = GetTickCount();
                ShowTitle();
            }
            return 0;
        }
        case kFitPaths:
            FitPathCells(results.files, results.rows);
            return 0;
        case kPreviewEnded:
            // The thread is joined first, so the rows taken next are the last it handed over. Then
            // the timer stops, 停止 is disabled, and the title shows the totals.
            JoinWorker();
            TakeArrivedRows();
            KillTimer(window, kProgressTimer);
            EnableCommands();
            ShowTitle();
            return 0;
        case WM_TIMER:
            if (wParam == kProgressTimer) ShowTitle();
            return 0;
        case DM_GETDEFID:  // Enter on a list or the window presses 替换选中的文件
            // Enter pressed on a list or on the window presses 替换选中的文件.
            return MAKELRESULT(kReplaceChosen, DC_HASDEFID);
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            // StopPreview runs while results.window is still set, since StopPreview does nothing
            // without it. The preview's thread is therefore ended before the handle is cleared.
            StopPreview();
            KillTimer(window, kProgressTimer);
            results.window = nullptr;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterResultsClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ResultsProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, L"DEFAULT_ICON");
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kResultsWindowClass;
    // A class already registered counts as success, because OpenResultsWindow registers it again
    // each time it opens.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

// While the list fills, the title gives the files looked at and the rows so far. Once filling is
// done, it gives what 替换选中的文件 would do.
void ShowTitle() {
    std::wstring title = L"预览 - ";
    if (results.filling) {
        title += L"已查看 " + std::to_wstring(results.previewState->filesSeen.load()) +
                 L" 个文件，" + std::to_wstring(results.rows.size()) + L" 个文件有匹配或未能处理……";
    } else {
        // What 替换选中的文件 would do: the ticked files and the places of their ticked lines,
        // out of all, while any is unticked.
        std::int64_t files = 0, converted = 0, chosenFiles = 0, chosenPlaces = 0;
        for (std::size_t i = 0; i < results.rows.size(); ++i) {
            const ResultRow& row = results.rows[i];
            // A row without an entry in results.ticked counts as unticked.
            const bool ticked = i < results.ticked.size() && results.ticked[i];
            const bool hasPlaces = row.file.finding.places > 0;
            files += hasPlaces ? 1 : 0;
            converted += row.file.finding.converted ? 1 : 0;
            chosenFiles += ticked && hasPlaces ? 1 : 0;
            // A ticked file's places less those on its unticked lines: 5 places with 2 on unticked
            // lines count 3.
            chosenPlaces += ticked ? row.file.finding.places - PlacesLeft(row) : 0;
        }
        // The count stays a single number while everything is chosen: 3 of 5 reads 3/5, and 5 of 5
        // reads 5.
        const auto counted = [](std::int64_t chosen, std::int64_t all) {
            return chosen == all ? std::to_wstring(all)
                                 : std::to_wstring(chosen) + L"/" + std::to_wstring(all);
        };
        title += counted(chosenFiles, files) + L" 个文件，共 " +
                 counted(chosenPlaces, results.places) + L" 处";
        // A run that converts: how many files it would write in the new encoding.
        if (results.inputs.convert)
            title += L"，转换编码 " + std::to_wstring(converted) + L" 个文件";
        // The preview has ended: its state is the window's alone again.
        const std::wstring filtered =
            results.previewState ? FilteredText(results.previewState->rulesLeft) : L"";
        if (!filtered.empty()) title += L"（" + filtered + L"）";
    }
    SetWindowTextW(results.window, title.c_str());
}

void EnableCommands() {
    // A button greyed while it has the focus would leave the window with none, and the
    // keyboard (Tab, Esc) with nothing to reach: the files list takes it.
    HWND focus = GetFocus();
    EnableWindow(GetDlgItem(results.window, kStopPreview), results.filling);
    EnableWindow(GetDlgItem(results.window, kReplaceChosen), !results.spent);
    // The focus is read before the buttons change, so a button just disabled while focused is the
    // one detected.
    if (focus && IsChild(results.window, focus) && !IsWindowEnabled(focus)) {
        SetFocus(results.files);
    }
}

void OpenResultsWindow(const RunInputs& inputs, ResultsHost host) {
    // Destroying an earlier window runs its WM_DESTROY first, which stops that window's preview
    // and clears results.window before the shared state is reset.
    if (results.window) DestroyWindow(results.window);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX common = {sizeof common, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&common);
    if (!RegisterResultsClass(instance)) return;
    results.inputs = inputs;
    results.host = std::move(host);
    results.startFolder = RunStartFolder(inputs);
    results.rows.clear();
    results.ticked.clear();
    results.filterText.clear();
    results.places = 0;
    results.shownRow = -1;
    results.spent = false;
    // Centred in the work area, as large as its lists want and the screen allows.
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int dpi = SystemDpi();
    // Sized at 820 by 560 scaled to the dpi, but never larger than the work area; the offsets
    // below centre it there.
    const int width = std::min(ScaleToDpi(820, dpi), static_cast<int>(area.right - area.left));
    const int height = std::min(ScaleToDpi(560, dpi), static_cast<int>(area.bottom - area.top));
    results.window = CreateWindowExW(0, kResultsWindowClass, L"预览", WS_OVERLAPPEDWINDOW,
                                     area.left + (area.right - area.left - width) / 2,
                                     area.top + (area.bottom - area.top - height) / 2, width,
                                     height, results.host.owner, nullptr, instance, nullptr);
    if (!results.window) return;
    // The filter box first: the Tab order goes from it to the lists and the buttons.
    CreateFilterBox(results.window, kFilterBox);
    CreateResultLists(results.window, kResultsFiles, kResultsLines, results.files, results.lines);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (const auto& button : kButtons) {
        HWND control = CreateWindowExW(
            0, L"BUTTON", button.text,
            WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                (button.id == kReplaceChosen ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
            0, 0, 0, 0, results.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.id)),
            instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // Laid out before it is shown, so the controls, which were created with zero size, first
    // appear in place.
    Layout();
    ShowWindow(results.window, SW_SHOWNORMAL);
    SetFocus(results.files);
    // The preview and its progress timer start only once the window and its lists exist.
    // EnableCommands and ShowTitle come last, after the preview has been started.
    StartPreview();
    SetTimer(results.window, kProgressTimer, 150, nullptr);
    EnableCommands();
    ShowTitle();
}

bool IsPreviewFilling() {
    return results.filling;
}

void StopPreview() {
    // Does nothing when no preview was running, or when the window is already gone. Otherwise it
    // takes the rows handed over before the stop and shows the final state.
    if (!EndPreview() || !results.window) return;
    TakeArrivedRows();
    KillTimer(results.window, kProgressTimer);
    EnableCommands();
    ShowTitle();
}

HWND ResultsWindowHandle() {
    return results.window;
}
