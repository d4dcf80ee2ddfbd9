// A fresh temporary folder tree per test, and small file helpers that work the same in the
// native build and under Wine. Paths are UTF-8 on both, as in the engine; Windows reaches them
// through the wide calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

// Turns a relative path written with "/" into one of this platform.
inline std::string NativeRelative(std::string relative) {
    // Every '/' becomes the first character of kPathSeparator; "old/old.txt" keeps its shape with
    // that separator in place of '/'.
    for (char& c : relative) {
        if (c == '/') c = kPathSeparator[0];
    }
    return relative;
}

// Another program putting a new file with content in the place of path, as an editor saves.
inline bool ReplaceByOtherFile(const std::string& path, const std::string& content) {
    // Content goes to a new file at path + ".other", which is then renamed over path. The old file
    // is replaced by another file, not rewritten in place. On a failed rename the ".other" file is
    // removed and false is returned.
    const std::string other = path + ".other";
#if defined(_WIN32)
    const std::wstring from = WideFromUtf8(other), to = WideFromUtf8(path);
    FILE* out = _wfopen(from.c_str(), L"wb");
    if (!out) return false;
    std::fwrite(content.data(), 1, content.size(), out);
    std::fclose(out);
    // Without MOVEFILE_REPLACE_EXISTING, MoveFileExW fails when path exists.
    const bool moved = MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!moved) DeleteFileW(from.c_str());
#else
    FILE* out = std::fopen(other.c_str(), "wb");
    if (!out) return false;
    std::fwrite(content.data(), 1, content.size(), out);
    std::fclose(out);
    // On POSIX, std::rename replaces an existing target in one step.
    const bool moved = std::rename(other.c_str(), path.c_str()) == 0;
    if (!moved) std::remove(other.c_str());
#endif
    return moved;
}

// Owns one folder under the temporary directory. The destructor deletes it with everything inside,
// read-only entries too. Copying is deleted so that only one object removes the folder.
class TempTree {
  public:
    TempTree() {
#if defined(_WIN32)
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // The process id and a counter that rises on each construction keep two trees apart,
        // within one process and across processes.
        static unsigned counter = 0;
        root_ = Utf8FromWide(base) + "brennic-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(counter++);
        CreateDirectoryW(WideFromUtf8(root_).c_str(), nullptr);
#else
        // mkdtemp replaces the XXXXXX with a unique name and creates the folder.
        char pattern[] = "/tmp/brennic-test-XXXXXX";
        root_ = mkdtemp(pattern);
#endif
    }
    ~TempTree() {
#if defined(_WIN32)
        RemoveTree(L"\\\\?\\" + WideFromUtf8(root_));
#else
        // Write permission is given back first, so read-only entries do not stop rm.
        std::string command = "chmod -R u+w '" + root_ + "' && rm -rf '" + root_ + "'";
        (void)!std::system(command.c_str());
#endif
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The root folder, ending in the separator.
    std::string Root() const {
        return root_ + kPathSeparator;
    }
    // The relative path with '/' turned native, under Root().
    std::string Path(const std::string& relative) const {
        return Root() + NativeRelative(relative);
    }

    // The parent must exist already; neither call creates missing folders. An ASSERT in a void
    // helper leaves only the helper, not the test.
    void Folder(const std::string& relative) const {
#if defined(_WIN32)
        ASSERT_TRUE(CreateDirectoryW(Wide(relative).c_str(), nullptr)) << relative;
#else
        ASSERT_EQ(mkdir(Path(relative).c_str(), 0755), 0) << relative;
#endif
    }
    // fclose is checked too, because a buffered write can fail only when the file is closed.
    void File(const std::string& relative, const std::string& content) const {
        FILE* out = Open(relative, "wb");
        ASSERT_TRUE(out) << relative;
        const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
        ASSERT_TRUE(std::fclose(out) == 0 && written) << relative;
    }
    // An unreadable or missing file reads as empty, the same as an empty file.
    std::string Read(const std::string& relative) const {
        std::string content;
        if (FILE* in = Open(relative, "rb")) {
            char buffer[65536];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
                content.append(buffer, got);
            }
            std::fclose(in);
        }
        return content;
    }
    // A file counts as existing only if it can be opened for reading.
    bool Exists(const std::string& relative) const {
        FILE* in = Open(relative, "rb");
        if (in) std::fclose(in);
        return in != nullptr;
    }
    void MakeReadOnly(const std::string& relative) const {
#if defined(_WIN32)
        // FILE_ATTRIBUTE_READONLY replaces every other attribute the file had.
        SetFileAttributesW(Wide(relative).c_str(), FILE_ATTRIBUTE_READONLY);
#else
        chmod(Path(relative).c_str(), 0444);
#endif
    }
    void MakeHidden(const std::string& relative) const {
#if defined(_WIN32)
        SetFileAttributesW(Wide(relative).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
#else
        (void)relative;  // POSIX has no hidden attribute; a leading dot is just a name
#endif
    }
    // A file's last-write time, to the resolution the file system keeps; -1 without one.
    std::int64_t ModifiedTime(const std::string& relative) const {
#if defined(_WIN32)
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(Wide(relative).c_str(), GetFileExInfoStandard, &data)) return -1;
        // FILETIME's two 32-bit halves form one count of 100-nanosecond ticks. The values are
        // compared only within one platform, never between the two branches.
        return (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
               data.ftLastWriteTime.dwLowDateTime;
#else
        struct stat info;
        if (stat(Path(relative).c_str(), &info) != 0) return -1;
        // Seconds and nanoseconds folded into one count of nanoseconds.
        return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#endif
    }
    // Sets a file's last-write time a year back, so that any write shows.
    void MakeOld(const std::string& relative) const {
#if defined(_WIN32)
        // FILE_WRITE_ATTRIBUTES is the access SetFileTime needs. Share mode 0 keeps other opens
        // out while the time is set.
        HANDLE file = CreateFileW(Wide(relative).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << relative;
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER old;
        old.LowPart = now.dwLowDateTime;
        old.HighPart = now.dwHighDateTime;
        // 365 days in 100-nanosecond ticks: 365 × 24 × 3600 × 10,000,000.
        old.QuadPart -= 365ULL * 24 * 3600 * 10000000;
        const FILETIME time = {old.LowPart, old.HighPart};
        const bool set = SetFileTime(file, nullptr, nullptr, &time) != FALSE;
        CloseHandle(file);
        ASSERT_TRUE(set) << relative;
#else
        // UTIME_OMIT keeps the access time; the modification time is set to now minus 365 days,
        // with 0 nanoseconds.
        struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 365 * 24 * 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Path(relative).c_str(), times, 0), 0) << relative;
#endif
    }
    // Count of entries in a folder, to see that no temporary file was left behind.
    int EntryCount(const std::string& relativeFolder) const {
        SearchState search;
        int count = 0;
        // The first call starts the search with the pattern; each later call passes an empty Text
        // to go on with the same search state. The count stops at the first empty name. An empty
        // relativeFolder counts the root.
        for (Text name = FindEntry(Root() + NativeRelative(relativeFolder) + "*", 0, search);
             !name.empty(); name = FindEntry(Text(), 0, search)) {
            ++count;
        }
        return count;
    }

#if defined(_WIN32)
    // The \\?\ form of a path in the tree: no length limit.
    std::wstring Wide(const std::string& relative) const {
        return L"\\\\?\\" + WideFromUtf8(Path(relative));
    }
#endif

  private:
    FILE* Open(const std::string& relative, const char* mode) const {
#if defined(_WIN32)
        // _wfopen takes a wide mode too, so "rb" and "wb" are converted alongside the path.
        return _wfopen(Wide(relative).c_str(), WideFromUtf8(mode).c_str());
#else
        return std::fopen(Path(relative).c_str(), mode);
#endif
    }
#if defined(_WIN32)
    // Attributes are cleared first so read-only files can be deleted. The walk recurses only into
    // real folders, not reparse points, so a link's target is never emptied. When DeleteFileW
    // fails, RemoveDirectoryW is tried for a folder link. The folder itself is removed once it is
    // empty.
    static void RemoveTree(const std::wstring& folder) {
        WIN32_FIND_DATAW data;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &data);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring path = folder + L"\\" + name;
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                    RemoveTree(path);
                } else if (!DeleteFileW(path.c_str())) {
                    RemoveDirectoryW(path.c_str());
                }
            } while (FindNextFileW(search, &data));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }
#endif
    // UTF-8, without the trailing separator that Root() adds.
    std::string root_;
};
