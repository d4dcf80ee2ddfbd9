// What the tests of the results window share: its controls, its rows by name, ticks given
// with Space as a user gives them, and a fixture that closes the window after each test.
#pragma once

#include "window_fixture.h"
// After windows.h, which the fixture brings.
#include <commctrl.h>

#include <string>

#include "results_lists.h"
#include "results_window.h"

inline std::wstring CellText(HWND list, int item, int column) {
    wchar_t buffer[1024] = L"";
    LVITEMW cell = {};
    cell.iSubItem = column;
    cell.pszText = buffer;
    cell.cchTextMax = 1024;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(&cell));
    return buffer;
}

inline HWND ResultsControl(int id) {
    return GetDlgItem(ResultsWindowHandle(), id);
}

inline int ItemNamed(const std::wstring& name) {
    HWND files = ResultsControl(kResultsFiles);
    for (int item = 0; item < ListView_GetItemCount(files); ++item) {
        if (CellText(files, item, 0) == name) return item;
    }
    return -1;
}

inline bool IsTickedRow(int item) {
    return ListView_GetCheckState(ResultsControl(kResultsFiles), item) != FALSE;
}

// Selects a row of a list (the files, unless told) and presses Space on it, which ticks or
// unticks it.
inline void ToggleWithSpace(int item, int list = kResultsFiles) {
    HWND files = ResultsControl(list);
    SetForegroundWindow(ResultsWindowHandle());
    SetFocus(files);
    ListView_SetItemState(files, -1, 0, LVIS_SELECTED);  // as a click selects one row alone
    ListView_SetItemState(files, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump(50);
    PressKey(VK_SPACE);
}

inline bool WaitUntilFilled(int milliseconds = 20000) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    while (GetTickCount() < end) {
        Pump(20);
        if (ResultsWindowHandle() && !IsPreviewFilling() &&
            !IsWindowEnabled(ResultsControl(kStopPreview))) {
            return true;
        }
    }
    return false;
}

class Results : public Window {
  protected:
    void TearDown() override {
        if (ResultsWindowHandle()) DestroyWindow(ResultsWindowHandle());
        Window::TearDown();
    }
};
