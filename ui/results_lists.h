// The two lists of the results window: the files a preview found (with a check box each) and
// the changed lines of the file selected, the replaced parts marked in colour.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <string>
#include <vector>

#include "preview.h"

// One file of the list, as the preview found it and what "替换选中的文件" then did with it.
struct ResultRow {
    PreviewFile file;
    std::wstring shownPath;  // below the chosen folder
    std::wstring outcome;    // after a replacement: 已替换, or why not
    std::wstring encoding;   // 编码: "GBK", or for a file a run converts "GBK → UTF-8"
    // By changed line: whether its places are replaced (all are at first). The lines past the
    // kept limit have none: they follow the file's tick.
    std::vector<char> lineTicked;
};

// The places of the row's unticked lines, and the ranges a run leaves for them.
std::int64_t PlacesLeft(const ResultRow& row);
std::vector<PlaceRange> RangesLeft(const ResultRow& row);
// 处数: "5", or "3/5" while lines holding 2 of the 5 places are unticked.
std::wstring PlacesCell(const ResultRow& row);
// The texts of 大小 and 说明 (its outcome, or why a run would leave it).
std::wstring SizeCell(const ResultRow& row);
std::wstring RowNote(const ResultRow& row);
// Shows 处数 of row index again (after a tick of its lines changed).
void ShowRowPlaces(HWND files, const std::vector<ResultRow>& rows, int index);

// Sets the text of one cell (column 0: the item's own).
void SetCell(HWND list, int item, int column, const std::wstring& text);

// The words of the lists for what was found.
std::wstring KindName(TextKind kind);
// 编码 of a row: the file's kind, or where a run converts it "GBK → UTF-8".
std::wstring EncodingCell(const PreviewFile& file, Encoding target);

// Creates both lists as children of parent, with their columns.
void CreateResultLists(HWND parent, int filesId, int linesId, HWND& files, HWND& lines);
// Whether a row shows under a filter (lower case; empty shows every row): its path or 说明
// holds it.
bool RowMatchesFilter(const ResultRow& row, const std::wstring& filter);
// Adds rows[first...] that the filter shows to the files list, ticked as ticked says.
void AddFileRows(HWND files, const std::vector<ResultRow>& rows, std::size_t first,
                 const std::vector<bool>& ticked, const std::wstring& filter);
// Shows the 说明 column of row index again (after its outcome changed).
void ShowRowOutcome(HWND files, const std::vector<ResultRow>& rows, int index);
// Shows every cell of row index again, ticked or not (after it was previewed again).
void ShowRowAgain(HWND files, const std::vector<ResultRow>& rows, int index, bool ticked);
// Fills the lines list with the changed lines of row (none: empty).
void ShowLinesOf(HWND lines, const ResultRow* row);
// LVN_GETINFOTIP of the files list: the row's whole path, new name, encoding and note, which
// a narrow column cuts.
void ShowFileTip(NMLVGETINFOTIPW& tip, const std::vector<ResultRow>& rows);
// A row's path as its cell shows it: whole where it fits, else cut in the middle with "…",
// the file's name kept whole (D:\site\…\产品介绍.htm).
std::wstring PathThatFits(HDC dc, const std::wstring& path, int width);
void FitPathCells(HWND files, const std::vector<ResultRow>& rows, int firstItem = 0);
// After the lists were resized: 说明 fills the files list, 原文 and 替换后 share the lines list,
// and the paths are fitted to their column again.
void FitColumns(HWND files, HWND lines, const std::vector<ResultRow>& rows);
// A line wider than its cell is shown from `characters` characters before its first mark on,
// with "…" in front; its marks move with it.
void CutBeforeFirstMark(std::string& text, std::vector<TextMark>& marks, std::size_t characters);
// LVN_GETINFOTIP of the lines list: the line's whole text (as far as it is kept), before
// and after.
void ShowLineTip(NMLVGETINFOTIPW& tip, const ResultRow* row);
// NM_CUSTOMDRAW of the lines list: the marked parts of 原文 and 替换后 in colour; a line
// longer than its cell shown from about 20 characters before its first change.
LRESULT DrawLinesList(NMLVCUSTOMDRAW* draw, ResultRow* row);
// The row index of each list item (items keep their row in lParam), and the item of a row:
// items move when the list is sorted, rows never do.
int RowOfItem(HWND files, int item);
int ItemOfRow(HWND files, int row);
