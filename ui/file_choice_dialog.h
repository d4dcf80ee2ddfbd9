// 筛选…: which files the window's runs treat besides their names (修改时间, 大小, the tree's
// .gitignore files) and whether a rewritten file keeps its modified time. What the dialog
// took holds for every run of the window until it is changed; the button says how much is set.
#pragma once

#include <windows.h>

#include <string>

#include "run_plan.h"

struct WindowFileChoice {
    // As typed; empty: no limit. Dates are local ("2026-12-01", "2026-12-01 14:30") or a span
    // back from now ("7d"); sizes in bytes or with k, M, G.
    std::wstring newer, older, minSize, maxSize;
    bool gitIgnore = false;
    bool keepTime = false;
    // How many of the six are set.
    int Count() const;
};

// Opens the dialog over owner; true when 确定 took new values (each checked first).
bool EditFileChoice(HWND owner, WindowFileChoice& choice);
// The choice into the inputs of a run. A date alone in 到 takes in that whole day. False, with
// the field and what it takes in problem, for a value that is no date or size.
bool ApplyFileChoice(const WindowFileChoice& choice, RunInputs& inputs, std::wstring& problem);
// "筛选(&F)…", or "筛选(2)(&F)…" while two are set.
std::wstring FileChoiceButtonText(const WindowFileChoice& choice);
