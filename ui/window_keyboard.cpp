// The keyboard of the main window: Tab and Shift+Tab in the layout's order, Esc closes,
// Enter types a line break only in the two text boxes.
#include "main_window.h"
#include "results_window.h"
#include "window_layout.h"

namespace {

bool TakesFocusByTab(HWND control) {
    return (GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(control) &&
           IsWindowEnabled(control);
}

void MoveFocus(bool backwards) {
    const int count = LayoutControlCount();
    HWND current = OwningControl(GetFocus());
    int index = 0;
    for (int i = 0; i < count; ++i) {
        if (ControlHandle(LayoutControlAt(i)) == current) index = i;
    }
    for (int step = 1; step <= count; ++step) {
        const int next = (index + (backwards ? count - step : step)) % count;
        HWND candidate = ControlHandle(LayoutControlAt(next));
        if (TakesFocusByTab(candidate)) {
            SetFocus(candidate);
            // Like dialog navigation: entering an edit box selects its text.
            wchar_t className[16];
            GetClassNameW(candidate, className, 16);
            if (lstrcmpiW(className, L"EDIT") == 0) SendMessageW(candidate, EM_SETSEL, 0, -1);
            return;
        }
    }
}

bool IsMultiLineBox(HWND control) {
    return control == ControlHandle(kTbt1) || control == ControlHandle(kTbt2);
}

bool PatternListIsOpen() {
    return SendMessageW(ControlHandle(kTbf), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

}  // namespace

bool PreTranslateMainWindowMessage(MSG* message) {
    if (PreTranslateResultsMessage(message)) return true;
    HWND mainWindow = MainWindowHandle();
    if (!mainWindow || !IsChild(mainWindow, message->hwnd)) return false;
    if (message->message == WM_KEYDOWN) {
        const bool control = GetKeyState(VK_CONTROL) < 0;
        const bool alt = GetKeyState(VK_MENU) < 0;
        switch (message->wParam) {
            case VK_TAB:
                if (control || alt) return false;
                MoveFocus(GetKeyState(VK_SHIFT) < 0);
                return true;
            case VK_ESCAPE:
                if (PatternListIsOpen()) return false;  // Esc first folds the open list
                SendMessageW(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
                return true;
            case VK_RETURN:
                if (IsMultiLineBox(message->hwnd) || PatternListIsOpen()) return false;
                return true;  // no default button: Enter does nothing here
            default:
                return false;
        }
    }
    // Swallow the characters of those keys too, so no box beeps or types them.
    if (message->message == WM_CHAR &&
        (message->wParam == '\t' || message->wParam == 0x1B ||
         (message->wParam == '\r' && !IsMultiLineBox(message->hwnd)))) {
        return true;
    }
    return false;
}
