// The controls of the main window.
#include "window_controls.h"

#include "platform.h"

namespace {
// Stays null until SetControlsWindow is called; each accessor below then returns null or empty
// text.
HWND controlsWindow = nullptr;
}  // namespace

void SetControlsWindow(HWND window) {
    controlsWindow = window;
}

HWND ControlsWindow() {
    return controlsWindow;
}

HWND ControlHandle(ControlId id) {
    return controlsWindow ? GetDlgItem(controlsWindow, id) : nullptr;
}

// Climbs parents from the focused window until one's parent is the controls window. For example,
// the inner edit of the kTbf combo box gives the combo box. It returns null for null, for the
// window itself, or for a window outside it.
HWND OwningControl(HWND focused) {
    for (HWND w = focused; w && w != controlsWindow; w = GetParent(w)) {
        if (GetParent(w) == controlsWindow) return w;
    }
    return nullptr;
}

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& title, UINT flags) {
    // Taken before MessageBoxW moves the focus; the fallback target is that focus's root window,
    // else owner, else the controls window.
    HWND had = GetFocus();
    HWND top = had ? GetAncestor(had, GA_ROOT) : (owner ? owner : controlsWindow);
    const int answer = MessageBoxW(owner, text.c_str(), title.c_str(), flags);
    // The focus returns only to a control that still exists and is visible and enabled; otherwise
    // the fallback window is activated.
    if (had && IsWindow(had) && IsWindowVisible(had) && IsWindowEnabled(had)) {
        SetFocus(had);
    } else if (top && IsWindow(top) && IsWindowEnabled(top)) {
        SetForegroundWindow(top);
        SetActiveWindow(top);
    }
    return answer;
}

Text ReadControlText(ControlId id) {
    HWND control = ControlHandle(id);
    if (!control) return Text();
    const int length = GetWindowTextLengthA(control);
    if (length <= 0) return Text();
    // Room for the terminating NUL; the resize to the copied count makes a failed read give empty
    // text.
    Text text(static_cast<std::size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(control, &text[0], length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

void WriteControlText(ControlId id, const Text& text) {
    if (HWND control = ControlHandle(id)) SetWindowTextA(control, text.c_str());
}

std::wstring ReadControlWide(ControlId id) {
    HWND control = ControlHandle(id);
    if (!control) return std::wstring();
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) return std::wstring();
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(control, &text[0], length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

void WriteControlWide(ControlId id, const std::wstring& text) {
    if (HWND control = ControlHandle(id)) SetWindowTextW(control, text.c_str());
}

Text ReadControlUtf8(ControlId id) {
    return Utf8FromWide(ReadControlWide(id));
}

void WriteControlUtf8(ControlId id, const Text& text) {
    WriteControlWide(id, WideFromUtf8(text));
}

bool IsTicked(ControlId id) {
    // Only BST_CHECKED counts, so an indeterminate box reads as unticked.
    return SendMessageW(ControlHandle(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
