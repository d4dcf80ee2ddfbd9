// Windows side of renaming a folder's entries (the POSIX side is rename_posix.cpp).
#include <cwctype>

#include "platform_internal.h"
#include "platform_win32.h"

namespace {

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 name devices in every folder, with any
// extension and with spaces before it ("nul .txt").
bool IsDeviceName(const std::wstring& name) {
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (wchar_t& c : stem) c = static_cast<wchar_t>(std::towupper(c));
    if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL") return true;
    // Windows takes the superscript digits ¹ ² ³ as device numbers too.
    return stem.size() == 4 &&
           (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
           ((stem[3] >= L'1' && stem[3] <= L'9') || stem[3] == L'\u00B9' || stem[3] == L'\u00B2' ||
            stem[3] == L'\u00B3');
}

}  // namespace

NameProblem NewNameProblem(const Text&, const Text& name, Text& detail) {
    detail.clear();
    if (name.empty()) return NameProblem::Empty;
    if (name == "." || name == "..") return NameProblem::DotName;
    const std::wstring wide = WideFromUtf8(name);
    for (const wchar_t c : wide) {
        if (c < 0x20) {
            detail =
                "U+00" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
            return NameProblem::ControlCharacter;
        }
        if (std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) {
            detail = std::string(1, static_cast<char>(c));
            return NameProblem::ReservedCharacter;
        }
    }
    if (wide.back() == L' ' || wide.back() == L'.') return NameProblem::EndsInSpaceOrDot;
    if (IsDeviceName(wide)) return NameProblem::DeviceName;
    // Every file system Windows writes allows 255 UTF-16 units for one name.
    return wide.size() > 255 ? NameProblem::TooLong : NameProblem::None;
}

bool SameEntryName(const Text& a, const Text& b) {
    const std::wstring wideA = WideFromUtf8(a), wideB = WideFromUtf8(b);
    return CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                                static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

bool EntryIdentity(const Text& path, FileIdentity& identity) {
    FileHandle handle(
        CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info)) return false;
    identity = IdentityOf(info);
    return true;
}

bool RenameEntry(const Text& from, const Text& to) {
    // Without MOVEFILE_REPLACE_EXISTING a name taken makes it fail; no copy across volumes.
    if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), 0)) return true;
    NoteFileFailure(FileStep::Rename, GetLastError());
    return false;
}

// Windows: links are not read as text here; a run follows none.
bool ReadLinkText(const Text&, Text&) {
    return false;
}

bool SetLinkText(const Text&, const Text&) {
    NoteFileFailure(FileStep::Rename, ERROR_NOT_SUPPORTED);
    return false;
}

Text AbsolutePath(const Text& path) {
    const std::wstring wide = WideFromUtf8(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), length, &full[0], nullptr));
    return Utf8FromWide(full);
}
