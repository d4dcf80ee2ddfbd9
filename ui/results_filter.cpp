// The filter box of the results window: typed text narrows the files to those whose path or
// 说明 holds it; the ticks of the rows it hides are kept (results.ticked), and a run of
// 替换选中的文件 takes them too.
#include "results_state.h"

void CreateFilterBox(HWND parent, int id) {
    results.filter = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                     WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0,
                                     0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                     GetModuleHandleW(nullptr), nullptr);
    SendMessageW(results.filter, WM_SETFONT,
                 reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    SendMessageW(results.filter, EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(L"筛选：输入路径或说明中的文字（Esc 清除）"));
}

void ApplyFilter() {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(results.filter)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(results.filter, &text[0], static_cast<int>(text.size()))));
    if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
    if (text == results.filterText) return;
    results.filterText = text;
    results.syncingTicks = true;
    ListView_DeleteAllItems(results.files);
    AddFileRows(results.files, results.rows, 0, results.ticked, results.filterText);
    results.syncingTicks = false;
    SortRows();
    results.shownRow = -1;
    ShowLinesOf(results.lines, nullptr);
}
