// A dialog box described in code, for the small dialogs of the window: the template Windows
// reads (DLGTEMPLATEEX, in dialog units), built item by item, and shown modally. The dialog
// manager gives it the whole keyboard: Tab and Shift+Tab, Enter for the default button, Esc
// for 取消, and the access keys (&) of its labels and buttons.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class DialogTemplate {
  public:
    // In dialog units; the font is the shell's dialog font at 9 points.
    DialogTemplate(const wchar_t* title, short width, short height);
    // The predefined classes: 0x0080 button, 0x0081 edit, 0x0082 static.
    static constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;
    void Add(WORD windowClass, int id, const wchar_t* text, short left, short top, short width,
             short height, DWORD style);
    // Modal over owner; procedure gets parameter as the lParam of WM_INITDIALOG.
    INT_PTR Show(HWND owner, DLGPROC procedure, LPARAM parameter);

  private:
    void Align();
    void Word(WORD value);
    void Dword(DWORD value);
    void Wide(const wchar_t* text);

    std::vector<WORD> words_;
    std::size_t countAt_;  // where the item count is kept
    WORD count_ = 0;
};
