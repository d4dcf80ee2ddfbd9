// What the results window's files share: the window's state, and the preview that
// fills it on a thread of its own (results_fill.cpp).
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "preview.h"
#include "results_host.h"
#include "results_lists.h"
#include "run_state.h"

constexpr UINT kRowsArrived = WM_APP + 1;  // the preview's thread has rows waiting
constexpr UINT kPreviewEnded = WM_APP + 2;
constexpr UINT kFitPaths = WM_APP + 3;  // a column was resized: the paths fitted again
constexpr UINT_PTR kProgressTimer = 1;

struct Results {
    HWND window = nullptr;
    HWND files = nullptr, lines = nullptr;
    HWND filter = nullptr;    // the box above the files: typed text narrows the rows
    std::wstring filterText;  // in lower case; empty: every row shows
    RunInputs inputs;
    ResultsHost host;
    Text startFolder;
    std::vector<ResultRow> rows;
    // By row: its tick, kept also while the filter hides the row (the list shows the ticks of
    // the rows it holds, and each change of one is written here).
    std::vector<bool> ticked;
    std::int64_t places = 0;
    int shownRow = -1;          // the row whose lines the lower list shows
    bool syncingTicks = false;  // ticks set by the window itself, not by the user
    int sortColumn = -1;        // the upper list's order: by this column, or as found
    bool sortDescending = false;
    // 替换选中的文件 has run: what the list shows is no longer what the files hold, so the
    // button stays disabled until the next 预览.
    bool spent = false;
    // Between the preview's thread and the window: the preview's run, made before its thread
    // starts so that a stop asked at any time reaches it.
    std::unique_ptr<RunState> previewState;
    std::thread worker;
    std::atomic<bool> filling{false};
    std::mutex pendingLock;
    std::vector<PreviewFile> pending;
};
extern Results results;

// Ticks (results_ticks.cpp): a file's tick and its lines' ticks kept in step. Each takes the
// LVN_ITEMCHANGED of its list.
void OnFileItemChanged(const NMLISTVIEW& change);
void OnLineItemChanged(const NMLISTVIEW& change);
// The lower list's right-click menu: 全选, 全不选 for the shown file's lines.
void ShowLinesMenu();

// The lists' commands (results_list_commands.cpp).
const ResultRow* SelectedRow();
void OpenSelectedFile();
void OpenSelectedFolder();
// A click on a column header of the upper list sorts by it, a second click the other way
// round; SortRows keeps that order as rows arrive.
void SortByColumn(int column);
void SortRows();
// The results taken away (results_export.cpp). Ctrl+C: the selected rows of list as
// tab-separated text under a header line (upper list: path, places, encoding, size, note, new
// name; lower list: line number, ticked, old text, new text).
void CopySelectedRows(HWND list);
void CopyToClipboard(const std::wstring& text);
// Ctrl+A.
void SelectAllRows(HWND list);
// 导出…: ResultsTable saved where the user says.
void ExportResults();
// A right-click menu of the window at the mouse: the command chosen (0: none); the menu is
// destroyed.
UINT ChooseFromMenu(HMENU menu);
// The upper list's right-click menu: 打开文件, 打开所在文件夹, 复制路径, 复制, 按…读取.
void ShowFilesMenu();
// Whether a row starts ticked: the run would rewrite (or convert) the file.
bool StartsTicked(const PreviewFile& file);

// 替换选中的文件 (results_replace.cpp): asks, runs, and shows each row's outcome.
void ReplaceChosen();

// The filter box (results_filter.cpp): created above the files list; ApplyFilter shows the
// rows whose path or 说明 holds its text (any case), in the list's order.
void CreateFilterBox(HWND parent, int id);
void ApplyFilter();

// The title: the progress while the list fills, the files and places once it is done.
void ShowTitle();
// "停止" is enabled exactly while the list fills.
void EnableCommands();
// The preview that fills the list (results_fill.cpp), which never calls back into the window:
// the window shows its progress and its end. Starts the preview of results.inputs on its own
// thread.
void StartPreview();
// Asks a preview under way to stop and waits for its thread (nothing when none runs); false
// when there was none.
bool EndPreview();
// Adds the rows that the preview's thread has handed over.
void TakeArrivedRows();
// After the thread's last message: the thread is joined.
void JoinWorker();
