// The history list: a modal window over the main window, with its own message loop.
#include "history_window.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "history.h"
#include "platform.h"
#include "undo_command.h"
#include "user_store.h"
#include "window_layout.h"
#include "window_run.h"

namespace {

// Each opening registers this class again. OpenHistoryWindow accepts ERROR_CLASS_ALREADY_EXISTS as
// success.
const wchar_t kHistoryWindowClass[] = L"BrennicHistoryWindow";
const wchar_t kHistoryTitle[] = L"历史记录";
// IDOK and IDCANCEL: Enter and Esc press them (IsDialogMessage).
enum HistoryControl { kUndoChosen = IDOK, kClose = IDCANCEL, kEntries = 300, kClearAll, kNotes };

// There is one shared instance. open both stops a second window from opening and keeps
// OpenHistoryWindow's message loop running. Because rows are inserted in order and only one can be
// selected, row i always stands for entries[i].
struct HistoryWindow {
    HWND window = nullptr;
    HWND list = nullptr;
    HWND notes = nullptr;
    std::vector<HistoryEntry> entries;  // as the rows show them
    bool open = false;
} history;

// The find and replacement pair is shown when there is a find text or more than one pair. For
// example, find "a", replacement "b" and 3 pairs gives 「a」→「b」 等 3 组. The names and conversion
// parts follow, joined with a full-width comma, and the result can be empty.
std::wstring WhatItDid(const RunLabel& label) {
    std::wstring what;
    if (!label.find.empty() || label.pairs > 1) {
        what =
            L"「" + WideFromUtf8(label.find) + L"」→「" + WideFromUtf8(label.replacement) + L"」";
        if (label.pairs > 1) what += L" 等 " + std::to_wstring(label.pairs) + L" 组";
    }
    if (label.names) what += std::wstring(what.empty() ? L"" : L"，") + L"含文件名";
    if (!label.convertTo.empty()) {
        what += std::wstring(what.empty() ? L"" : L"，") + L"转为 " + WideFromUtf8(label.convertTo);
    }
    return what;
}

// pszText points into text, which has to outlive the SendMessageW call; the list view copies the
// characters.
void SetCell(int item, int column, const std::wstring& text) {
    LVITEMW cell = {};
    cell.iSubItem = column;
    cell.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(history.list, LVM_SETITEMTEXTW, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(&cell));
}

// Redraw is switched off while the rows are rebuilt and switched back on at the end, so the list
// is repainted once.
void FillList() {
    history.entries = ListHistory(Text(), true);
    SendMessageW(history.list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(history.list);
    for (std::size_t i = 0; i < history.entries.size(); ++i) {
        const HistoryEntry& entry = history.entries[i];
        const std::wstring number = L"#" + std::to_wstring(entry.number);
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<wchar_t*>(number.c_str());
        // The later cells use the index that the list view returns for the new row.
        const int row = static_cast<int>(
            SendMessageW(history.list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        SetCell(row, 1, WideFromUtf8(LocalTimeText(entry.label.when)));
        SetCell(row, 2, WideFromUtf8(entry.label.runFolder));
        SetCell(row, 3, WideFromUtf8(entry.label.pattern));
        SetCell(row, 4, WhatItDid(entry.label));
        // The column reads as restorable files over all files, for example "3 / 5".
        SetCell(row, 5, std::to_wstring(entry.filesAsLeft) + L" / " + std::to_wstring(entry.files));
        SetCell(row, 6, std::to_wstring(entry.names));
    }
    // The first row is selected so that Enter or 撤销所选 has a target straight away.
    if (!history.entries.empty()) {
        ListView_SetItemState(history.list, 0, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }
    SendMessageW(history.list, WM_SETREDRAW, TRUE, 0);
    std::wstring notes = history.entries.empty() ? L"历史记录为空。" : L"";
    // Drop notes are joined by two spaces, after the empty-list message when there is one.
    for (const std::wstring& note : HistoryDropNotes())
        notes += (notes.empty() ? L"" : L"  ") + note;
    SetWindowTextW(history.notes, notes.c_str());
    // On an empty list both buttons are greyed out, so neither can act on nothing.
    EnableWindow(GetDlgItem(history.window, kUndoChosen), !history.entries.empty());
    EnableWindow(GetDlgItem(history.window, kClearAll), !history.entries.empty());
}

void UndoChosen() {
    const int row = ListView_GetNextItem(history.list, -1, LVNI_SELECTED);
    // The guard covers no selection (-1), a row beyond the loaded entries, and a run that is under
    // way.
    if (row < 0 || static_cast<std::size_t>(row) >= history.entries.size() || IsRunUnderway()) {
        return;
    }
    const HistoryEntry& entry = history.entries[static_cast<std::size_t>(row)];
    std::wstring question = L"撤销 #" + std::to_wstring(entry.number) + L"（" +
                            WideFromUtf8(LocalTimeText(entry.label.when)) + L"，" +
                            WideFromUtf8(entry.label.runFolder) + L"）？\r\n将恢复 " +
                            std::to_wstring(entry.filesAsLeft) + L" 个文件";
    if (entry.names > 0) question += L"和 " + std::to_wstring(entry.names) + L" 个名称";
    question += L"。";
    // This is added only when some files were changed after the run. For example, 5 files with 3
    // as left makes the dialog mention 2 files that stay as they are.
    if (entry.filesAsLeft < entry.files) {
        question += L"\r\n另有 " + std::to_wstring(entry.files - entry.filesAsLeft) +
                    L" 个文件在这次运行之后被改动，保持原样。";
    }
    if (ShowMessageBox(history.window, question, kHistoryTitle, MB_OKCANCEL | MB_ICONQUESTION) !=
        IDOK) {
        return;
    }
    std::vector<Text> left;
    // left is filled by UndoHistoryEntry and handed on to ShowUndoOutcome.
    const UndoOutcome outcome = UndoHistoryEntry(entry, left);
    ShowUndoOutcome(history.window, outcome, left);
    // entry refers into history.entries, which FillList replaces, so entry must not be used after
    // this point. The list is reloaded because the undo may have changed what the history holds.
    FillList();
    // This refreshes the main window's 撤销 button, whose state depends on the history.
    ShowUndoButtonState();
    SetFocus(history.list);
}

void ClearAll() {
    const std::wstring question = L"清除全部 " + std::to_wstring(history.entries.size()) +
                                  L" 条历史记录？清除后无法再撤销这些运行。";
    // MB_DEFBUTTON2 makes Cancel the default button, so pressing Enter does not clear the history.
    if (ShowMessageBox(history.window, question, kHistoryTitle,
                       MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK) {
        return;
    }
    // Each entry that ListHistory() yields is dropped, then the rows are rebuilt from what is
    // left.
    for (const HistoryEntry& entry : ListHistory()) DropEntry(entry);
    FillList();
    ShowUndoButtonState();
    // FillList greys out the undo and clear buttons when the list is empty, so the focus goes to
    // Close.
    SetFocus(GetDlgItem(history.window, kClose));
}

// The layout works from the bottom up: the buttons row, then the notes line above it, with the
// list filling the rest. If the scaled values equal the unscaled ones, a client area 340 high puts
// the buttons at 310 and the notes at 284, and gives the list the space from 6 to 278.
void Layout() {
    RECT client;
    GetClientRect(history.window, &client);
    const int dpi = SystemDpi();
    const int margin = ScaleToDpi(6, dpi), buttonHeight = ScaleToDpi(24, dpi);
    const int buttonWidth = ScaleToDpi(100, dpi), notesHeight = ScaleToDpi(20, dpi);
    const int buttonsTop = client.bottom - margin - buttonHeight;
    const int notesTop = buttonsTop - margin - notesHeight;
    MoveWindow(history.list, margin, margin, client.right - 2 * margin, notesTop - 2 * margin,
               TRUE);
    MoveWindow(history.notes, margin, notesTop, client.right - 2 * margin, notesHeight, TRUE);
    int left = margin;
    // Undo and clear run from the left edge, while Close is pinned to the right edge.
    for (const int id : {kUndoChosen, kClearAll}) {
        MoveWindow(GetDlgItem(history.window, id), left, buttonsTop, buttonWidth, buttonHeight,
                   TRUE);
        left += buttonWidth + margin;
    }
    MoveWindow(GetDlgItem(history.window, kClose), client.right - margin - buttonWidth, buttonsTop,
               buttonWidth, buttonHeight, TRUE);
}

// Both Close and the window's close box destroy the window. WM_DESTROY then clears open, which
// ends the loop in OpenHistoryWindow.
LRESULT CALLBACK HistoryProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kUndoChosen:
                    UndoChosen();
                    return 0;
                case kClearAll:
                    ClearAll();
                    return 0;
                case kClose:
                    DestroyWindow(window);
                    return 0;
                default:
                    break;
            }
            break;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // A double-click on a row does the same as 撤销所选, confirmation included.
            if (header->idFrom == kEntries && header->code == NM_DBLCLK) UndoChosen();
            break;
        }
        case WM_SIZE:
            // This runs on every resize, including the first WM_SIZE while the window is being
            // shown.
            Layout();
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            history.open = false;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Widths are given in units that ScaleToDpi converts for the system DPI.
void AddColumn(int column, const wchar_t* title, int width, int format = LVCFMT_LEFT) {
    LVCOLUMNW spec = {};
    spec.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    spec.fmt = format;
    spec.cx = ScaleToDpi(width, SystemDpi());
    spec.pszText = const_cast<wchar_t*>(title);
    SendMessageW(history.list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&spec));
}

}  // namespace

void OpenHistoryWindow(HWND owner) {
    // Refusing while a run is under way keeps undo and clearing from overlapping a run.
    if (history.open || IsRunUnderway()) return;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX common = {sizeof common, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&common);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = HistoryProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, L"DEFAULT_ICON");
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kHistoryWindowClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
    // The whole screen is used unless SystemParametersInfoW fills in the work area. The window is
    // then clamped to that area and centred in it.
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int dpi = SystemDpi();
    const int width = std::min(ScaleToDpi(780, dpi), static_cast<int>(area.right - area.left));
    const int height = std::min(ScaleToDpi(380, dpi), static_cast<int>(area.bottom - area.top));
    // Passing owner keeps the window above the main window. Its controls are created with zero
    // size, and Layout places them.
    history.window = CreateWindowExW(WS_EX_DLGMODALFRAME, kHistoryWindowClass, kHistoryTitle,
                                     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                                     area.left + (area.right - area.left - width) / 2,
                                     area.top + (area.bottom - area.top - height) / 2, width,
                                     height, owner, nullptr, instance, nullptr);
    // If creation fails, the function returns quietly and the owner is never disabled.
    if (!history.window) return;
    history.open = true;
    // The stock GUI font is set on each child; without it they would draw in the system font.
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    history.list = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL, 0, 0,
        0, 0, history.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEntries)), instance,
        nullptr);
    ListView_SetExtendedListViewStyle(history.list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    SendMessageW(history.list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    AddColumn(0, L"编号", 50);
    AddColumn(1, L"时间", 110);
    AddColumn(2, L"文件夹", 200);
    AddColumn(3, L"文件类型", 70);
    AddColumn(4, L"替换", 180);
    AddColumn(5, L"可恢复文件", 80, LVCFMT_RIGHT);
    AddColumn(6, L"名称", 50, LVCFMT_RIGHT);
    history.notes = CreateWindowExW(
        0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, 0, 0, 0, history.window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kNotes)), instance, nullptr);
    SendMessageW(history.notes, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const struct {
        int id;
        const wchar_t* text;
        DWORD style;
    } buttons[] = {{kUndoChosen, L"撤销所选(&U)", BS_DEFPUSHBUTTON},
                   {kClearAll, L"清除历史(&C)…", BS_PUSHBUTTON},
                   {kClose, L"关闭", BS_PUSHBUTTON}};
    for (const auto& button : buttons) {
        HWND control = CreateWindowExW(
            0, L"BUTTON", button.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | button.style, 0, 0, 0,
            0, history.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.id)), instance,
            nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    Layout();
    FillList();
    // Modal: the owner takes no input until the list is closed.
    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(history.window, SW_SHOWNORMAL);
    SetFocus(history.list);
    MSG message = {};
    // The loop ends when open is cleared or when GetMessageW returns 0 for WM_QUIT or -1 for an
    // error.
    while (history.open && GetMessageW(&message, nullptr, 0, 0) > 0) {
        // IsDialogMessageW supplies Tab, Enter, Esc and the access keys, as in a dialog.
        if (IsDialogMessageW(history.window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The owner is enabled again before being brought forward, so it takes input as soon as the
    // list closes.
    if (owner) {
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
    }
    history.window = nullptr;
    // A quit asked meanwhile is the main loop's.
    if (message.message == WM_QUIT) PostQuitMessage(static_cast<int>(message.wParam));
}
