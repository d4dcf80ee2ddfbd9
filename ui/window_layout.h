// The layout of the main window: where each control stands, at 96 DPI, and in which order the
// Tab key visits them.
#pragma once

#include <windows.h>

#include "window_controls.h"

// The window's client size at 96 DPI. The manifest declares the program DPI-aware, so Windows
// does not stretch a bitmap of it: places and sizes are scaled by the system DPI instead.
constexpr int kWindowWidth = 479;  // 375 and the column of "预览"
constexpr int kWindowHeight = 360;

int ScaleToDpi(int value, int dpi);
int SystemDpi();

// Creates every control of the layout in window, scaled to dpi, with the pattern rows and the
// subfolder box ticked; false when Windows refuses one.
bool CreateControls(HWND window, HINSTANCE instance, int dpi);
// The controls in the order of the layout table, which is also their tab order.
int LayoutControlCount();
ControlId LayoutControlAt(int index);
