// How long the window keeps a user waiting while a preview fills its results window: starts
// brennic.exe on FOLDER, types FIND and REPLACE into its boxes, presses "预览", and while the
// results window fills asks it every 5 ms with SendMessageTimeout, as the system asks a window
// before it calls it "not responding". Prints the longest wait and how long the preview took.
//
//   responsiveness.exe BRENNIC.EXE FOLDER FIND REPLACE       (under Wine: bench/responsiveness.sh)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

HWND WaitForWindow(const wchar_t* className, DWORD process, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        HWND found = nullptr;
        while ((found = FindWindowExW(nullptr, found, className, nullptr)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(found, &owner);
            if (owner == process && IsWindowVisible(found)) return found;
        }
        Sleep(20);
    }
    return nullptr;
}

// The control ids of main_window.h and results_window.h.
constexpr int kTbt1 = 108, kTbt2 = 111, kMatchByEncoding = 117, kPreview = 123;
constexpr int kStopPreview = 307;

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) {
        std::fputs("usage: responsiveness BRENNIC.EXE FOLDER FIND REPLACE\n", stderr);
        return 2;
    }
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\" \"" + argv[2] + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fputs("brennic.exe did not start\n", stderr);
        return 1;
    }
    HWND main = WaitForWindow(L"BrennicMainWindow", process.dwProcessId, 30);
    if (!main) {
        std::fputs("no main window\n", stderr);
        return 1;
    }
    SendMessageW(GetDlgItem(main, kTbt1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3]));
    SendMessageW(GetDlgItem(main, kTbt2), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4]));
    SendMessageW(GetDlgItem(main, kMatchByEncoding), BM_SETCHECK, BST_CHECKED, 0);
    const auto started = Clock::now();
    PostMessageW(GetDlgItem(main, kPreview), BM_CLICK, 0, 0);
    HWND results = WaitForWindow(L"BrennicResultsWindow", process.dwProcessId, 30);
    if (!results) {
        std::fputs("no results window\n", stderr);
        return 1;
    }
    double longest = 0;
    long long asked = 0;
    for (;;) {
        const auto before = Clock::now();
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(results, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
        SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
        const double waited =
            std::chrono::duration<double, std::milli>(Clock::now() - before).count();
        longest = waited > longest ? waited : longest;
        ++asked;
        if (!IsWindowEnabled(GetDlgItem(results, kStopPreview))) break;
        Sleep(5);
    }
    const double took = std::chrono::duration<double>(Clock::now() - started).count();
    Sleep(200);  // the title of the end is set right after the button is greyed
    wchar_t title[256] = L"";
    GetWindowTextW(results, title, 256);
    char shown[512] = "";
    WideCharToMultiByte(CP_UTF8, 0, title, -1, shown, sizeof shown, nullptr, nullptr);
    std::printf("preview %.2f s, asked %lld times, longest wait %.1f ms (%s)\n", took, asked,
                longest, shown);
    PostMessageW(main, WM_CLOSE, 0, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return 0;
}
