// The window's undo (undo_command.cpp): "撤销" undoes the newest run of the history in the
// window's folder; every run from the window is kept in the history, across the window closing.
#pragma once

#include <windows.h>

#include <vector>

#include "history.h"
#include "undo_run.h"

void OnUndoClicked();
// 撤销 enabled while the history holds a run of the folder in the box (or of the last run's).
void ShowUndoButtonState();
// After a run in runFolder: 撤销 undoes the newest run there.
void NoteRunEnded(const Text& runFolder, bool beganUndoRecord);
// The window is gone: the next one begins without a last run (its runs stay in the history).
void NoteWindowClosed();
// Undoes the entry; left gets each file left as it is, with the reason in the user's words.
UndoOutcome UndoHistoryEntry(const HistoryEntry& entry, std::vector<Text>& left);
// The box that says what came back and names the first files left.
void ShowUndoOutcome(HWND owner, const UndoOutcome& outcome, const std::vector<Text>& left);
