// What the results window is given by the window that opens it.
#pragma once

#include <windows.h>

#include <functional>

#include "replacement_run.h"

// What the results window needs of the window that opens it, given when it opens, so that it
// never calls back into that window by name: its owner, and the steps around
// "替换选中的文件" (the owner's display, and its undo after the run, told whether the run began
// an undo record).
struct ResultsHost {
    HWND owner = nullptr;
    std::function<RunDisplay()> display;
    std::function<void(const Text& runFolder, bool beganUndoRecord)> afterRun;
};
