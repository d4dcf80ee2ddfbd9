// The results window of "预览": what a run would change, file by file and line by line, found
// by the run's own code as a dry run on a thread of its own, and the files to replace chosen
// by a tick each. Separate, resizable and owned by the main window.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "replacement_run.h"
#include "results_host.h"

enum ResultsControl : int {
    kResultsFiles = 300,
    kResultsLines,
    kSelectAll,
    kSelectNone,
    kReplaceChosen,
    kOpenFile,
    kOpenFolder,
    kStopPreview,
    kExport,
    kFilterBox,
};

// Every row of the open results window and its kept lines, in the list's order, as CSV
// (csv_table.h): what 导出… saves.
Bytes ResultsTable();

// The title of the box that asks before the chosen files are replaced.
extern const wchar_t kReplaceChosenTitle[];

// Opens the results window for these inputs (closing one still open) and starts filling it.
void OpenResultsWindow(const RunInputs& inputs, ResultsHost host);
// The results window, or null.
HWND ResultsWindowHandle();
// Whether a preview is filling the window.
bool IsPreviewFilling();
// Ends a preview that is filling and waits for its thread; the rows found so far stay.
void StopPreview();
// Esc closes the results window, Enter opens the selected file.
bool PreTranslateResultsMessage(MSG* message);
