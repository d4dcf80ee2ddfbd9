// The one main window: its controls, their bindings and keyboard behaviour, and the window's
// side of the run (the RunDisplay it gives the engine).
#pragma once

#include <windows.h>

#include <vector>

#include "problem_words.h"
#include "replacement_run.h"
#include "window_controls.h"
#include "window_inputs.h"

extern const wchar_t kMainWindowClass[];

// Creates the window and all its controls, hidden. Returns null when Windows refuses.
HWND CreateMainWindow(HINSTANCE instance);
// Centres, shows and puts the focus into Tbf.
void ShowMainWindow(HWND window, int showCommand);
// The window, or null once it is destroyed.
HWND MainWindowHandle();

// Keyboard of the window (Tab, Shift+Tab, Esc, Enter), for every message loop and pump
// (window_keyboard.cpp).
bool PreTranslateMainWindowMessage(MSG* message);

// The window's RunDisplay: the timer, the status line, the message box. Once the window is
// destroyed (closed during a run) every operation does nothing.
RunDisplay MainWindowDisplay();

void OnStartClicked();
// "预览": the results window (results_window.h) for the inputs "开始替换" would read.
void OnPreviewClicked();
// One of the pattern options was ticked or unticked.
void OnPatternOptionClicked();
void OnSwapClicked();
void OnExitClicked();

// "历史记录…": the history list (history_window.h).
void OnHistoryClicked();
// "筛选…": the file choice dialog (file_choice_dialog.h); the button then says how much is set.
void OnFileChoiceClicked();

// The created event, run once before the window is first shown (folder intake).
void OnMainWindowCreated();
// Tbl "...": the folder browser.
void OnBrowseClicked();
