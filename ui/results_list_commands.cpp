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
#include "window_controls.h"

namespace {

// Command ids of the files menu, starting at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0
// when the menu is dismissed. The read-as entries take kMenuReadAs + i, one per entry of
// kReadings, so no further id may be added after kMenuReadAs.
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

// CompareStringW answers 1, 2 or 3 for less, equal or greater, so subtracting 2 gives -1, 0 or 1
// like the other Compare.
int Compare(const std::wstring& a, const std::wstring& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) - 2;
}

template <typename T>
int Compare(T a, T b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

// ListView_SortItems hands over each item's lParam, which is its row index, and the packed sort
// value: the column in the low byte, bit 0x100 for descending, e.g. 0x103 sorts by 大小 from largest
// down.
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
            // Sorts by the places that would be replaced, the number 处数 shows first: 5 places with
            // lines holding 2 unticked compare as 3.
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
    // Negating after the tie-break reverses the arrival order of equal rows too.
    return (sort & 0x100) ? -order : order;
}

// Every column loses its arrow and only results.sortColumn gets one; with sortColumn at -1 none is
// shown.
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

}  // namespace

// Items move when sorted and hide under a filter, so the item found is turned back into its row
// through lParam; null when nothing is selected.
const ResultRow* SelectedRow() {
    // Of several selected, the one with the focus (the last clicked), else the first.
    int item = ListView_GetNextItem(results.files, -1, LVNI_SELECTED | LVNI_FOCUSED);
    if (item < 0) item = ListView_GetNextItem(results.files, -1, LVNI_SELECTED);
    const int row = item < 0 ? -1 : RowOfItem(results.files, item);
    return row < 0 ? nullptr : &results.rows[static_cast<std::size_t>(row)];
}

void OpenSelectedFile() {
    const ResultRow* row = SelectedRow();
    if (!row) return;
    const std::wstring path = WideFromUtf8(row->file.finding.path);
    const auto opened = reinterpret_cast<INT_PTR>(
        ShellExecuteW(results.window, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns an HINSTANCE that only carries a status: above 32 means the file was
    // opened.
    if (opened > 32) return;
    // Below 33 ShellExecute answers why: a system error code, or one of its own.
    const std::wstring why =
        opened == SE_ERR_NOASSOC || opened == SE_ERR_ASSOCINCOMPLETE
            ? L"没有与这类文件关联的程序。可以用“打开所在文件夹”，再在文件上右击选择“打开方式”。"
            : WideFromUtf8(SystemReason(static_cast<std::uint32_t>(opened)));
    ShowMessageBox(results.window, L"无法打开「" + path + L"」：" + why, L"打开文件",
                   MB_OK | MB_ICONWARNING);
}

void OpenSelectedFolder() {
    const ResultRow* row = SelectedRow();
    if (!row) return;
    // With no child items, SHOpenFolderAndSelectItems opens the folder holding the file and
    // selects it there; the ID list is ours to free.
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(WideFromUtf8(row->file.finding.path).c_str());
    if (!item) return;
    SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ILFree(item);
}

// Clicking the sorted column again flips its direction, and any other column starts ascending:
// column 2 ascending, then 2 gives descending, 2 again ascending, 4 ascending.
void SortByColumn(int column) {
    results.sortDescending = column == results.sortColumn && !results.sortDescending;
    results.sortColumn = column;
    SortRows();
    ShowSortArrow();
}

void SortRows() {
    // A sortColumn below 0 means no header was clicked yet, so the rows keep the order the preview
    // found them in.
    if (results.sortColumn < 0) return;
    const LPARAM sort = results.sortColumn | (results.sortDescending ? 0x100 : 0);
    ListView_SortItems(results.files, CompareRows, sort);
}

UINT ChooseFromMenu(HMENU menu) {
    POINT at;
    GetCursorPos(&at);
    // TPM_RETURNCMD returns the chosen id instead of sending WM_COMMAND; DestroyMenu also destroys
    // the read-as submenu, so the menu passed in is used up.
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x,
                                         at.y, 0, results.window, nullptr));
    DestroyMenu(menu);
    return chosen;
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
    // 按…读取 is greyed for a rename, and while results.spent or results.filling is set.
    AppendMenuW(menu, MF_POPUP | (rename || results.spent || results.filling ? MF_GRAYED : 0),
                reinterpret_cast<UINT_PTR>(readAs), L"按…读取");
    const UINT chosen = ChooseFromMenu(menu);
    // The read-as ids map back to kReadings by offset: kMenuReadAs + 2 reads the file as Big5.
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
            // The row is looked up again after the menu closes rather than kept from before it
            // opened.
            if (const ResultRow* row = SelectedRow()) {
                CopyToClipboard(WideFromUtf8(row->file.finding.path));
            }
            break;
        case kMenuCopy:
            CopySelectedRows(results.files);
            break;
        default:
            break;
    }
}
