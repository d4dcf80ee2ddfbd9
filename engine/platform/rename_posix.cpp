// POSIX side of renaming a folder's entries (the Windows side is rename_win32.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

bool ReadLinkText(const Text& path, Text& text) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), &buffer[0], buffer.size());
        if (length < 0) return false;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            text.assign(buffer, 0, static_cast<std::size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool SetLinkText(const Text& path, const Text& text) {
    // A new link under a temporary name beside it (one a later run clears away, should this
    // one be killed right here), renamed over the old one.
    const Text folder = path.substr(0, FolderPartLength(path));
    Text name;
    if (NameBeside(name, [&](const Text& candidate) {
            return ::symlink(text.c_str(), (folder + candidate).c_str()) == 0;
        })) {
        if (::rename((folder + name).c_str(), path.c_str()) == 0) return true;
        const int error = errno;
        ::unlink((folder + name).c_str());
        errno = error;
    }
    NoteFileFailure(FileStep::Rename, static_cast<std::uint32_t>(errno));
    return false;
}

Text AbsolutePath(const Text& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::string folder(256, '\0');
    while (!::getcwd(&folder[0], folder.size())) {
        if (errno != ERANGE) return path;
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder + "/" + path;
}
