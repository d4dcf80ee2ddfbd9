// The commands of the results window's lists, as every Windows list has them: open the file
// or its folder, sort by a column header, copy rows with Ctrl+C, a right-click menu.
#include "results_state.h"
// After windows.h, which they need.
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <string>

#include "platform.h"
#include "results_read_as.h"

namespace {

enum FilesMenu : UINT {
    kMenuOpen = 1,
    kMenuOpenFolder,
    kMenuCopyPath,
    kMenuCopy,
    kMenuReadAs,  // and the three after it, in the order of kReadings
};
// 按…读取: the encodings a user may name for a file that has no BOM.
const struct {
    const wchar_t* name;
    Encoding encoding;
} kReadings[] = {{L"GBK", Encoding::Ansi},
                 {L"GB18030", Encoding::Gb18030},
                 {L"Big5", Encoding::Big5},
                 {L"UTF-8", Encoding::Utf8}};

int Compare(const std::wstring& a, const std::wstring& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) - 2;
}

template <typename T>
int Compare(T a, T b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

int CALLBACK CompareRows(LPARAM first, LPARAM second, LPARAM sort) {
    const ResultRow& a = results.rows[static_cast<std::size_t>(first)];
    const ResultRow& b = results.rows[static_cast<std::size_t>(second)];
    const int column = static_cast<int>(sort & 0xFF);
    int order = 0;
    switch (column) {
        case 0:
            order = Compare(a.shownPath, b.shownPath);
            break;
        case 1:
            order = Compare(a.file.finding.places - PlacesLeft(a),
                            b.file.finding.places - PlacesLeft(b));
            break;
        case 2:
            order = Compare(a.encoding, b.encoding);
            break;
        case 3:
            order = Compare(a.file.finding.size, b.file.finding.size);
            break;
        default:
            order = Compare(RowNote(a), RowNote(b));
            break;
    }
    // Rows that compare equal keep the order the preview found them in.
    if (order == 0) order = Compare(first, second);
    return (sort & 0x100) ? -order : order;
}

void ShowSortArrow() {
    HWND header = ListView_GetHeader(results.files);
    for (int column = 0; column < Header_GetItemCount(header); ++column) {
        HDITEMW item = {};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, column, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (column == results.sortColumn) {
            item.fmt |= results.sortDescending ? HDF_SORTDOWN : HDF_SORTUP;
        }
        Header_SetItem(header, column, &item);
    }
}

std::wstring LinesOfList(HWND list) {
    std::wstring text;
    const int item = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (item < 0) return text;
    if (list == results.files) {
        const ResultRow& row = results.rows[static_cast<std::size_t>(RowOfItem(list, item))];
        text = WideFromUtf8(row.file.finding.path) + L"\t" + PlacesCell(row) + L"\t" +
               row.encoding + L"\t" + SizeCell(row) + L"\t" + RowNote(row);
    } else if (results.shownRow >= 0) {
        const ResultRow& row = results.rows[static_cast<std::size_t>(results.shownRow)];
        const int index = RowOfItem(list, item);
        if (index < 0 || static_cast<std::size_t>(index) >= row.file.lines.size()) return text;
        const PreviewLine& line = row.file.lines[static_cast<std::size_t>(index)];
        text = std::to_wstring(line.number) + L"\t" + WideFromUtf8(line.before) + L"\t" +
               WideFromUtf8(line.after);
    }
    return text + L"\r\n";
}

void CopyText(const std::wstring& text) {
    if (text.empty() || !OpenClipboard(results.window)) return;
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* at = GlobalLock(memory)) {
            std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(at));
            GlobalUnlock(memory);
            if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

}  // namespace

const ResultRow* SelectedRow() {
    const int item = ListView_GetNextItem(results.files, -1, LVNI_SELECTED);
    const int row = item < 0 ? -1 : RowOfItem(results.files, item);
    return row < 0 ? nullptr : &results.rows[static_cast<std::size_t>(row)];
}

void OpenSelectedFile() {
    if (const ResultRow* row = SelectedRow()) {
        ShellExecuteW(results.window, L"open", WideFromUtf8(row->file.finding.path).c_str(),
                      nullptr, nullptr, SW_SHOWNORMAL);
    }
}

void OpenSelectedFolder() {
    const ResultRow* row = SelectedRow();
    if (!row) return;
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(WideFromUtf8(row->file.finding.path).c_str());
    if (!item) return;
    SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ILFree(item);
}

void SortByColumn(int column) {
    results.sortDescending = column == results.sortColumn && !results.sortDescending;
    results.sortColumn = column;
    SortRows();
    ShowSortArrow();
}

void SortRows() {
    if (results.sortColumn < 0) return;
    const LPARAM sort = results.sortColumn | (results.sortDescending ? 0x100 : 0);
    ListView_SortItems(results.files, CompareRows, sort);
}

UINT ChooseFromMenu(HMENU menu) {
    POINT at;
    GetCursorPos(&at);
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x,
                                         at.y, 0, results.window, nullptr));
    DestroyMenu(menu);
    return chosen;
}

void CopySelectedRows(HWND list) {
    CopyText(LinesOfList(list));
}

void ShowFilesMenu() {
    if (!SelectedRow()) return;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kMenuOpen, L"打开文件");
    AppendMenuW(menu, MF_STRING, kMenuOpenFolder, L"打开所在文件夹");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kMenuCopyPath, L"复制路径");
    AppendMenuW(menu, MF_STRING, kMenuCopy, L"复制");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    HMENU readAs = CreatePopupMenu();
    for (UINT i = 0; i < sizeof kReadings / sizeof kReadings[0]; ++i) {
        AppendMenuW(readAs, MF_STRING, kMenuReadAs + i, kReadings[i].name);
    }
    const bool rename = SelectedRow()->file.isRename;
    AppendMenuW(menu, MF_POPUP | (rename || results.spent || results.filling ? MF_GRAYED : 0),
                reinterpret_cast<UINT_PTR>(readAs), L"按…读取");
    const UINT chosen = ChooseFromMenu(menu);
    if (chosen >= kMenuReadAs && chosen < kMenuReadAs + sizeof kReadings / sizeof kReadings[0]) {
        ReadSelectedFileAs(kReadings[chosen - kMenuReadAs].encoding);
        return;
    }
    switch (chosen) {
        case kMenuOpen:
            OpenSelectedFile();
            break;
        case kMenuOpenFolder:
            OpenSelectedFolder();
            break;
        case kMenuCopyPath:
            if (const ResultRow* row = SelectedRow()) {
                CopyText(WideFromUtf8(row->file.finding.path));
            }
            break;
        case kMenuCopy:
            CopySelectedRows(results.files);
            break;
        default:
            break;
    }
}
