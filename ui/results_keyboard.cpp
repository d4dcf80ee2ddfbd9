// The keyboard of the results window, all of it: Tab and Shift+Tab through the filter box, the
// two lists and the buttons, Enter or F4 on a row opens its file, Enter elsewhere presses the
// focused button (替换选中的文件 by default), Space ticks the focused row, Ctrl+A selects every row
// of a list, Ctrl+C copies them, Alt with a button's underlined letter presses it, Esc closes. The
// dialog manager does most of it: IsDialogMessageW works on any window whose children are
// controls, and asks the window for its default button (DM_GETDEFID).
#include "results_state.h"
#include "results_window.h"

bool PreTranslateResultsMessage(MSG* message) {
    if (!results.window) return false;
    if (message->hwnd != results.window && !IsChild(results.window, message->hwnd)) return false;
    if (message->message == WM_KEYDOWN) {
        const bool onList = message->hwnd == results.files || message->hwnd == results.lines;
        switch (message->wParam) {
            case VK_ESCAPE:
                // Esc first empties the filter box, then closes the window.
                if (message->hwnd == results.filter && GetWindowTextLengthW(results.filter) > 0) {
                    SetWindowTextW(results.filter, L"");
                    return true;
                }
                DestroyWindow(results.window);
                return true;
            case VK_RETURN:
            case VK_F4:
                if (!onList) break;
                OpenSelectedFile();  // from the lines too: they are the selected file's
                return true;
            case 'A':
                if (!onList || GetKeyState(VK_CONTROL) >= 0) break;
                SelectAllRows(message->hwnd);
                return true;
            default:
                break;
        }
    }
    return IsDialogMessageW(results.window, message) != FALSE;
}
