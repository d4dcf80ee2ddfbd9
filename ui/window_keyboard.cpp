// The keyboard of the main window: Tab and Shift+Tab in the layout's order, Esc closes,
// Enter types a line break only in the two text boxes, and Alt with the letter a control
// underlines (预览(&P)) presses, ticks or reaches it, as a dialog's access keys do.
#include <cwctype>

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

// The letter after the "&" of a control's text, in upper case; 0 for none.
wchar_t AccessKeyOf(HWND control) {
    wchar_t text[64];
    const int length = GetWindowTextW(control, text, 64);
    for (int i = 0; i + 1 < length; ++i) {
        if (text[i] == L'&' && text[i + 1] != L'&') {
            return static_cast<wchar_t>(std::towupper(text[i + 1]));
        }
    }
    return 0;
}

// Alt+letter: a push button is pressed, a check box gets the focus and its tick changes, a
// label gives the focus to the control after it (保存编码(&S)： to its list). False when no
// control of the window has that key.
bool PressAccessKey(wchar_t key) {
    key = static_cast<wchar_t>(std::towupper(key));
    for (int i = 0; i < LayoutControlCount(); ++i) {
        HWND control = ControlHandle(LayoutControlAt(i));
        if (!control || !IsWindowVisible(control) || AccessKeyOf(control) != key) continue;
        wchar_t className[16];
        GetClassNameW(control, className, 16);
        if (lstrcmpiW(className, L"STATIC") == 0) {
            HWND next = GetWindow(control, GW_HWNDNEXT);
            if (next && IsWindowEnabled(next)) SetFocus(next);
            return true;
        }
        if (!IsWindowEnabled(control)) return true;  // known, but greyed: nothing to do
        const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
        if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) SetFocus(control);
        SendMessageW(control, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

}  // namespace

bool PreTranslateMainWindowMessage(MSG* message) {
    if (PreTranslateResultsMessage(message)) return true;
    HWND mainWindow = MainWindowHandle();
    if (!mainWindow) return false;
    const bool inWindow = message->hwnd == mainWindow || IsChild(mainWindow, message->hwnd);
    if (inWindow && message->message == WM_SYSKEYDOWN && message->wParam == VK_MENU) {
        // Alt held: the access keys show underlined, as Windows shows them in dialogs.
        SendMessageW(mainWindow, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
        return false;
    }
    if (inWindow && message->message == WM_SYSCHAR &&
        PressAccessKey(static_cast<wchar_t>(message->wParam))) {
        return true;
    }
    if (!IsChild(mainWindow, message->hwnd)) return false;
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
