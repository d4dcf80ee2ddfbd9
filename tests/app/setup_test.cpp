// The setup under Wine, in the tests' own prefix: a silent install puts the programs, the Start
// menu shortcut, the entry in "Apps" and the two right-click entries in place; the right-click
// command opens the window with the folder in the folder box (a name outside the code page
// too); a second setup over the first works; the silent uninstall leaves nothing of ours.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "platform.h"

namespace {

const wchar_t kFolderKey[] = L"Software\\Classes\\Directory\\shell\\Brennic";
const wchar_t kBackgroundKey[] = L"Software\\Classes\\Directory\\Background\\shell\\Brennic";
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brennic";
const wchar_t* const kInstalled[] = {L"brennic.exe", L"brennic-cli.exe", L"README.md", L"LICENSE",
                                     L"uninstall.exe"};

// The setup beside the build's bin/ folder, as a path of this (Windows) process.
std::wstring SetupPath() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    path.resize(path.rfind(L'\\'));  // bin
    path.resize(path.rfind(L'\\') + 1);
    return path + L"brennic-" + WideFromUtf8(BRENNIC_VERSION) + L"-setup.exe";
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring found;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) found = path;
    CoTaskMemFree(path);
    return found;
}

std::wstring InstallFolder() {
    return KnownFolder(FOLDERID_LocalAppData) + L"\\Programs\\Brennic";
}

std::wstring Shortcut() {
    return KnownFolder(FOLDERID_Programs) + L"\\Brennic 批量替换.lnk";
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A value of HKCU, as text; empty when there is none.
std::wstring Value(const wchar_t* key, const wchar_t* name) {
    wchar_t buffer[2048] = L"";
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS) {
        return L"";
    }
    return buffer;
}

DWORD Number(const wchar_t* key, const wchar_t* name) {
    DWORD value = 0, size = sizeof value;
    RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

bool KeyExists(const wchar_t* key) {
    HKEY opened;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// Runs a command line and waits for it; its exit status, or -1.
int RunAndWait(std::wstring command, PROCESS_INFORMATION* started = nullptr) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return -1;
    }
    if (started) {
        *started = process;
        return 0;
    }
    WaitForSingleObject(process.hProcess, 60000);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return static_cast<int>(status);
}

HWND WindowOf(DWORD process, int seconds) {
    for (int i = 0; i < seconds * 50; ++i) {
        HWND found = nullptr;
        while ((found = FindWindowExW(nullptr, found, L"BrennicMainWindow", nullptr)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(found, &owner);
            if (owner == process && IsWindowVisible(found)) return found;
        }
        Sleep(20);
    }
    return nullptr;
}

void ExpectInstalled(const char* when) {
    for (const wchar_t* file : kInstalled) {
        EXPECT_TRUE(Exists(InstallFolder() + L"\\" + file)) << when << ": " << Utf8FromWide(file);
    }
    EXPECT_TRUE(Exists(Shortcut())) << when;
    const std::wstring program = L"\"" + InstallFolder() + L"\\brennic.exe\"";
    EXPECT_EQ(Value(kFolderKey, nullptr), L"用 Brennic 替换…") << when;
    EXPECT_EQ(Value((std::wstring(kFolderKey) + L"\\command").c_str(), nullptr),
              program + L" \"%1\"")
        << when;
    EXPECT_EQ(Value(kBackgroundKey, nullptr), L"用 Brennic 替换…") << when;
    EXPECT_EQ(Value((std::wstring(kBackgroundKey) + L"\\command").c_str(), nullptr),
              program + L" \"%V\"")
        << when;
    EXPECT_EQ(Value(kUninstallKey, L"DisplayName"), L"Brennic 批量替换") << when;
    EXPECT_EQ(Value(kUninstallKey, L"DisplayVersion"), WideFromUtf8(BRENNIC_VERSION)) << when;
    EXPECT_EQ(Value(kUninstallKey, L"Publisher"), L"Brennic") << when;
    EXPECT_EQ(Value(kUninstallKey, L"DisplayIcon"), program) << when;
    EXPECT_EQ(Value(kUninstallKey, L"UninstallString"),
              L"\"" + InstallFolder() + L"\\uninstall.exe\"")
        << when;
    EXPECT_EQ(Value(kUninstallKey, L"QuietUninstallString"),
              L"\"" + InstallFolder() + L"\\uninstall.exe\" /S")
        << when;
    EXPECT_GT(Number(kUninstallKey, L"EstimatedSize"), 100u) << when << ": in KiB";
}

// Whatever happens in the test, the tests' prefix is left without the program.
class Setup : public ::testing::Test {
  protected:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override {
        if (Exists(InstallFolder() + L"\\uninstall.exe")) {
            RunAndWait(L"\"" + InstallFolder() + L"\\uninstall.exe\" /S");
            for (int i = 0; i < 500 && Exists(InstallFolder()); ++i) Sleep(20);
        }
        CoUninitialize();
    }
};

TEST_F(Setup, InstallsRegistersOpensFromTheRightClickAndUninstallsCleanly) {
    ASSERT_TRUE(Exists(SetupPath())) << Utf8FromWide(SetupPath());
    ASSERT_FALSE(Exists(InstallFolder())) << "installed already in the tests' prefix";
    ASSERT_EQ(RunAndWait(L"\"" + SetupPath() + L"\" /S"), 0);
    ExpectInstalled("first setup");

    // The right-click command on a folder, run as Explorer runs it: %1 is the folder.
    TempTree tree;
    tree.Folder(u8"한국어");
    const std::wstring folder = WideFromUtf8(tree.Path(u8"한국어"));
    std::wstring command = Value((std::wstring(kFolderKey) + L"\\command").c_str(), nullptr);
    command.replace(command.find(L"%1"), 2, folder);
    PROCESS_INFORMATION window = {};
    ASSERT_EQ(RunAndWait(command, &window), 0);
    HWND main = WindowOf(window.dwProcessId, 30);
    ASSERT_NE(main, nullptr);
    wchar_t shown[1024] = L"";
    SendMessageW(GetDlgItem(main, 103), WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(shown));
    EXPECT_EQ(std::wstring(shown), folder) << "the folder box";
    PostMessageW(main, WM_CLOSE, 0, 0);
    WaitForSingleObject(window.hProcess, 10000);
    CloseHandle(window.hProcess);
    CloseHandle(window.hThread);

    // A second setup over the first: the same files, the same keys.
    ASSERT_EQ(RunAndWait(L"\"" + SetupPath() + L"\" /S"), 0);
    ExpectInstalled("second setup");

    // The uninstaller hands over to a copy of itself, which works on after the first has
    // ended: wait until everything is gone, ten seconds at most.
    ASSERT_EQ(RunAndWait(L"\"" + InstallFolder() + L"\\uninstall.exe\" /S"), 0);
    const auto anyLeft = [] {
        return Exists(InstallFolder()) || Exists(Shortcut()) || KeyExists(kFolderKey) ||
               KeyExists(kBackgroundKey) || KeyExists(kUninstallKey);
    };
    for (int i = 0; i < 500 && anyLeft(); ++i) Sleep(20);
    EXPECT_FALSE(Exists(InstallFolder()));
    EXPECT_FALSE(Exists(Shortcut()));
    EXPECT_FALSE(KeyExists(kFolderKey));
    EXPECT_FALSE(KeyExists(kBackgroundKey));
    EXPECT_FALSE(KeyExists(kUninstallKey));
}

}  // namespace
