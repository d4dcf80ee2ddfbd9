// The layout of the main window: one table of its controls at 96 DPI, top to bottom, scaled
// by the system DPI when they are created.
#include "window_layout.h"

#include <commctrl.h>

namespace {

constexpr int kComboDroppedHeight = 160;

struct ControlSpec {
    ControlId id;
    const wchar_t* windowClass;
    const wchar_t* text;
    int left, top, width, height;
    DWORD style;
    DWORD exStyle;
    bool tabStop;
};

constexpr DWORD kLabel = SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX;
constexpr DWORD kButton = BS_PUSHBUTTON | BS_CENTER;
constexpr DWORD kMultiLine = ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL;

// Top to bottom; the tab stops come in tab order.
const ControlSpec kControls[] = {
    {k标签1, L"STATIC", L"替换文件的类型：", 8, 8, 96, 20, kLabel, 0, false},
    {kTbf, L"COMBOBOX", L"", 104, 8, 253, kComboDroppedHeight,
     CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 0, true},
    {k标签5, L"STATIC", L"文件所在目录：", 8, 37, 96, 20, kLabel, 0, false},
    {kTbp, L"EDIT", L"", 104, 37, 217, 20, ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE, true},
    {kTbl, L"BUTTON", L"...", 321, 37, 36, 20, kButton, 0, true},
    {k标签6, L"STATIC", L"是否包含子目录：", 8, 64, 96, 20, kLabel, 0, false},
    {kTC1, L"BUTTON", L"包含", 104, 64, 253, 20, BS_AUTOCHECKBOX | BS_LEFT, 0, true},
    {k标签2, L"STATIC", L"要替换的字符：", 8, 93, 96, 20, kLabel, 0, false},
    {kTbt1, L"EDIT", L"", 104, 93, 253, 74, kMultiLine, WS_EX_CLIENTEDGE, true},
    {kTb3, L"BUTTON", L"<< = >>", 104, 169, 253, 19, kButton, 0, true},
    {k标签3, L"STATIC", L"被替换为：", 8, 190, 96, 20, kLabel, 0, false},
    {kTbt2, L"EDIT", L"", 104, 190, 253, 74, kMultiLine, WS_EX_CLIENTEDGE, true},
    {k标签4, L"STATIC", L"", 9, 271, 349, 2, kLabel, WS_EX_STATICEDGE, false},
    {kTb1, L"BUTTON", L"开始替换", 104, 281, 83, 24, kButton, 0, true},
    {kTb4, L"BUTTON", L"停    止", 189, 281, 83, 24, kButton, 0, true},
    {kTb2, L"BUTTON", L"退  出", 274, 281, 84, 24, kButton, 0, true},
    {k搜索文件显示, L"STATIC", L"", 1, 311, 379, 19, kLabel, WS_EX_STATICEDGE, false},
    // In the free space under "要替换的字符：", beside the text it applies to.
    {kMatchByEncoding, L"BUTTON", L"按编码匹配(&E)", 8, 117, 94, 20, BS_AUTOCHECKBOX | BS_LEFT, 0,
     false},
    // Left of the start button, in the row of the commands; disabled while the history holds no
    // run of the window's folder.
    {kUndo, L"BUTTON", L"撤销(&U)", 19, 281, 83, 24, kButton | WS_DISABLED, 0, false},
    // The pattern options in the free space of the left column: under "按编码匹配", and under
    // "被替换为：".
    {kRegex, L"BUTTON", L"正则表达式(&R)", 8, 139, 94, 20, BS_AUTOCHECKBOX | BS_LEFT, 0, false},
    {kIgnoreCase, L"BUTTON", L"忽略大小写(&I)", 8, 212, 94, 20, BS_AUTOCHECKBOX | BS_LEFT, 0,
     false},
    {kWholeWords, L"BUTTON", L"全字匹配(&W)", 8, 234, 94, 20, BS_AUTOCHECKBOX | BS_LEFT, 0, false},
    // Between "正则表达式" and "被替换为：", beside the button that swaps the two texts.
    {kPairPerLine, L"BUTTON", L"每行一组(&L)", 8, 163, 94, 20, BS_AUTOCHECKBOX | BS_LEFT, 0, false},
    // A column of its own right of the others, at the end of the row of commands.
    {kPreview, L"BUTTON", L"预览(&P)", 364, 281, 83, 24, kButton, 0, false},
    // The column of 预览: beside the pattern the names belong to, and beside the replacement
    // whose case is kept.
    {kReplaceNames, L"BUTTON", L"文件名也替换(&N)", 364, 8, 108, 20, BS_AUTOCHECKBOX | BS_LEFT, 0,
     false},
    {kPreserveCase, L"BUTTON", L"保持大小写(&K)", 364, 190, 108, 20, BS_AUTOCHECKBOX | BS_LEFT, 0,
     false},
    // Beside the text to find: with that box empty, a run only converts.
    {kSaveEncodingLabel, L"STATIC", L"保存编码(&S)：", 364, 93, 108, 20, kLabel & ~SS_NOPREFIX, 0,
     false},
    {kSaveEncoding, L"COMBOBOX", L"", 364, 115, 108, kComboDroppedHeight,
     CBS_DROPDOWNLIST | WS_VSCROLL, 0, false},
    // Above 预览, under the options: every run kept, any of them undone.
    {kHistory, L"BUTTON", L"历史记录(&H)…", 364, 251, 83, 24, kButton, 0, false},
    // Above 历史记录…: which files, besides their names.
    {kFileChoice, L"BUTTON", L"筛选(&F)…", 364, 221, 83, 24, kButton, 0, false},
};

const wchar_t* const kPatternRows[] = {L"*.txt", L"*.htm", L"*.html", L"*.asp", L"*.php", L"*.*"};
// In the order of SaveEncodingChoice (window_inputs.cpp).
const wchar_t* const kEncodingRows[] = {L"不变",      L"UTF-8",   L"UTF-8 (BOM)", L"GBK",
                                        L"UTF-16 LE", L"GB18030", L"Big5"};

}  // namespace

int ScaleToDpi(int value, int dpi) {
    return MulDiv(value, dpi, 96);
}

int SystemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int LayoutControlCount() {
    return static_cast<int>(sizeof kControls / sizeof kControls[0]);
}

ControlId LayoutControlAt(int index) {
    return kControls[index].id;
}

bool CreateControls(HWND window, HINSTANCE instance, int dpi) {
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const ControlSpec& spec : kControls) {
        const DWORD style = WS_CHILD | WS_VISIBLE | spec.style | (spec.tabStop ? WS_TABSTOP : 0);
        HWND control = CreateWindowExW(
            spec.exStyle, spec.windowClass, spec.text, style, ScaleToDpi(spec.left, dpi),
            ScaleToDpi(spec.top, dpi), ScaleToDpi(spec.width, dpi), ScaleToDpi(spec.height, dpi),
            window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), instance, nullptr);
        if (!control) return false;
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    HWND combo = GetDlgItem(window, kTbf);
    for (const wchar_t* row : kPatternRows) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);  // shows "*.txt"
    HWND encodings = GetDlgItem(window, kSaveEncoding);
    for (const wchar_t* row : kEncodingRows) {
        SendMessageW(encodings, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    }
    SendMessageW(encodings, CB_SETCURSEL, 0, 0);  // 不变
    SendMessageW(GetDlgItem(window, kTC1), BM_SETCHECK, BST_CHECKED, 0);
    return true;
}
