// What the window tests share: the real main window created per test, real keyboard and mouse
// input, a pump, and a watcher that reads and closes the summary boxes of a run.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "folder_intake.h"

#include <shlobj.h>
#include "main_window.h"
#include "platform.h"
#include "run_state.h"

inline bool PreTranslate(void* message) {
    return PreTranslateMainWindowMessage(static_cast<MSG*>(message));
}

inline void Pump(int milliseconds = 50) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        PumpEvents();
        Sleep(5);
    } while (GetTickCount() < end);
}

inline void DropQueuedQuit() {
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

// Real keyboard input through SendInput.
inline void PressKey(WORD key, bool shift = false, bool alt = false) {
    std::vector<INPUT> inputs;
    auto add = [&](WORD vk, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (shift) add(VK_SHIFT, false);
    if (alt) add(VK_MENU, false);
    add(key, false);
    add(key, true);
    if (alt) add(VK_MENU, true);
    if (shift) add(VK_SHIFT, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Pump(80);
}

// A real mouse click in the middle of a rectangle of the screen.
inline void ClickWithMouse(const RECT& rect) {
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    Pump(30);
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
    Pump(100);
}
// A real mouse click in the middle of a control (of any window).
inline void ClickWithMouse(HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    ClickWithMouse(rect);
}
inline void ClickWithMouse(ControlId id) {
    ClickWithMouse(ControlHandle(id));
}

inline std::wstring WideText(HWND window) {
    wchar_t buffer[512];
    GetWindowTextW(window, buffer, 512);
    return buffer;
}

inline std::wstring ClassOf(HWND window) {
    wchar_t buffer[64];
    GetClassNameW(window, buffer, 64);
    return buffer;
}

// No two controls of the ids first to last overlap (the combo box counted at its closed
// height: its list drops down only on demand).
inline void ExpectNoOverlaps(int first, int last) {
    for (int a = first; a <= last; ++a) {
        for (int b = a + 1; b <= last; ++b) {
            RECT ra, rb, both;
            GetWindowRect(ControlHandle(static_cast<ControlId>(a)), &ra);
            GetWindowRect(ControlHandle(static_cast<ControlId>(b)), &rb);
            if (a == kTbf) ra.bottom = ra.top + 20;
            EXPECT_FALSE(IntersectRect(&both, &ra, &rb)) << a << " and " << b;
        }
    }
}

// Modal dialogs and message boxes driven by the keyboard from a thread of its own, while the
// window's thread is inside their loop: for each step, the dialog of that title is waited
// for, its keys are pressed (one with kAlt with Alt held), and it is waited for to close
// (cancelled if it does not, so no test hangs).
constexpr unsigned kAlt = 0x10000;
class DialogTyper {
  public:
    struct Step {
        std::wstring title;
        std::vector<unsigned> keys;
    };
    explicit DialogTyper(std::vector<Step> steps)
        : steps_(std::move(steps)), thread_([this] { Type(); }) {}
    ~DialogTyper() {
        if (thread_.joinable()) thread_.join();
    }
    // Every step's dialog appeared.
    bool SawAll() {
        if (thread_.joinable()) thread_.join();
        return seen_ == steps_.size();
    }

  private:
    void Type() {
        for (const Step& step : steps_) {
            HWND dialog = nullptr;
            for (int i = 0; i < 500 && !(dialog && IsWindowVisible(dialog)); ++i) {
                Sleep(20);
                dialog = FindWindowW(L"#32770", step.title.c_str());
            }
            if (!dialog) return;
            ++seen_;
            Sleep(200);
            for (unsigned key : step.keys) {
                std::vector<INPUT> inputs;
                const auto add = [&inputs](WORD vk, bool up) {
                    INPUT input = {};
                    input.type = INPUT_KEYBOARD;
                    input.ki.wVk = vk;
                    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
                    inputs.push_back(input);
                };
                if (key & kAlt) add(VK_MENU, false);
                add(static_cast<WORD>(key & 0xFFFF), false);
                add(static_cast<WORD>(key & 0xFFFF), true);
                if (key & kAlt) add(VK_MENU, true);
                SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
                Sleep(60);
            }
            for (int i = 0; i < 200 && IsWindow(dialog); ++i) Sleep(20);
            if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    }
    std::vector<Step> steps_;
    std::size_t seen_ = 0;
    std::thread thread_;
};

// Waits on its own thread for summary boxes, keeps their texts and closes each with OK.
class SummaryBoxCloser {
  public:
    // Boxes with that title: the run's summary, or another box of the window's own.
    explicit SummaryBoxCloser(Text title = SummaryTitle())
        : title_(std::move(title)), thread_([this] { Watch(); }) {}
    ~SummaryBoxCloser() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<std::string> Texts() {
        // Give a box that is about to open its chance before the caller looks.
        Sleep(300);
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return texts_;
    }

  private:
    void Watch() {
        while (!done_) {
            HWND box = FindWindowW(L"#32770", WideFromUtf8(title_).c_str());
            if (box && IsWindowVisible(box)) {
                texts_.push_back(MessageText(box));
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                while (IsWindow(box)) Sleep(10);
            }
            Sleep(20);
        }
    }
    static std::string MessageText(HWND box) {
        std::string found;
        EnumChildWindows(
            box,
            [](HWND child, LPARAM param) -> BOOL {
                wchar_t name[32];
                GetClassNameW(child, name, 32);
                wchar_t text[1024] = L"";
                GetWindowTextW(child, text, 1024);
                if (lstrcmpiW(name, L"Static") == 0 && text[0]) {
                    *reinterpret_cast<std::string*>(param) = Utf8FromWide(text);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    const Text title_;
    std::atomic<bool> done_{false};
    std::vector<std::string> texts_;
    std::thread thread_;
};

class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        window = CreateMainWindow(GetModuleHandleW(nullptr));
        ASSERT_NE(window, nullptr);
        OleInitialize(nullptr);
        StartFolderIntake("\"window_test.exe\"");  // the intake without this test's arguments
        ShowMainWindow(window, SW_SHOWNORMAL);
        SetMessagePreTranslator(PreTranslate);
        Pump(200);
    }
    void TearDown() override {
        SetPumpHook(nullptr);
        if (IsWindow(window)) DestroyWindow(window);
        Pump(50);
        DropQueuedQuit();
    }
    HWND Focused() const {
        HWND focus = GetFocus();
        // The combo box's own edit has the focus when the combo box has it.
        if (focus && GetParent(focus) == ControlHandle(kTbf)) return ControlHandle(kTbf);
        return focus;
    }
    void Click(ControlId id) { SendMessageW(ControlHandle(id), BM_CLICK, 0, 0); }
    void SetUpRun(const TempTree& tree) {
        const std::string root = tree.Root();
        WriteControlUtf8(kTbp, root);
        WriteControlText(kTbt1, "foo");
        WriteControlText(kTbt2, "bar");
    }

    HWND window = nullptr;
};
