// The history list ("历史记录…"): every run of the history, newest first, with what undo would
// still put back; the chosen one undone after a confirmation, or the whole history cleared.
#pragma once

#include <windows.h>

// Modal over owner: returns when the list is closed.
void OpenHistoryWindow(HWND owner);
