// What a run takes from the window: the folder, the pattern, the boxes, the two texts in the
// spelling the boxes ask for, and the pairs of 每行一组; and the boxes that refuse them.
#pragma once

#include "file_choice_dialog.h"
#include "run_plan.h"
#include "window_controls.h"

// The title of the box that refuses a run's inputs (an invalid pattern or replacement, a text
// the ANSI code page cannot spell, unequal lines of 每行一组).
extern const wchar_t kPatternErrorTitle[];

// The inputs of a run as the window gives them: false, after a box that says why, when they are
// refused; nothing has been touched then.
bool ReadRunInputs(RunInputs& inputs);
// What 筛选… holds for the window's runs.
WindowFileChoice& FileChoiceOfWindow();
