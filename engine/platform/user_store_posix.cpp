// POSIX side of the program's per-user store (the Windows side is user_store_win32.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "file_io_posix.h"
#include "platform_internal.h"
#include "user_store.h"

Text EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? Text(value) : Text();
}

Text UserDataFolder() {
    Text state = EnvironmentText("XDG_STATE_HOME");
    // The base directory specification takes only an absolute path; else the default.
    if (state.empty() || state[0] != '/') {
        const Text home = EnvironmentText("HOME");
        if (home.empty()) return Text();
        state = TextJoin({home, "/.local/state"});
    }
    if (state.back() != '/') state += '/';
    return TextJoin({state, "brennic/"});
}

Text UserKey() {
    return IntToText(static_cast<std::int64_t>(::getuid()));
}

Text VolumeTopOf(const Text& folder) {
    // Up from the folder while the parent is on the same device: the last one is the mount
    // point.
    Text here = AbsolutePath(folder.empty() ? Text(".") : folder);
    while (here.size() > 1 && here.back() == '/') here.pop_back();
    struct stat info;
    if (::stat(here.c_str(), &info) != 0) return Text();
    while (here.size() > 1) {
        const std::size_t slash = here.rfind('/');
        const Text parent = slash == 0 ? Text("/") : here.substr(0, slash);
        struct stat above;
        if (::stat(parent.c_str(), &above) != 0 || above.st_dev != info.st_dev) break;
        here = parent;
    }
    return here == "/" ? here : TextJoin({here, "/"});
}

bool MakeNewFolder(const Text& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    NoteFileFailure(FileStep::WriteRecord, static_cast<std::uint32_t>(errno));
    return false;
}

bool MakePrivateFolder(const Text& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        NoteFileFailure(FileStep::WriteRecord, static_cast<std::uint32_t>(errno));
        return false;
    }
    // One that was there already is taken only if it is a folder of ours that nobody else
    // may enter: at the top of a shared volume another user could have made it first.
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0) {
        NoteFileFailure(FileStep::WriteRecord, EACCES);
        return false;
    }
    return true;
}

bool CanLinkAcross(const Text& storeFolder, const Text& fileFolder) {
    const Text probe = TextJoin({storeFolder, "probe-", IntToText(::getpid()), ".tmp"});
    const int made = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0) {
        NoteFileFailure(FileStep::WriteRecord, static_cast<std::uint32_t>(errno));
        return false;
    }
    ::close(made);
    const Text beside = TextJoin({fileFolder.empty() ? Text("./") : fileFolder, TemporaryName()});
    const bool linked = ::link(probe.c_str(), beside.c_str()) == 0;
    if (!linked) NoteFileFailure(FileStep::WriteRecord, static_cast<std::uint32_t>(errno));
    if (linked) ::unlink(beside.c_str());
    ::unlink(probe.c_str());
    return linked;
}

bool PlatformLocalTime(std::int64_t seconds, struct tm& local) {
    const auto moment = static_cast<std::time_t>(seconds);
    return ::localtime_r(&moment, &local) != nullptr;
}
