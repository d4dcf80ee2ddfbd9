// POSIX side of renaming a folder's entries (the Windows side is rename_win32.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "file_io_posix.h"
#include "platform_internal.h"

NameProblem NewNameProblem(const Text& folder, const Text& name, Text& detail) {
    detail.clear();
    if (name.empty()) return NameProblem::Empty;
    if (name == "." || name == "..") return NameProblem::DotName;
    if (name.find('/') != Text::npos) {
        detail = "/";
        return NameProblem::ReservedCharacter;
    }
    if (name.find('\0') != Text::npos) {
        detail = "\\0";
        return NameProblem::ControlCharacter;
    }
    const long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const std::size_t limit = longest > 0 ? static_cast<std::size_t>(longest) : 255;
    return name.size() > limit ? NameProblem::TooLong : NameProblem::None;
}

bool SameEntryName(const Text& a, const Text& b) {
    return a == b;
}

bool EntryIdentity(const Text& path, FileIdentity& identity) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return false;
    identity = IdentityOf(info);
    return true;
}

bool RenameEntry(const Text& from, const Text& to) {
    // RENAME_NOREPLACE: the check for a free name and the rename are one step.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without it: a file gets its new name as a second link (which fails on
        // a name taken); a folder is renamed after a look, the best there is.
        struct stat info;
        if (::lstat(from.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            if (::link(from.c_str(), to.c_str()) == 0) {
                if (::unlink(from.c_str()) == 0) return true;
                const int error = errno;
                ::unlink(to.c_str());
                errno = error;
            }
        } else if (::lstat(to.c_str(), &info) == 0) {
            errno = EEXIST;
        } else if (::rename(from.c_str(), to.c_str()) == 0) {
            return true;
        }
    }
    NoteFileFailure(FileStep::Rename, static_cast<std::uint32_t>(errno));
    return false;
}
