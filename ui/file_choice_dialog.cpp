// The 筛选… dialog.
#include "file_choice_dialog.h"

#include "dialog_template.h"
#include "file_limits.h"
#include "user_store.h"

namespace {

// Ids start at 200, so none of them clashes with IDOK or IDCANCEL. They serve as dialog item ids,
// and FieldOf uses them to choose which edit box gets the focus.
enum : int {
    kNewer = 200,
    kOlder,
    kMinSize,
    kMaxSize,
    kGitIgnore,
    kKeepTime,
    kClearAll,
};

// This is the number of seconds in one day (86,400). ApplyFileChoice adds it to an upper date
// bound that was typed without a time.
constexpr std::int64_t kDay = 24 * 60 * 60;

// Only spaces and tabs are stripped, at both ends; for example "  10k\t" becomes "10k". Text that
// is empty or all blanks becomes empty, which the rest of the file treats as no limit.
std::wstring Trimmed(const std::wstring& text) {
    const std::size_t begin = text.find_first_not_of(L" \t");
    if (begin == std::wstring::npos) return std::wstring();
    return text.substr(begin, text.find_last_not_of(L" \t") - begin + 1);
}

std::wstring ItemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    // The buffer is one character longer than the reported length so it has room for the
    // terminator.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
    // The text is cut to the count that GetWindowTextW actually copied, so it never keeps trailing
    // zeros.
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(item, &text[0], static_cast<int>(text.size()))));
    return Trimmed(text);
}

bool ItemTicked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// Fill writes a choice into the controls. It runs on WM_INITDIALOG with the caller's values, and
// for 全部清除 with a default-constructed choice.
void Fill(HWND dialog, const WindowFileChoice& choice) {
    SetDlgItemTextW(dialog, kNewer, choice.newer.c_str());
    SetDlgItemTextW(dialog, kOlder, choice.older.c_str());
    SetDlgItemTextW(dialog, kMinSize, choice.minSize.c_str());
    SetDlgItemTextW(dialog, kMaxSize, choice.maxSize.c_str());
    CheckDlgButton(dialog, kGitIgnore, choice.gitIgnore ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kKeepTime, choice.keepTime ? BST_CHECKED : BST_UNCHECKED);
}

// Read is the inverse of Fill, except that the texts come back trimmed, so a field holding only
// blanks reads as empty.
WindowFileChoice Read(HWND dialog) {
    WindowFileChoice choice;
    choice.newer = ItemText(dialog, kNewer);
    choice.older = ItemText(dialog, kOlder);
    choice.minSize = ItemText(dialog, kMinSize);
    choice.maxSize = ItemText(dialog, kMaxSize);
    choice.gitIgnore = ItemTicked(dialog, kGitIgnore);
    choice.keepTime = ItemTicked(dialog, kKeepTime);
    return choice;
}

// The field a problem names, to be focused: the first that does not read.
int FieldOf(const WindowFileChoice& choice) {
    // Empty fields always pass ApplyFileChoice. A choice that holds only one of the four texts
    // therefore fails only because of that text.
    RunInputs inputs;
    std::wstring problem;
    WindowFileChoice part;
    // These are pointers to members, each paired with its edit box id. They are listed in the same
    // order that ApplyFileChoice checks, so the field that gets focused is the one the warning
    // named.
    const std::pair<std::wstring WindowFileChoice::*, int> fields[] = {
        {&WindowFileChoice::newer, kNewer},
        {&WindowFileChoice::older, kOlder},
        {&WindowFileChoice::minSize, kMinSize},
        {&WindowFileChoice::maxSize, kMaxSize}};
    for (const auto& [field, id] : fields) {
        // The trial choice is reset on each pass so that a text from an earlier field does not
        // come along into the next check.
        part = WindowFileChoice();
        part.*field = choice.*field;
        if (!ApplyFileChoice(part, inputs, problem)) return id;
    }
    // This is reached only when no field fails on its own; the focus then goes to the first field.
    return kNewer;
}

// At WM_INITDIALOG, lParam points to the WindowFileChoice that EditFileChoice passed in. It is
// kept in DWLP_USER so that IDOK can write the accepted values back into it.
INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            Fill(dialog, *reinterpret_cast<WindowFileChoice*>(lParam));
            return TRUE;  // the focus on the first field
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: {
                    // The RunInputs here is thrown away: the check only validates the texts. When
                    // it fails, the dialog stays open and the stored choice is left untouched.
                    const WindowFileChoice choice = Read(dialog);
                    RunInputs inputs;
                    std::wstring problem;
                    if (!ApplyFileChoice(choice, inputs, problem)) {
                        MessageBoxW(dialog, problem.c_str(), L"筛选", MB_OK | MB_ICONWARNING);
                        HWND field = GetDlgItem(dialog, FieldOf(choice));
                        // The last argument TRUE makes WM_NEXTDLGCTL treat wParam as a control
                        // handle, so the dialog manager moves the focus itself. EM_SETSEL with 0
                        // and -1 then selects the whole text, so typing replaces it.
                        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
                        SendMessageW(field, EM_SETSEL, 0, -1);
                        return TRUE;
                    }
                    *reinterpret_cast<WindowFileChoice*>(GetWindowLongPtrW(dialog, DWLP_USER)) =
                        choice;
                    // This point is reached only after the check has passed, so the stored choice
                    // always holds texts that parse.
                    EndDialog(dialog, IDOK);
                    return TRUE;
                }
                case IDCANCEL:
                    // Cancelling leaves the caller's copy exactly as it was handed in.
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                case kClearAll:
                    // Only the controls are cleared. The caller's choice changes only if 确定 is
                    // pressed afterwards.
                    Fill(dialog, WindowFileChoice());
                    SendMessageW(dialog, WM_NEXTDLGCTL,
                                 reinterpret_cast<WPARAM>(GetDlgItem(dialog, kNewer)), TRUE);
                    return TRUE;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return FALSE;
}

// This checks only the shape of the text. "2026-12-01" matches, while "2026-12-01 14:30" (16
// characters) and "7d" do not.
bool IsDateAlone(const std::wstring& text) {
    return text.size() == 10 && text[4] == L'-' && text[7] == L'-';
}

}  // namespace

// Each non-empty text and each ticked box adds one. For example, newer set to "7d" with gitIgnore
// ticked gives 2.
int WindowFileChoice::Count() const {
    return !newer.empty() + !older.empty() + !minSize.empty() + !maxSize.empty() + gitIgnore +
           keepTime;
}

bool EditFileChoice(HWND owner, WindowFileChoice& choice) {
    constexpr DWORD kField = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    constexpr DWORD kLabel = SS_LEFT;
    constexpr DWORD kTick = WS_TABSTOP | BS_AUTOCHECKBOX;
    // The size is 232 by 132, in dialog units like every position below.
    DialogTemplate dialog(L"筛选", 232, 132);
    // Each label before its field: its access key reaches the field.
    dialog.Add(DialogTemplate::kStatic, -1, L"修改时间 从(&M)", 7, 9, 58, 8, kLabel);
    dialog.Add(DialogTemplate::kEdit, kNewer, L"", 66, 7, 70, 12, kField);
    dialog.Add(DialogTemplate::kStatic, -1, L"到(&O)", 142, 9, 18, 8, kLabel);
    dialog.Add(DialogTemplate::kEdit, kOlder, L"", 160, 7, 65, 12, kField);
    dialog.Add(DialogTemplate::kStatic, -1, L"大小 从(&S)", 7, 27, 58, 8, kLabel);
    dialog.Add(DialogTemplate::kEdit, kMinSize, L"", 66, 25, 70, 12, kField);
    dialog.Add(DialogTemplate::kStatic, -1, L"到(&A)", 142, 27, 18, 8, kLabel);
    dialog.Add(DialogTemplate::kEdit, kMaxSize, L"", 160, 25, 65, 12, kField);
    dialog.Add(DialogTemplate::kStatic, -1,
               L"日期如 2026-12-01 或 2026-12-01 14:30，也可写 7d（7 天前）、12h；大小如 "
               L"10k、5M、2G。空着表示不限。",
               7, 43, 218, 18, kLabel | SS_NOPREFIX);
    // BS_AUTOCHECKBOX toggles itself on each click; ItemTicked reads the state when 确定 is pressed.
    dialog.Add(DialogTemplate::kButton, kGitIgnore, L"遵循 .gitignore(&G)", 7, 66, 218, 12, kTick);
    dialog.Add(DialogTemplate::kButton, kKeepTime, L"保留修改时间(&T)", 7, 82, 218, 12, kTick);
    // BS_DEFPUSHBUTTON makes Enter press 确定, which runs the validation in DialogProcedure.
    dialog.Add(DialogTemplate::kButton, IDOK, L"确定", 69, 108, 50, 16,
               WS_TABSTOP | BS_DEFPUSHBUTTON);
    dialog.Add(DialogTemplate::kButton, IDCANCEL, L"取消", 122, 108, 50, 16,
               WS_TABSTOP | BS_PUSHBUTTON);
    dialog.Add(DialogTemplate::kButton, kClearAll, L"全部清除(&C)", 175, 108, 50, 16,
               WS_TABSTOP | BS_PUSHBUTTON);
    // The dialog works on this copy, so any outcome other than IDOK leaves the caller's choice
    // unchanged.
    WindowFileChoice edited = choice;
    if (dialog.Show(owner, DialogProcedure, reinterpret_cast<LPARAM>(&edited)) != IDOK) {
        return false;
    }
    choice = edited;
    return true;
}

// Each lambda returns true for an empty text without touching the limit or its has-flag. The ||
// chain stops at the first failure, so problem names only that field and the later limits are left
// unchanged.
bool ApplyFileChoice(const WindowFileChoice& choice, RunInputs& inputs, std::wstring& problem) {
    FileLimits& limits = inputs.limits;
    // One clock reading is shared, so every relative time such as "7d" or "12h" is measured from
    // the same moment.
    const std::int64_t now = SecondsNow();
    const auto moment = [&](const std::wstring& text, const wchar_t* field, bool& has,
                            std::int64_t& seconds) {
        if (text.empty()) return true;
        has = ParseMoment(Utf8FromWide(text), now, seconds);
        if (!has) {
            problem = std::wstring(field) + L"「" + text +
                      L"」不是日期。请写成 2026-12-01 或 2026-12-01 14:30，或 7d、12h、30m"
                      L"（多久以前）。";
        }
        return has;
    };
    const auto size = [&](const std::wstring& text, const wchar_t* field, bool& has,
                          std::uint64_t& bytes) {
        if (text.empty()) return true;
        has = ParseSize(Utf8FromWide(text), bytes);
        if (!has) {
            problem = std::wstring(field) + L"「" + text +
                      L"」不是大小。请写成字节数，或带 k、M、G，例如 10k、5M、2G。";
        }
        return has;
    };
    if (!moment(choice.newer, L"修改时间（从）", limits.hasNewer, limits.newer) ||
        !moment(choice.older, L"修改时间（到）", limits.hasOlder, limits.older) ||
        !size(choice.minSize, L"大小（从）", limits.hasMinSize, limits.minSize) ||
        !size(choice.maxSize, L"大小（到）", limits.hasMaxSize, limits.maxSize)) {
        return false;
    }
    // For a bound typed as a date alone, such as "2026-12-01", the bound is moved 86,400 seconds
    // later. That way the day it names is covered, as the header describes.
    if (limits.hasOlder && IsDateAlone(choice.older)) limits.older += kDay;  // through that day
    // The two switches are copied only after all four texts have parsed; a failure leaves them as
    // they were.
    inputs.gitIgnore = choice.gitIgnore;
    inputs.switches.keepTime = choice.keepTime;
    return true;
}

std::wstring FileChoiceButtonText(const WindowFileChoice& choice) {
    const int count = choice.Count();
    // With nothing set, the text is "筛选(&F)…"; with three set, it is "筛选(3)(&F)…".
    return count == 0 ? L"筛选(&F)…" : L"筛选(" + std::to_wstring(count) + L")(&F)…";
}
