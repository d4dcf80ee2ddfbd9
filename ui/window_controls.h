// The controls of the main window, addressed by their names, and reading and writing them: what
// the window's own files (the window, its layout, its keyboard, its inputs) share.
#pragma once

#include <windows.h>

#include <string>

#include "text.h"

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
    // Undo of the newest run of the history in the window's folder: enabled only while there
    // is one. Outside the tab cycle too.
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
    // The history of runs (history_window.h), in the column of 预览 above it; outside the Tab
    // cycle too.
    kHistory,
    // 筛选…: the files of a run chosen by date, size and .gitignore, and times kept
    // (file_choice_dialog.h); above 历史记录…, outside the Tab cycle too.
    kFileChoice,
};
constexpr UINT_PTR k时钟 = 1;  // the progress timer of the window

// The window the controls are in, while it lives (null before and after).
void SetControlsWindow(HWND window);
HWND ControlsWindow();
HWND ControlHandle(ControlId id);
// The control of the window that owns a focused window (the combo box for its inner edit).
HWND OwningControl(HWND focused);

// MessageBoxW, and then the focus back where it was (or, where that control is gone or greyed,
// the window it belongs to activated, which gives it to its last control): Windows does so
// when an owned box closes, but a box without owner, or Wine, may leave no control focused,
// and Tab and Esc then do nothing until a click.
int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& title, UINT flags);

// Control access. ReadControlText gives a box's text in the ANSI code page, with "?" for a
// character it lacks; the UTF-8 texts go through the wide calls, so that every file name
// shows and arrives whole, and a run's texts are spelled from them. Line breaks of the
// multi-line boxes are CR LF.
Text ReadControlText(ControlId id);
void WriteControlText(ControlId id, const Text& text);
Text ReadControlUtf8(ControlId id);
void WriteControlUtf8(ControlId id, const Text& text);
std::wstring ReadControlWide(ControlId id);
void WriteControlWide(ControlId id, const std::wstring& text);
bool IsTicked(ControlId id);
