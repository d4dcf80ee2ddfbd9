// POSIX side of the platform layer (the Windows side is platform_win32.cpp): paths, the folder
// search and the pump; the file services are in file_io_posix.cpp. Paths are UTF-8 and "/"
// separates names; the folder search mimics the Windows folder search.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

#include "platform_internal.h"
#include "wildcard.h"

const char kPathSeparator[] = "/";

struct PlatformSearch {
    DIR* directory = nullptr;
    Text pattern;
    ~PlatformSearch() {
        if (directory) ::closedir(directory);
    }
};

void PlatformSearchCloser::operator()(PlatformSearch* search) const {
    delete search;
}

Text NormalizeSeparators(const Text& path) {
    return path;
}

std::size_t FolderPartLength(const Text& path) {
    const std::size_t slash = path.rfind('/');
    return slash == Text::npos ? 0 : slash + 1;
}

bool EndsWithSeparator(const Text& path) {
    return !path.empty() && path.back() == '/';
}

Text NarrowFromUtf8(const char* utf8) {
    return Text(utf8);
}

Text Utf8FromNarrow(const Text& narrow) {
    return narrow;
}

const char kTemporaryPrefix[] = ".brennic-";

bool PlatformProcessRuns(std::uint32_t process) {
    if (process == 0 || process > 0x7FFFFFFFu) return false;
    return ::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
}

unsigned AnsiCodePageNumber() {
    return 936;
}

bool PlatformSpellAnsi(std::string_view utf8, std::string& ansi) {
    ansi.clear();
    if (utf8.empty()) return true;
    // Plain CP936, no //TRANSLIT: a character it lacks is an error, never a look-alike.
    iconv_t convert = ::iconv_open("CP936", "UTF-8");
    if (convert == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in(utf8);
    char* from = &in[0];
    std::size_t fromLeft = in.size();
    ansi.resize(in.size() * 2 + 4);  // GBK never takes more bytes than UTF-8 but for ASCII
    char* to = &ansi[0];
    std::size_t toLeft = ansi.size();
    const bool ok =
        ::iconv(convert, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1) &&
        fromLeft == 0;
    ::iconv_close(convert);
    ansi.resize(ok ? ansi.size() - toLeft : 0);
    return ok;
}

namespace {

std::uint16_t DecodeWith(iconv_t convert, const char* bytes, std::size_t length) {
    if (convert == reinterpret_cast<iconv_t>(-1)) return 0;
    ::iconv(convert, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {bytes[0], length > 1 ? bytes[1] : '\0'};
    char out[8];
    char* from = in;
    char* to = out;
    std::size_t fromLeft = length, toLeft = sizeof out;
    if (::iconv(convert, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1) ||
        fromLeft != 0 || sizeof out - toLeft != 2) {
        return 0;  // none, or outside the first plane
    }
    return static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) |
                                      static_cast<unsigned char>(out[1]) << 8);
}

}  // namespace

std::uint16_t PlatformDecodeAnsi(const char* bytes, std::size_t length) {
    // Opened once: the table asks for every character of the code page in a row.
    static const iconv_t convert = ::iconv_open("UTF-16LE", "CP936");
    return DecodeWith(convert, bytes, length);
}

std::uint16_t PlatformDecodeBig5(const char* bytes, std::size_t length) {
    static const iconv_t convert = ::iconv_open("UTF-16LE", "BIG5");
    return DecodeWith(convert, bytes, length);
}

bool PlatformNextEntry(SearchState& state, FolderEntry& entry) {
    PlatformSearch& search = *state.open;
    const int folderFd = ::dirfd(search.directory);
    for (;;) {
        errno = 0;
        const dirent* item = ::readdir(search.directory);
        if (!item) {
            state.failure = static_cast<std::uint32_t>(errno);  // 0 at the end of the folder
            return false;
        }
        const std::string_view name(item->d_name);
        if (!WildcardMatch(search.pattern, name)) continue;
        entry.name.assign(name);
        entry.detailsKnown = false;
        struct stat details;
        // Through a link, as the file's own size and time; asked of the folder, not the path.
        if (state.wantDetails && ::fstatat(folderFd, item->d_name, &details, 0) == 0) {
            entry.detailsKnown = true;
            entry.size = static_cast<std::uint64_t>(details.st_size);
            entry.modifiedSeconds = static_cast<std::int64_t>(details.st_mtim.tv_sec);
        }
        entry.isLink = item->d_type == DT_LNK;
        entry.isFolder = item->d_type == DT_DIR;
        if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
            struct stat info;
            if (::fstatat(folderFd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.isLink = S_ISLNK(info.st_mode);
                entry.isFolder = S_ISDIR(info.st_mode);
            }
            // A link to a folder carries the folder attribute, as on Windows.
            if (entry.isLink && ::fstatat(folderFd, item->d_name, &info, 0) == 0) {
                entry.isFolder = S_ISDIR(info.st_mode);
            }
        }
        return true;
    }
}

bool PlatformOpenSearch(const Text& pathPattern, SearchState& state, FolderEntry& entry) {
    const std::size_t folderLength = FolderPartLength(pathPattern);
    const Text folder = folderLength ? pathPattern.substr(0, folderLength) : Text(".");
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        // A folder that is not there holds nothing to leave; the front ends name a start
        // folder that is not there.
        if (errno != ENOENT) state.failure = static_cast<std::uint32_t>(errno);
        return false;
    }
    state.open.reset(new PlatformSearch);
    state.open->directory = directory;
    state.open->pattern = pathPattern.substr(folderLength);
    return PlatformNextEntry(state, entry);
}

bool FolderIdentityOf(const Text& folderPath, FileIdentity& identity) {
    struct stat info;
    if (::stat(folderPath.empty() ? "." : folderPath.c_str(), &info) != 0) return false;
    identity.volume = static_cast<std::uint64_t>(info.st_dev);
    identity.index = static_cast<std::uint64_t>(info.st_ino);
    identity.valid = true;
    return true;
}

bool FileDetailsOf(const Text& path, std::uint64_t& size, std::int64_t& modifiedSeconds) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    return true;
}

bool IsFolder(const Text& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void PlatformPumpMessages() {}

void PlatformSleep(unsigned milliseconds) {
    ::usleep(milliseconds * 1000u);
}

void SetMessagePreTranslator(bool (*)(void*)) {}

void PlatformExitNow(int exitCode) {
    ::_exit(exitCode);
}

bool IsOutOfRoom(const FileFailure& failure) {
    return failure.code == ENOSPC || failure.code == EDQUOT;
}

Text SystemReason(std::uint32_t code) {
    // strerror_r in its GNU form may answer a static text instead of filling the buffer.
    char buffer[256] = {};
    const auto answer = ::strerror_r(static_cast<int>(code), buffer, sizeof buffer);
    if constexpr (std::is_same_v<decltype(answer), char* const>) {
        return Text(answer ? answer : buffer);
    } else {
        return answer == 0 ? Text(buffer) : TextJoin({"error ", IntToText(code)});
    }
}
