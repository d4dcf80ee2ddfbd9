// The one main window: its controls, their bindings and keyboard behaviour, and the window's
// side of the run (the RunDisplay it gives the engine).
#pragma once

#include <windows.h>

#include <vector>

#include "problem_words.h"
#include "run_state.h"

// The controls, in the order of the layout table (which is also their tab order).
enum ControlId : int {
    k标签1 = 100,
    kTbf,
    k标签5,
    kTbp,
    kTbl,
    k标签6,
    kTC1,
    k标签2,
    kTbt1,
    kTb3,
    k标签3,
    kTbt2,
    k标签4,
    kTb1,
    kTb4,
    kTb2,
    k搜索文件显示,
    // Text mode: the two texts are matched as each file spells text. Not one of the nineteen
    // controls of the layout, and no tab stop, so that their tab cycle stays as it is.
    kMatchByEncoding,
    // Undo of the last run: enabled only while it can be undone. Outside the tab cycle too.
    kUndo,
    // The pattern options, outside the tab cycle as well. While any is ticked, kMatchByEncoding
    // shows ticked and greyed: matching is then by characters.
    kRegex,
    kIgnoreCase,
    kWholeWords,
    // Several pairs in one run: line i of the find box pairs with line i of the replacement
    // box. Outside the tab cycle, like the other boxes.
    kPairPerLine,
    // What a run would do, in a results window of its own, before anything is written. At the
    // end of the row of commands, in a column of its own; outside the Tab cycle too.
    kPreview,
    // The names of the files and folders get the replacement too; and each replacement takes
    // the case form of what it replaces. Outside the Tab cycle, like the other boxes.
    kReplaceNames,
    kPreserveCase,
    // The encoding every text file is saved in: 不变 (each keeps its own), UTF-8, UTF-8 (BOM),
    // GBK, UTF-16 LE. Outside the Tab cycle too.
    kSaveEncodingLabel,
    kSaveEncoding,
};
constexpr UINT_PTR k时钟 = 1;  // the progress timer of the window

extern const wchar_t kMainWindowClass[];
// The title of the box that refuses a run's inputs (an invalid pattern or replacement, a text
// the ANSI code page cannot spell, unequal lines of 每行一组).
extern const wchar_t kPatternErrorTitle[];

// Creates the window and all its controls, hidden. Returns null when Windows refuses.
HWND CreateMainWindow(HINSTANCE instance);
// Centres, shows and puts the focus into Tbf.
void ShowMainWindow(HWND window, int showCommand);
// The window, or null once it is destroyed.
HWND MainWindowHandle();
// The control of the window that owns a focused window (the combo box for its inner edit).
HWND OwningControl(HWND focused);
HWND ControlHandle(ControlId id);

// Control access. ReadControlText gives a box's text in the ANSI code page, with "?" for a
// character it lacks; the UTF-8 texts go through the wide calls, so that every file name
// shows and arrives whole, and a run's texts are spelled from them. Line breaks of the
// multi-line boxes are CR LF.
Text ReadControlText(ControlId id);
void WriteControlText(ControlId id, const Text& text);
Text ReadControlUtf8(ControlId id);
void WriteControlUtf8(ControlId id, const Text& text);

// Keyboard of the window (Tab, Shift+Tab, Esc, Enter), for every message loop and pump
// (window_keyboard.cpp).
bool PreTranslateMainWindowMessage(MSG* message);

// The window's RunDisplay: the timer, the status line, the message box. Once the window is
// destroyed (closed during a run) every operation does nothing.
RunDisplay MainWindowDisplay();
// The same, collecting every file the run reports in left (through SetFileReport, which the
// caller removes after the run) and naming them in the summary box below the counts.
RunDisplay DisplayNamingFilesLeft(std::vector<FileLeft>& left);

// The inputs of a run as the window gives them (window_inputs.cpp): false, after a box that
// says why, when they are refused; nothing has been touched then.
bool ReadRunInputs(RunInputs& inputs);
bool IsTicked(ControlId id);

void OnStartClicked();
// "预览": the results window (results_window.h) for the inputs "开始替换" would read.
void OnPreviewClicked();
// One of the pattern options was ticked or unticked.
void OnPatternOptionClicked();
void OnSwapClicked();
void OnExitClicked();

// Undo (undo_command.cpp). Every run from the window keeps the old versions of the files it
// rewrites; they are dropped when the next run starts and when the window closes.
void OnUndoClicked();
// Before a run: drops the backups of the run before. After it: where this one kept its own.
void DropLastRunBackups();
// After a run in runFolder: 撤  销 undoes it where it changed anything, else the run before.
void NoteRunEnded(const Text& runFolder);

// The created event, run once before the window is first shown (folder intake).
void OnMainWindowCreated();
// Tbl "...": the folder browser.
void OnBrowseClicked();
