// The template of a dialog box, in memory, as DialogBoxIndirectParamW reads it.
#include "dialog_template.h"

DialogTemplate::DialogTemplate(const wchar_t* title, short width, short height) {
    Word(1);       // dlgVer
    Word(0xFFFF);  // signature: DLGTEMPLATEEX
    Dword(0);      // helpID
    Dword(0);      // exStyle
    Dword(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    countAt_ = words_.size();
    Word(0);  // cDlgItems, filled as items come
    Word(0);  // x, y: DS_CENTER places it
    Word(0);
    Word(static_cast<WORD>(width));
    Word(static_cast<WORD>(height));
    Word(0);  // no menu
    Word(0);  // the dialog class
    Wide(title);
    Word(9);  // point size
    Word(FW_NORMAL);
    Word(0x0100);  // italic 0 (low byte), charset DEFAULT_CHARSET (high byte)
    Wide(L"MS Shell Dlg");
}

void DialogTemplate::Add(WORD windowClass, int id, const wchar_t* text, short left, short top,
                         short width, short height, DWORD style) {
    Align();   // every item begins on a DWORD
    Dword(0);  // helpID
    Dword(0);  // exStyle
    Dword(WS_CHILD | WS_VISIBLE | style);
    Word(static_cast<WORD>(left));
    Word(static_cast<WORD>(top));
    Word(static_cast<WORD>(width));
    Word(static_cast<WORD>(height));
    Dword(static_cast<DWORD>(id));
    Word(0xFFFF);  // a predefined class, by its atom
    Word(windowClass);
    Wide(text);
    Word(0);  // no creation data
    words_[countAt_] = ++count_;
}

INT_PTR DialogTemplate::Show(HWND owner, DLGPROC procedure, LPARAM parameter) {
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                   reinterpret_cast<const DLGTEMPLATE*>(words_.data()), owner,
                                   procedure, parameter);
}

void DialogTemplate::Align() {
    if (words_.size() % 2 != 0) words_.push_back(0);
}

void DialogTemplate::Word(WORD value) {
    words_.push_back(value);
}

void DialogTemplate::Dword(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
}

void DialogTemplate::Wide(const wchar_t* text) {
    for (; *text; ++text) Word(static_cast<WORD>(*text));
    Word(0);
}
