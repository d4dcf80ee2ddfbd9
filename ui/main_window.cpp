// The main window: its class and procedure, control access, the RunDisplay it gives the
// engine and the commands (its layout is window_layout.cpp, its keyboard window_keyboard.cpp).
#include "main_window.h"
#include "window_layout.h"

#include <commctrl.h>
#include <ole2.h>

#include <algorithm>
#include <string>

#include "history_window.h"
#include "platform.h"
#include "problem_words.h"
#include "results_window.h"
#include "undo_command.h"
#include "window_run.h"

const wchar_t kMainWindowClass[] = L"BrennicMainWindow";

namespace {

HWND mainWindow = nullptr;
bool windowAlive = false;
HWND lastFocus = nullptr;
int tickerPeriod = 0;
bool matchByEncodingChoice = false;  // the user's own tick, kept while a pattern option greys it

LRESULT CALLBACK MainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // Another folder in the box: 撤销 undoes the newest run there, if any.
            if (LOWORD(wParam) == kTbp && HIWORD(wParam) == EN_KILLFOCUS) ShowUndoButtonState();
            if (HIWORD(wParam) == BN_CLICKED) {
                switch (LOWORD(wParam)) {
                    case kTb1:
                        OnStartClicked();
                        return 0;
                    case kTb4:
                        if (WindowRun* run = RunInHand()) RequestStop(run->state);
                        return 0;
                    case kTb3:
                        OnSwapClicked();
                        return 0;
                    case kTb2:
                        OnExitClicked();
                        return 0;
                    case kTbl:
                        OnBrowseClicked();
                        return 0;
                    case kUndo:
                        OnUndoClicked();
                        return 0;
                    case kHistory:
                        OnHistoryClicked();
                        return 0;
                    case kFileChoice:
                        OnFileChoiceClicked();
                        return 0;
                    case kPreview:
                        OnPreviewClicked();
                        return 0;
                    case kRegex:
                    case kIgnoreCase:
                    case kWholeWords:
                    case kPreserveCase:
                        OnPatternOptionClicked();
                        return 0;
                    default:
                        break;
                }
            }
            break;
        case WM_TIMER:
            if (wParam == k时钟) {
                if (const WindowRun* run = RunInHand())
                    ProgressTick(run->state, MainWindowDisplay());
                return 0;
            }
            break;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                if (HWND owner = OwningControl(GetFocus())) lastFocus = owner;
            } else if (lastFocus) {
                SetFocus(lastFocus);
                return 0;
            }
            break;
        case WM_CTLCOLORSTATIC:  // labels and the check box on the button face, black text
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_DESTROY:
            RevokeDragDrop(window);
            StopPreview();
            if (WindowRun* run = RunInHand()) RequestStop(run->state);
            KillTimer(window, k时钟);
            tickerPeriod = 0;
            windowAlive = false;
            SetControlsWindow(nullptr);
            NoteWindowClosed();
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MainWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, L"DEFAULT_ICON");
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kMainWindowClass;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

HWND MainWindowHandle() {
    return windowAlive ? mainWindow : nullptr;
}

HWND CreateMainWindow(HINSTANCE instance) {
    INITCOMMONCONTROLSEX common = {sizeof common, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);
    if (!RegisterMainWindowClass(instance)) return nullptr;

    const int dpi = SystemDpi();
    const int width = ScaleToDpi(kWindowWidth, dpi);
    const int height = ScaleToDpi(kWindowHeight, dpi);
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    constexpr DWORD kFixedFrame = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    mainWindow = CreateWindowExW(0, kMainWindowClass, L"Brennic", kFixedFrame | WS_CLIPCHILDREN,
                                 left, top, width, height, nullptr, nullptr, instance, nullptr);
    if (!mainWindow) return nullptr;
    windowAlive = true;
    SetControlsWindow(mainWindow);
    tickerPeriod = 0;

    if (!CreateControls(mainWindow, instance, dpi)) {
        DestroyWindow(mainWindow);
        return nullptr;
    }
    HWND combo = ControlHandle(kTbf);
    lastFocus = combo;
    return mainWindow;
}

void ShowMainWindow(HWND window, int showCommand) {
    ShowUndoButtonState();  // a run of the folder from an earlier window can be undone
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    SetForegroundWindow(window);
    lastFocus = ControlHandle(kTbf);
    SetFocus(lastFocus);
}

RunDisplay MainWindowDisplay() {
    RunDisplay display;
    display.SetTickerPeriod = [](int milliseconds) {
        if (!windowAlive) return;
        const int period = milliseconds > 0 ? milliseconds : 0;
        if (period == tickerPeriod) return;
        tickerPeriod = period;
        if (period > 0) {
            SetTimer(mainWindow, k时钟, static_cast<UINT>(period), nullptr);
        } else {
            KillTimer(mainWindow, k时钟);
        }
    };
    display.SetStatusText = [](const Text& text) {
        if (windowAlive) WriteControlUtf8(k搜索文件显示, text);
    };
    display.ShowSummary = [](const Text& text, const Text& title) {
        if (!windowAlive) return;  // closed during the run: end quietly
        ShowMessageBox(nullptr, WideFromUtf8(text), WideFromUtf8(title), MB_OK | MB_TASKMODAL);
    };
    return display;
}

namespace {

// The status line names a folder that is not there (a typo, a drive not mounted).
void SayNoSuchFolder(const RunInputs& inputs) {
    WriteControlUtf8(k搜索文件显示, TextJoin({u8"文件夹不存在：", inputs.folder}));
    MessageBeep(MB_ICONWARNING);
}

}  // namespace

void OnStartClicked() {
    StopPreview();                // a preview and a run never overlap
    if (IsRunUnderway()) return;  // a click dispatched by the run's own pump
    RunInputs inputs;
    if (!ReadRunInputs(inputs)) {
        // Refused before anything was touched: the status line says so, not the last run.
        WriteControlUtf8(k搜索文件显示, u8"没有替换任何文件");
        return;
    }
    inputs.switches.keepBackups = true;
    bool beganUndoRecord = false;
    {
        WindowRun run(inputs, MainWindowDisplay());
        StartReplacement(inputs, run.state, run.display(), &run);
        beganUndoRecord = run.state.undoRecordBegun;
    }
    if (!windowAlive) return;  // closed during the run: the run stays in the history
    NoteRunEnded(RunStartFolder(inputs), beganUndoRecord);
    // Three zeros must not read as "nothing to replace" when there was no folder to look in.
    if (!IsFolder(RunStartFolder(inputs))) SayNoSuchFolder(inputs);
}

void OnPreviewClicked() {
    StopPreview();
    if (IsRunUnderway()) return;
    RunInputs inputs;
    if (!ReadRunInputs(inputs)) return;
    if (!IsFolder(RunStartFolder(inputs))) {  // no list of nothing
        SayNoSuchFolder(inputs);
        return;
    }
    ResultsHost host;
    host.owner = mainWindow;
    host.display = MainWindowDisplay;
    host.afterRun = [](const Text& runFolder, bool beganUndoRecord) {
        if (windowAlive) NoteRunEnded(runFolder, beganUndoRecord);
    };
    OpenResultsWindow(inputs, std::move(host));
}

void OnHistoryClicked() {
    StopPreview();
    if (IsRunUnderway()) return;
    OpenHistoryWindow(mainWindow);
    if (HWND button = ControlHandle(kHistory)) SetFocus(button);
}

void OnFileChoiceClicked() {
    if (IsRunUnderway()) return;
    WindowFileChoice& choice = FileChoiceOfWindow();
    if (EditFileChoice(mainWindow, choice)) {
        SetWindowTextW(ControlHandle(kFileChoice), FileChoiceButtonText(choice).c_str());
    }
    if (HWND button = ControlHandle(kFileChoice)) SetFocus(button);
}

void OnPatternOptionClicked() {
    // Any pattern option matches characters, as text mode does: the box shows it, greyed, and
    // gets back the user's own choice when the last option is unticked.
    HWND byEncoding = ControlHandle(kMatchByEncoding);
    const bool pattern = IsTicked(kRegex) || IsTicked(kIgnoreCase) || IsTicked(kWholeWords) ||
                         IsTicked(kPreserveCase);
    const bool greyed = IsWindowEnabled(byEncoding) == FALSE;
    if (pattern && !greyed) {
        matchByEncodingChoice = IsTicked(kMatchByEncoding);
        SendMessageW(byEncoding, BM_SETCHECK, BST_CHECKED, 0);
        EnableWindow(byEncoding, FALSE);
    } else if (!pattern && greyed) {
        EnableWindow(byEncoding, TRUE);
        SendMessageW(byEncoding, BM_SETCHECK, matchByEncodingChoice ? BST_CHECKED : BST_UNCHECKED,
                     0);
    }
}

void OnSwapClicked() {
    // Exactly as they stand, also characters that the ANSI code page lacks.
    const std::wstring a = ReadControlWide(kTbt2);
    const std::wstring b = ReadControlWide(kTbt1);
    WriteControlWide(kTbt2, b);
    WriteControlWide(kTbt1, a);
}

void OnExitClicked() {
    // Queued, not carried out here: the loop, or a pump of a run under way, destroys it.
    PostMessageW(mainWindow, WM_CLOSE, 0, 0);
}
