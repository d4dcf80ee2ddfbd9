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
};

// The words of the lists for what was found.
std::wstring KindName(TextKind kind);

// Creates both lists as children of parent, with their columns.
void CreateResultLists(HWND parent, int filesId, int linesId, HWND& files, HWND& lines);
// Adds rows[first...] to the files list; a row starts ticked when ticked says so.
void AddFileRows(HWND files, const std::vector<ResultRow>& rows, std::size_t first,
                 const std::vector<bool>& ticked);
// Shows the 说明 column of row index again (after its outcome changed).
void ShowRowOutcome(HWND files, const std::vector<ResultRow>& rows, int index);
// Fills the lines list with the changed lines of row (none: empty).
void ShowLinesOf(HWND lines, const ResultRow* row);
// NM_CUSTOMDRAW of the lines list: the marked parts of 原文 and 替换后 in colour.
LRESULT DrawLinesList(NMLVCUSTOMDRAW* draw, ResultRow* row);
// The row index of each list item (items keep their row in lParam).
int RowOfItem(HWND files, int item);
