// How a cell of the results lists shows what it holds: a changed line drawn with its marks and
// cut before its change, the tips that show a cut cell whole, and paths fitted to their column.
#include "results_lists.h"

#include <commctrl.h>

#include "platform.h"

namespace {

// Draws and fits the cells of the results lists. The lines list is custom-drawn: DrawLinesList
// marks a line's differences the first time it is drawn, chooses colours by whether the line's
// owner is ticked, and hands each 原文 or 替换后 cell to DrawMarkedCell, which cuts a too-wide text to
// begin a set number of characters before its first mark and paints plain and marked runs one
// after another. ShowLineTip and ShowFileTip fill tips from the row an item's lParam points at,
// and FitColumns and FitPathCells shorten paths so that the file name stays in view.
constexpr std::size_t kCharactersBeforeChange = 20;

// True for a UTF-8 continuation byte (10xxxxxx), so stepping back over these lands on the start of
// a whole character.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A text too wide for its cell, from about 20 characters before its first mark on, with "…"
// in front: the change in sight, in 原文 and 替换后 alike (both share what comes before it).
void CutBeforeChange(HDC dc, const RECT& cell, std::string& text, std::vector<TextMark>& marks) {
    // With nothing marked there is no change to keep in sight, so the text is left whole.
    if (marks.empty()) return;
    const std::wstring whole = WideFromUtf8(text);
    RECT measured = cell;
    DrawTextW(dc, whole.c_str(), static_cast<int>(whole.size()), &measured,
              DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    // The 4 pixels are the left inset DrawMarkedCell gives the text; a text that fits is not cut.
    if (measured.right - measured.left <= cell.right - cell.left - 4) return;
    // The text and its marks are cut together, so the marks' byte offsets stay on the same
    // characters.
    CutBeforeFirstMark(text, marks, kCharactersBeforeChange);
}

// One cell of a changed line: its text, the marked parts in colour.
void DrawMarkedCell(HDC dc, RECT cell, std::string text, std::vector<TextMark> marks,
                    COLORREF markText, COLORREF markBack, COLORREF plainText) {
    // The cell, the text and the marks are copies, so cutting here leaves the stored line
    // unchanged.
    CutBeforeChange(dc, cell, text, marks);
    // The whole cell is cleared first, because DrawLinesList skips the list's own painting of it.
    FillRect(dc, &cell, GetSysColorBrush(COLOR_WINDOW));
    cell.left += 4;
    SetBkMode(dc, OPAQUE);
    // at is the byte offset drawn up to; an end at or before it draws nothing, so an empty mark is
    // skipped.
    std::size_t at = 0;
    const auto draw = [&](std::size_t end, bool marked) {
        if (end <= at || cell.left >= cell.right) return;
        const std::wstring part = WideFromUtf8(text.substr(at, end - at));
        at = end;
        SetTextColor(dc, marked ? markText : plainText);
        SetBkColor(dc, marked ? markBack : GetSysColor(COLOR_WINDOW));
        // Each part is measured before it is drawn so the next one starts where it ends; the part
        // that reaches the right edge ends in "…" and any after it are skipped by the edge check.
        RECT measured = cell;
        DrawTextW(dc, part.c_str(), static_cast<int>(part.size()), &measured,
                  DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        DrawTextW(dc, part.c_str(), static_cast<int>(part.size()), &cell,
                  DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_END_ELLIPSIS);
        cell.left += measured.right - measured.left;
    };
    for (const TextMark& mark : marks) {
        draw(mark.begin, false);
        draw(mark.end, true);
    }
    // The plain text after the last mark, or all of it when there are no marks.
    draw(text.size(), false);
}

}  // namespace

// The item's lParam is an index into the shown row's lines; the tip gets that line's before and
// after text, cut to fit the buffer. A null row, an index out of range or a buffer without room
// for one character leaves the tip untouched.
void ShowLineTip(NMLVGETINFOTIPW& tip, const ResultRow* row) {
    LVITEMW query = {};
    query.mask = LVIF_PARAM;
    query.iItem = tip.iItem;
    SendMessageW(tip.hdr.hwndFrom, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    if (!row || query.lParam < 0 ||
        static_cast<std::size_t>(query.lParam) >= row->file.lines.size() || tip.cchTextMax <= 1) {
        return;
    }
    const PreviewLine& line = row->file.lines[static_cast<std::size_t>(query.lParam)];
    const std::wstring text =
        L"原文：" + WideFromUtf8(line.before) + L"\r\n替换后：" + WideFromUtf8(line.after);
    // One place is kept for the terminator: with cchTextMax 80, at most 79 characters are copied
    // and then L'\0'.
    const std::size_t room = static_cast<std::size_t>(tip.cchTextMax) - 1;
    const std::size_t length = text.size() < room ? text.size() : room;
    text.copy(tip.pszText, length);
    tip.pszText[length] = L'\0';
}

// Here lParam indexes rows; the tip adds the new name, the encoding and the note only when the row
// has them.
void ShowFileTip(NMLVGETINFOTIPW& tip, const std::vector<ResultRow>& rows) {
    LVITEMW query = {};
    query.mask = LVIF_PARAM;
    query.iItem = tip.iItem;
    SendMessageW(tip.hdr.hwndFrom, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    if (query.lParam < 0 || static_cast<std::size_t>(query.lParam) >= rows.size() ||
        tip.cchTextMax <= 1) {
        return;
    }
    const ResultRow& row = rows[static_cast<std::size_t>(query.lParam)];
    std::wstring text = WideFromUtf8(row.file.finding.path);
    if (row.file.isRename) text += L"\r\n新名称：" + WideFromUtf8(row.file.rename.NewPath());
    if (!row.encoding.empty()) text += L"\r\n编码：" + row.encoding;
    const std::wstring note = RowNote(row);
    if (!note.empty()) text += L"\r\n说明：" + note;
    const std::size_t room = static_cast<std::size_t>(tip.cchTextMax) - 1;
    const std::size_t length = text.size() < room ? text.size() : room;
    text.copy(tip.pszText, length);
    tip.pszText[length] = L'\0';
}

// Fits a path into width pixels of the font selected in dc, trying ever shorter forms until one
// fits.
std::wstring PathThatFits(HDC dc, const std::wstring& path, int width) {
    const auto fits = [dc, width](const std::wstring& text) {
        SIZE extent = {};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        return extent.cx <= width;
    };
    if (fits(path)) return path;
    // The file's name stays whole; the folders before it give way in the middle.
    const std::size_t slash = path.find_last_of(L"\\/");
    // The name keeps its separator: for "C:\a\b\f.txt" it is "\f.txt", and the loop tries
    // "C:\a\…\f.txt", then "C:\a…\f.txt", down to "…\f.txt", one character of the folders fewer
    // each time.
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash);
    for (std::size_t head = slash == std::wstring::npos ? 0 : slash; head-- > 0;) {
        const std::wstring shown = path.substr(0, head) + L"…" + name;
        if (fits(shown)) return shown;
    }
    if (fits(L"…" + name)) return L"…" + name;
    // Not even the name fits: its end, which says what kind of file it is.
    for (std::size_t from = 1; from < name.size(); ++from) {
        const std::wstring shown = L"…" + name.substr(from);
        if (fits(shown)) return shown;
    }
    // When not even "…" and the last character fit, the name is returned whole and the list clips
    // it.
    return name;
}

void FitPathCells(HWND files, const std::vector<ResultRow>& rows, int firstItem) {
    // The room left of the text: the tick box and the cell's own margins.
    const int width = ListView_GetColumnWidth(files, 0) - GetSystemMetrics(SM_CXSMICON) - 12;
    if (width <= 0) return;
    HDC dc = GetDC(files);
    // The list's own font is selected so the measuring matches what the list draws; the old object
    // is put back after the loop.
    HGDIOBJ before =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(files, WM_GETFONT, 0, 0)));
    const int count = ListView_GetItemCount(files);
    for (int item = firstItem; item < count; ++item) {
        const int row = RowOfItem(files, item);
        // An item with no row behind it keeps its text.
        if (row < 0) continue;
        SetCell(files, item, 0,
                PathThatFits(dc, rows[static_cast<std::size_t>(row)].shownPath, width));
    }
    SelectObject(dc, before);
    ReleaseDC(files, dc);
}

void FitColumns(HWND files, HWND lines, const std::vector<ResultRow>& rows) {
    // 说明 takes the room the other columns leave; 原文 and 替换后 share theirs.
    ListView_SetColumnWidth(files, 4, LVSCW_AUTOSIZE_USEHEADER);
    RECT client;
    GetClientRect(lines, &client);
    const int rest = client.right - ListView_GetColumnWidth(lines, 0);
    // Only when more than 200 pixels are left; otherwise the two columns keep their widths. A
    // client 700 wide with a 90-pixel first column leaves 610, so 305 each; an odd pixel goes to
    // 替换后.
    if (rest > 200) {
        ListView_SetColumnWidth(lines, 1, rest / 2);
        ListView_SetColumnWidth(lines, 2, rest - rest / 2);
    }
    FitPathCells(files, rows);
}

// Steps back characters whole UTF-8 characters from the first mark's start. A mark at byte 30 of
// an ASCII text with characters 20 gives from 10: the text becomes "…" plus bytes 10 onward, and
// since "…" is 3 bytes in UTF-8 the mark now begins at 23.
void CutBeforeFirstMark(std::string& text, std::vector<TextMark>& marks, std::size_t characters) {
    if (marks.empty()) return;
    std::size_t from = marks.front().begin;
    for (std::size_t back = 0; back < characters && from > 0; ++back) {
        do {
            --from;
        } while (from > 0 && IsContinuation(text[from]));
    }
    // Reaching the start means no more than the asked characters come before the mark, so nothing
    // is cut.
    if (from == 0) return;
    const std::string ellipsis = u8"…";
    text = ellipsis + text.substr(from);
    for (TextMark& mark : marks) {
        // Each mark moves back by the bytes cut off and forward by the ellipsis's bytes.
        mark.begin = mark.begin - from + ellipsis.size();
        mark.end = mark.end - from + ellipsis.size();
    }
}

LRESULT DrawLinesList(NMLVCUSTOMDRAW* draw, ResultRow* row) {
    switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            // Asks for a notice per item, and then per subitem below, so that each cell can be
            // drawn here.
            return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT:
            return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
            const LPARAM index = draw->nmcd.lItemlParam;
            // The first column and an item with no valid line are drawn by the list itself.
            if (!row || index < 0 || draw->iSubItem == 0 ||
                static_cast<std::size_t>(index) >= row->file.lines.size()) {
                return CDRF_DODEFAULT;
            }
            PreviewLine& line = row->file.lines[static_cast<std::size_t>(index)];
            if (!line.marked) MarkDifferences(line);  // only the lines that are drawn
            RECT cell;
            ListView_GetSubItemRect(draw->nmcd.hdr.hwndFrom,
                                    static_cast<int>(draw->nmcd.dwItemSpec), draw->iSubItem,
                                    LVIR_LABEL, &cell);
            // An unticked line (or the rest of one) stays as it is: shown grey, uncoloured.
            std::size_t owner = static_cast<std::size_t>(index);
            while (owner > 0 && row->file.lines[owner].places == 0) --owner;
            // A line beyond the tick list counts as ticked.
            const bool ticked = owner >= row->lineTicked.size() || row->lineTicked[owner] != 0;
            const COLORREF plain = GetSysColor(ticked ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
            const COLORREF window = GetSysColor(COLOR_WINDOW);
            if (draw->iSubItem == 1) {
                DrawMarkedCell(draw->nmcd.hdc, cell, line.before, line.beforeMarks,
                               ticked ? RGB(160, 0, 0) : plain,
                               ticked ? RGB(255, 220, 220) : window, plain);
            } else {
                DrawMarkedCell(draw->nmcd.hdc, cell, line.after, line.afterMarks,
                               ticked ? RGB(0, 110, 0) : plain,
                               ticked ? RGB(210, 245, 210) : window, plain);
            }
            // The cell is fully painted, so the list must not draw over it.
            return CDRF_SKIPDEFAULT;
        }
        default:
            return CDRF_DODEFAULT;
    }
}
