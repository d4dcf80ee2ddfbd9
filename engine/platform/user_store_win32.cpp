// Windows side of the program's per-user store (the POSIX side is user_store_posix.cpp).
#include <windows.h>
// aclapi.h and sddl.h need windows.h before them.
#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <ctime>

#include "platform_internal.h"
#include "platform_win32.h"
#include "user_store.h"

namespace {

bool StoreFailed() {
    NoteFileFailure(FileStep::WriteRecord, GetLastError());
    return false;
}

// The security descriptor of a folder only its user (and the system) may enter, not
// inheriting what the folder above allows.
struct PrivateDescriptor {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PrivateDescriptor() {
        const Text user = UserKey();
        if (user.empty()) return;
        const std::wstring sddl = L"D:P(A;OICI;FA;;;" + WideFromUtf8(user) + L")(A;OICI;FA;;;SY)";
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                             &descriptor, nullptr);
    }
    ~PrivateDescriptor() {
        if (descriptor) LocalFree(descriptor);
    }
    PrivateDescriptor(const PrivateDescriptor&) = delete;
    PrivateDescriptor& operator=(const PrivateDescriptor&) = delete;
};

// The SIDs that may own a folder of ours: the user's, and the default owner of what the
// user creates (an administrator's often is the Administrators group).
bool OwnedByUs(const std::wstring& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    bool ours = false;
    HANDLE token = nullptr;
    if (owner && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        FileHandle held(token);
        for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
            DWORD size = 0;
            GetTokenInformation(token, kind, nullptr, 0, &size);
            std::string buffer(size, '\0');
            if (size == 0 || !GetTokenInformation(token, kind, &buffer[0], size, &size)) continue;
            const PSID sid = kind == TokenUser
                                 ? reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid
                                 : reinterpret_cast<const TOKEN_OWNER*>(buffer.data())->Owner;
            ours = ours || EqualSid(owner, sid);
        }
    }
    LocalFree(descriptor);
    return ours;
}

}  // namespace

Text EnvironmentText(const char* name) {
    const std::wstring wide = WideFromUtf8(name);
    const DWORD length = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (length == 0) return Text();
    std::wstring value(length, L'\0');
    value.resize(GetEnvironmentVariableW(wide.c_str(), &value[0], length));
    return Utf8FromWide(value);
}

Text UserDataFolder() {
    Text local = EnvironmentText("LOCALAPPDATA");
    if (local.empty()) return Text();
    if (local.back() != '\\') local += '\\';
    return TextJoin({local, "Brennic\\"});
}

Text UserKey() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return Text();
    FileHandle held(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return Text();
    std::string buffer(size, '\0');
    if (!GetTokenInformation(token, TokenUser, &buffer[0], size, &size)) return Text();
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(user->User.Sid, &text)) return Text();
    const Text key = Utf8FromWide(text);
    LocalFree(text);
    return key;
}

Text VolumeTopOf(const Text& folder) {
    const std::wstring wide = WidePath(folder.empty() ? Text(".") : folder);
    wchar_t top[MAX_PATH + 1];
    if (!GetVolumePathNameW(wide.c_str(), top, MAX_PATH + 1)) return Text();
    Text text = Utf8FromWide(top);
    // The long-path prefix WidePath adds is not ours to keep.
    if (text.rfind("\\\\?\\UNC\\", 0) == 0) {
        text = "\\\\" + text.substr(8);
    } else if (text.rfind("\\\\?\\", 0) == 0) {
        text = text.substr(4);
    }
    if (!text.empty() && text.back() != '\\') text += '\\';
    return text;
}

bool MakeNewFolder(const Text& path) {
    return CreateDirectoryW(WidePath(path).c_str(), nullptr) != FALSE || StoreFailed();
}

bool MakePrivateFolder(const Text& path) {
    const std::wstring wide = WidePath(path);
    PrivateDescriptor privateAccess;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, privateAccess.descriptor, FALSE};
    const bool made =
        CreateDirectoryW(wide.c_str(), privateAccess.descriptor ? &attributes : nullptr) != FALSE;
    if (!made && GetLastError() != ERROR_ALREADY_EXISTS) return StoreFailed();
    // One that was there already is taken only as a real folder of ours (no junction to
    // elsewhere): at the top of a shared volume another user could have made it first.
    const DWORD found = GetFileAttributesW(wide.c_str());
    if (found == INVALID_FILE_ATTRIBUTES) return StoreFailed();
    if (!(found & FILE_ATTRIBUTE_DIRECTORY) || (found & FILE_ATTRIBUTE_REPARSE_POINT)) {
        NoteFileFailure(FileStep::WriteRecord, ERROR_DIRECTORY);
        return false;
    }
    if (!made && !OwnedByUs(wide)) {
        NoteFileFailure(FileStep::WriteRecord, ERROR_ACCESS_DENIED);
        return false;
    }
    SetFileAttributesW(wide.c_str(), found | FILE_ATTRIBUTE_HIDDEN);
    return true;
}

bool CanLinkAcross(const Text& storeFolder, const Text& fileFolder) {
    const std::wstring probe =
        WidePath(TextJoin({storeFolder, "probe-", IntToText(GetCurrentProcessId()), ".tmp"}));
    {
        FileHandle made(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!made.valid()) return StoreFailed();
    }
    // Named as a temporary file of ours: one a kill leaves is removed by a later run.
    static std::atomic<unsigned> probes{0};
    const std::wstring beside =
        WidePath(TextJoin({fileFolder.empty() ? Text(".\\") : fileFolder, kTemporaryPrefix,
                           IntToText(GetCurrentProcessId()), "-",
                           IntToText(900000000 + probes.fetch_add(1)), ".tmp"}));
    const bool linked = CreateHardLinkW(beside.c_str(), probe.c_str(), nullptr) != FALSE;
    if (!linked) StoreFailed();
    if (linked) DeleteFileW(beside.c_str());
    DeleteFileW(probe.c_str());
    return linked;
}

bool PlatformLocalTime(std::int64_t seconds, struct tm& local) {
    const auto moment = static_cast<std::time_t>(seconds);
    return localtime_s(&local, &moment) == 0;
}
