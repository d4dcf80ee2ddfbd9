// The results taken away: the selected rows copied with a header line (Ctrl+C, 复制), and every
// row with its changed lines saved as CSV (导出…), the columns the same in both.
#include "results_state.h"
// After windows.h (results_state.h), which it needs.
#include <commdlg.h>

#include "csv_table.h"
#include "platform.h"
#include "problem_words.h"
#include "results_window.h"
#include "window_controls.h"

namespace {

// Copies and exports the results window's rows. Both ways build rows of UTF-8 cells from FileCells
// and LineCells under the headers kFileColumns and kLineColumns: CopySelectedRows takes the
// selected items of the list it is given and puts them on the clipboard tab-separated, while
// ResultsTable puts every row, its lines and a count of lines not kept into one CSV table that
// ExportResults writes to the file the user picks. Both read the shared results state for the
// window, its lists and its rows.
const std::vector<Text> kFileColumns = {u8"文件",         u8"处数", u8"编码",
                                        u8"大小（字节）", u8"说明", u8"新名称"};
const std::vector<Text> kLineColumns = {u8"行号", u8"选中", u8"原文", u8"替换后"};

std::vector<Text> FileCells(const ResultRow& row) {
    const PreviewFile& file = row.file;
    return {file.finding.path,
            Utf8FromWide(PlacesCell(row)),
            Utf8FromWide(row.encoding),
            file.finding.size > 0 || file.finding.places > 0
                ? IntToText(static_cast<std::int64_t>(file.finding.size))
                : Text(),
            Utf8FromWide(RowNote(row)),
            file.isRename ? file.rename.NewPath() : Text()};
}

std::vector<Text> LineCells(const ResultRow& row, std::size_t index) {
    const PreviewLine& line = row.file.lines[index];
    // A line beyond the tick list counts as ticked, as it does when it is drawn.
    const bool ticked = index < row.lineTicked.size() ? row.lineTicked[index] != 0 : true;
    return {IntToText(static_cast<std::int64_t>(line.number)), ticked ? u8"是" : u8"否",
            line.before, line.after};
}

std::vector<int> SelectedItems(HWND list) {
    std::vector<int> items;
    for (int item = ListView_GetNextItem(list, -1, LVNI_SELECTED); item >= 0;
         item = ListView_GetNextItem(list, item, LVNI_SELECTED)) {
        items.push_back(item);
    }
    return items;
}

std::wstring TabSeparated(const std::vector<std::vector<Text>>& rows) {
    Text text;
    for (const std::vector<Text>& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) text += '\t';
            // A cell's own tabs and line breaks would shift the columns where it is pasted.
            for (char c : row[i]) text += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
        }
        text += "\r\n";
    }
    // Built in UTF-8 and converted to UTF-16 once at the end.
    return WideFromUtf8(text);
}

}  // namespace

void CopyToClipboard(const std::wstring& text) {
    // Nothing is done for empty text, or when the clipboard cannot be opened.
    if (text.empty() || !OpenClipboard(results.window)) return;
    EmptyClipboard();
    // The terminator is counted and copied too, as CF_UNICODETEXT needs it.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* at = GlobalLock(memory)) {
            std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(at));
            GlobalUnlock(memory);
            // Once SetClipboardData succeeds the system owns the memory; only on failure is it
            // freed here.
            if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

void CopySelectedRows(HWND list) {
    std::vector<std::vector<Text>> rows;
    if (list == results.files) {
        rows.push_back(kFileColumns);
        for (int item : SelectedItems(list)) {
            const int row = RowOfItem(list, item);
            if (row >= 0) rows.push_back(FileCells(results.rows[static_cast<std::size_t>(row)]));
        }
    } else if (results.shownRow >= 0) {
        const ResultRow& shown = results.rows[static_cast<std::size_t>(results.shownRow)];
        rows.push_back(kLineColumns);
        for (int item : SelectedItems(list)) {
            const int index = RowOfItem(list, item);
            if (index >= 0 && static_cast<std::size_t>(index) < shown.file.lines.size()) {
                rows.push_back(LineCells(shown, static_cast<std::size_t>(index)));
            }
        }
    }
    // The header alone means nothing was selected, and the clipboard is left as it was.
    if (rows.size() > 1) CopyToClipboard(TabSeparated(rows));
}

void SelectAllRows(HWND list) {
    // Item -1 applies the state to every item.
    ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
}

Bytes ResultsTable() {
    std::vector<Text> header = kFileColumns;
    header.insert(header.end(), kLineColumns.begin(), kLineColumns.end());
    std::vector<std::vector<Text>> rows = {header};
    // In the list's order (as sorted), every row, ticked or not, and every kept line; then the
    // rows the filter hides.
    std::vector<int> order;
    // Marks which rows the list shows, so that the rows the filter hides can be added after them
    // in index order.
    std::vector<char> listed(results.rows.size(), 0);
    const int count = ListView_GetItemCount(results.files);
    for (int item = 0; item < count; ++item) {
        const int index = RowOfItem(results.files, item);
        if (index < 0) continue;
        order.push_back(index);
        listed[static_cast<std::size_t>(index)] = 1;
    }
    for (std::size_t index = 0; index < listed.size(); ++index) {
        if (!listed[index]) order.push_back(static_cast<int>(index));
    }
    for (const int index : order) {
        const ResultRow& row = results.rows[static_cast<std::size_t>(index)];
        std::vector<Text> cells = FileCells(row);
        // File rows are padded with empty line cells, so every record has as many cells as the
        // header.
        cells.resize(header.size());
        rows.push_back(cells);
        for (std::size_t line = 0; line < row.file.lines.size(); ++line) {
            // Line rows leave the file cells empty apart from the path.
            std::vector<Text> lineCells(kFileColumns.size());
            lineCells[0] = row.file.finding.path;  // so that a filter on 文件 keeps its lines
            for (Text& cell : LineCells(row, line)) lineCells.push_back(std::move(cell));
            rows.push_back(std::move(lineCells));
        }
        if (row.file.linesNotKept > 0) {
            std::vector<Text> more(kFileColumns.size());
            more[0] = row.file.finding.path;
            more.push_back(Text());
            more.push_back(Text());
            // After two empty cells for 行号 and 选中, the notice lands in the 原文 column.
            more.push_back(
                TextJoin({u8"另有 ", IntToText(row.file.linesNotKept), u8" 行改动未列出"}));
            rows.push_back(std::move(more));
        }
    }
    return CsvTable(rows);
}

void ExportResults() {
    wchar_t path[MAX_PATH * 4] = L"预览结果.csv";
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = results.window;
    dialog.lpstrFilter = L"CSV 文件 (*.csv)\0*.csv\0所有文件 (*.*)\0*.*\0";
    dialog.lpstrFile = path;
    // nMaxFile counts characters, not bytes.
    dialog.nMaxFile = sizeof path / sizeof path[0];
    dialog.lpstrDefExt = L"csv";
    dialog.lpstrTitle = L"导出";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&dialog)) return;
    // Cleared first, so a failure left over from an earlier call is not reported for this write.
    ClearFileFailure();
    if (!WriteWholeFile(Utf8FromWide(path), ResultsTable())) {
        const std::wstring why = FailureWords(LastFileFailure());
        // The reason follows a colon when there is one; otherwise the sentence ends in a full
        // stop.
        ShowMessageBox(
            results.window,
            L"无法写入「" + std::wstring(path) + L"」" + (why.empty() ? L"。" : L"：" + why),
            L"导出", MB_OK | MB_ICONWARNING);
    }
}
