// The two lists of the results window.
#include "results_lists.h"

#include <shlwapi.h>

#include "platform.h"
#include "problem_words.h"

namespace {

void AddColumn(HWND list, int index, const wchar_t* title, int width, int format = LVCFMT_LEFT) {
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<wchar_t*>(title);
    // The column struct is only read by LVM_INSERTCOLUMNW, so the title is never written through
    // the const_cast pointer.
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&column));
}

// A report-view list created at zero size; full-row selection and double buffering are always on,
// and the caller adds its own extended styles.
HWND CreateList(HWND parent, int id, DWORD extended) {
    HWND list = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | extended);
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
    return list;
}

}  // namespace

// The text is passed by pointer only for the length of the call.
void SetCell(HWND list, int item, int column, const std::wstring& text) {
    LVITEMW cell = {};
    cell.iSubItem = column;
    cell.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(&cell));
}

namespace {

int InsertItem(HWND list, const LVITEMW& item) {
    // Returns the index the item was given, or -1 if it was not inserted.
    return static_cast<int>(
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

std::wstring Wide(const std::string& utf8) {
    return WideFromUtf8(utf8);
}

std::wstring SizeText(std::uint64_t size) {
    wchar_t text[32] = L"";
    StrFormatByteSizeW(static_cast<LONGLONG>(size), text, 32);
    return text;
}

}  // namespace

// An unconverted file shows its kind alone; a converted one shows the encoding it came from and
// the target, as "UTF-16 LE → UTF-8".
std::wstring EncodingCell(const PreviewFile& file, Encoding target) {
    if (!file.finding.converted) return KindName(file.finding.kind);
    return WideFromUtf8(EncodingName(file.finding.convertedFrom, AnsiCodePageNumber())) + L" → " +
           WideFromUtf8(EncodingName(target, AnsiCodePageNumber()));
}

std::wstring KindName(TextKind kind) {
    return WideFromUtf8(TextKindName(kind, AnsiCodePageNumber()));
}

// Only lines with a tick entry are counted, so a line beyond lineTicked is never counted as left.
std::int64_t PlacesLeft(const ResultRow& row) {
    std::int64_t left = 0;
    for (std::size_t i = 0; i < row.file.lines.size() && i < row.lineTicked.size(); ++i) {
        if (!row.lineTicked[i]) left += static_cast<std::int64_t>(row.file.lines[i].places);
    }
    return left;
}

// Consecutive unticked lines whose places follow on are merged: a line at place 3 with 2 places
// gives [3,5), a next one at 5 with 1 place widens it to [3,6), and one at 8 starts a new range.
// Lines without places are skipped.
std::vector<PlaceRange> RangesLeft(const ResultRow& row) {
    std::vector<PlaceRange> ranges;
    for (std::size_t i = 0; i < row.file.lines.size() && i < row.lineTicked.size(); ++i) {
        const PreviewLine& line = row.file.lines[i];
        if (row.lineTicked[i] || line.places == 0) continue;
        if (!ranges.empty() && ranges.back().end == line.firstPlace) {
            ranges.back().end += line.places;  // the lines come in the file's order
        } else {
            ranges.push_back({line.firstPlace, line.firstPlace + line.places});
        }
    }
    return ranges;
}

// 5 places with 2 left shows "3/5", none left shows "5", all 5 left shows "0/5", and a row without
// places shows nothing.
std::wstring PlacesCell(const ResultRow& row) {
    const std::int64_t all = row.file.finding.places;
    if (all <= 0) return L"";
    const std::int64_t left = PlacesLeft(row);
    return left == 0 ? std::to_wstring(all)
                     : std::to_wstring(all - left) + L"/" + std::to_wstring(all);
}

void ShowRowPlaces(HWND files, const std::vector<ResultRow>& rows, int index) {
    const int item = ItemOfRow(files, index);
    if (item >= 0) SetCell(files, item, 1, PlacesCell(rows[static_cast<std::size_t>(index)]));
}

// The order of precedence: the run's outcome, then a rename's note, then the reason a run would
// leave the file, then the binary warning, then the encoding the text declares.
std::wstring RowNote(const ResultRow& row) {
    if (!row.outcome.empty()) {
        // Converted, and the text still names its old encoding: the replacement did not
        // change that.
        const Text& declares = row.file.finding.declares;
        // Only an outcome that begins with 已 gets the old encoding the text still declares added
        // to it.
        return declares.empty() || row.outcome.rfind(L"已", 0) != 0
                   ? row.outcome
                   : row.outcome + L"；仍声明为 " + WideFromUtf8(declares);
    }
    if (row.file.isRename) {
        return row.file.rename.left == NameLeft::No
                   ? L"改名"
                   : L"保留原名：" + NameLeftWords(row.file.rename);
    }
    std::wstring said = LeftReason(row.file.finding.problem, row.file.finding.failure);
    // The binary warning is shown only when no other reason was given.
    if (row.file.finding.kind == TextKind::Binary && said.empty()) {
        said = L"二进制文件：按字节替换可能损坏它";
    }
    // Converted, while its text still names its old encoding: a pair fixes it.
    if (!row.file.finding.declares.empty() && said.empty()) {
        said = L"声明为 " + WideFromUtf8(row.file.finding.declares);
    }
    return said;
}

std::wstring SizeCell(const ResultRow& row) {
    const FileFinding& found = row.file.finding;
    // A file that is empty and has no places shows no size.
    return found.size > 0 || found.places > 0 ? SizeText(found.size) : L"";
}

void CreateResultLists(HWND parent, int filesId, int linesId, HWND& files, HWND& lines) {
    files = CreateList(parent, filesId, LVS_EX_CHECKBOXES | LVS_EX_INFOTIP);
    AddColumn(files, 0, L"文件", 290);
    AddColumn(files, 1, L"处数", 60, LVCFMT_RIGHT);
    // Wide enough for a conversion: "UTF-16 LE → UTF-8".
    AddColumn(files, 2, L"编码", 150);
    AddColumn(files, 3, L"大小", 80, LVCFMT_RIGHT);
    AddColumn(files, 4, L"说明", 220);
    lines = CreateList(parent, linesId, LVS_EX_CHECKBOXES | LVS_EX_INFOTIP);
    AddColumn(lines, 0, L"行号", 60, LVCFMT_RIGHT);
    AddColumn(lines, 1, L"原文", 360);
    AddColumn(lines, 2, L"替换后", 360);
}

// The filter must already be lower case, since only the row's text is lowered here. Joining the
// path and the note with a newline keeps a filter typed in the single-line box from matching
// across the two.
bool RowMatchesFilter(const ResultRow& row, const std::wstring& filter) {
    if (filter.empty()) return true;
    std::wstring said = row.shownPath + L"\n" + RowNote(row);
    // said is never empty, since it holds at least the newline, so &said[0] is a valid buffer.
    CharLowerBuffW(&said[0], static_cast<DWORD>(said.size()));
    return said.find(filter) != std::wstring::npos;
}

void AddFileRows(HWND files, const std::vector<ResultRow>& rows, std::size_t first,
                 const std::vector<bool>& ticked, const std::wstring& filter) {
    // Redrawing is off while the batch is added, so the list is painted once at the end.
    SendMessageW(files, WM_SETREDRAW, FALSE, 0);
    // Only the items added now have their paths fitted, from this count on.
    const int firstNew = ListView_GetItemCount(files);
    for (std::size_t i = first; i < rows.size(); ++i) {
        const ResultRow& row = rows[i];
        if (!RowMatchesFilter(row, filter)) continue;
        const bool tick = ticked[i];  // read first: the new item's notices write ticked
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        // Appended at the end; the caller sorts the list again afterwards.
        item.iItem = ListView_GetItemCount(files);  // at the end; a sorted list is sorted again
        item.pszText = const_cast<wchar_t*>(row.shownPath.c_str());
        // The row index kept in lParam is how RowOfItem, ItemOfRow and CompareRows find the row
        // behind an item.
        item.lParam = static_cast<LPARAM>(i);
        const int at = InsertItem(files, item);
        SetCell(files, at, 1, PlacesCell(row));
        SetCell(files, at, 2, row.encoding);
        SetCell(files, at, 3, SizeCell(row));
        SetCell(files, at, 4, RowNote(row));
        ListView_SetCheckState(files, at, tick ? TRUE : FALSE);
    }
    FitPathCells(files, rows, firstNew);
    SendMessageW(files, WM_SETREDRAW, TRUE, 0);
}

void ShowRowAgain(HWND files, const std::vector<ResultRow>& rows, int index, bool ticked) {
    const int item = ItemOfRow(files, index);
    if (item < 0) return;
    const ResultRow& row = rows[static_cast<std::size_t>(index)];
    SetCell(files, item, 1, PlacesCell(row));
    SetCell(files, item, 2, row.encoding);
    SetCell(files, item, 3, SizeCell(row));
    SetCell(files, item, 4, RowNote(row));
    ListView_SetCheckState(files, item, ticked ? TRUE : FALSE);
}

void ShowRowOutcome(HWND files, const std::vector<ResultRow>& rows, int index) {
    const int item = ItemOfRow(files, index);
    if (item >= 0) SetCell(files, item, 4, RowNote(rows[static_cast<std::size_t>(index)]));
}

// Rebuilds the lines list from scratch; a null row leaves it empty.
void ShowLinesOf(HWND lines, const ResultRow* row) {
    SendMessageW(lines, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(lines);
    if (row) {
        const std::vector<PreviewLine>& shown = row->file.lines;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const std::wstring number = std::to_wstring(shown[i].number);
            LVITEMW item = {};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = static_cast<int>(i);
            item.pszText = const_cast<wchar_t*>(number.c_str());
            item.lParam = static_cast<LPARAM>(i);
            const int at = InsertItem(lines, item);
            SetCell(lines, at, 1, Wide(shown[i].before));
            SetCell(lines, at, 2, Wide(shown[i].after));
            // A line that only shows the rest of a change above has no places of its own.
            const bool ticked = i < row->lineTicked.size() && row->lineTicked[i];
            // The state image picks the check box: 0 hides it, 1 is unticked, 2 is ticked. A line
            // with no places gets no box.
            ListView_SetItemState(lines, at,
                                  INDEXTOSTATEIMAGEMASK(shown[i].places == 0 ? 0
                                                        : ticked             ? 2
                                                                             : 1),
                                  LVIS_STATEIMAGEMASK);
        }
        // One extra item with lParam -1 and no check box stands for the lines not kept, which
        // follow the file's own tick.
        if (row->file.linesNotKept > 0) {
            const std::wstring more = L"…（另有 " + std::to_wstring(row->file.linesNotKept) +
                                      L" 行未列出，随文件一起选择）";
            LVITEMW item = {};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = static_cast<int>(shown.size());
            item.pszText = const_cast<wchar_t*>(L"");
            item.lParam = -1;
            const int at = InsertItem(lines, item);
            SetCell(lines, at, 1, more);
            ListView_SetItemState(lines, at, INDEXTOSTATEIMAGEMASK(0), LVIS_STATEIMAGEMASK);
        }
    }
    SendMessageW(lines, WM_SETREDRAW, TRUE, 0);
}

int ItemOfRow(HWND files, int row) {
    // Searches every item for the one whose lParam is the row; -1 when the filter hides that row.
    LVFINDINFOW find = {};
    find.flags = LVFI_PARAM;
    find.lParam = row;
    return static_cast<int>(SendMessageW(files, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(&find)));
}

// -1 when the list has no such item.
int RowOfItem(HWND files, int item) {
    LVITEMW query = {};
    query.mask = LVIF_PARAM;
    query.iItem = item;
    return SendMessageW(files, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))
               ? static_cast<int>(query.lParam)
               : -1;
}
