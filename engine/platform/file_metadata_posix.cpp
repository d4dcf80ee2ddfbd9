// POSIX: what a rewritten file keeps of the original besides its content (the Windows side is
// TakeOverMetadata in swap_win32.cpp): owner, extended attributes (a POSIX ACL, an SELinux
// label, user.* and, for root, trusted.*), mode, and its holes.
#include <sys/xattr.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "file_io_posix.h"

namespace {

// The names of a file's extended attributes, each ended by a NUL as the system lists them.
// False when they cannot be listed; a file system without them lists none.
bool ListAttributes(int fd, std::vector<char>& names) {
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            names.clear();
            return errno == ENOTSUP || errno == ENOSYS;
        }
        names.resize(static_cast<std::size_t>(size));
        if (size == 0) return true;
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;  // ERANGE: one was added meanwhile, ask again
    }
}

bool ReadAttribute(int fd, const char* name, std::string& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size));
        if (size == 0) return true;
        const ssize_t got = ::fgetxattr(fd, name, &value[0], value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

bool Listed(const std::vector<char>& names, const char* name) {
    for (std::size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1) {
        if (std::strcmp(&names[at], name) == 0) return true;
    }
    return false;
}

Text OctalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return Text(text);
}

// Whether a new file in folder inherits an ACL: the folder has a default ACL. Asked once per
// folder in a row, as the walk treats a folder's files one after the other.
bool FolderGivesAcl(const Text& folder) {
    thread_local Text asked;
    thread_local bool known = false, gives = false;
    if (!known || folder != asked) {
        const Text path = folder.empty() ? Text(".") : folder;
        gives = ::getxattr(path.c_str(), "system.posix_acl_default", nullptr, 0) > 0;
        asked = folder;
        known = true;
    }
    return gives;
}

// The new file gets every extended attribute of the original, with the original's value, and
// loses one the original lacks (an ACL inherited from the folder's default ACL): a rewrite
// must not widen or narrow who may read the file. security.* names that the system sets on
// every new file (an SELinux label) are only ever given the original's value. changed says
// whether anything was set or taken off.
bool CopyAttributes(int from, const TemporaryFile& temporary, bool& changed) {
    const int to = temporary.file.get();
    changed = false;
    std::vector<char> wanted, present;
    if (!ListAttributes(from, wanted)) {
        NoteFileFailure(FileStep::KeepAttribute, static_cast<std::uint32_t>(errno));
        return false;
    }
    // Nothing but a label can be on a new file unless the folder hands down an ACL.
    if (FolderGivesAcl(temporary.folder) && !ListAttributes(to, present)) {
        NoteFileFailure(FileStep::KeepAttribute, static_cast<std::uint32_t>(errno));
        return false;
    }
    for (std::size_t at = 0; at < present.size(); at += std::strlen(&present[at]) + 1) {
        const char* name = &present[at];
        if (Listed(wanted, name) || std::strncmp(name, "security.", 9) == 0) continue;
        if (::fremovexattr(to, name) != 0 && errno != ENODATA) {
            NoteFileFailure(FileStep::KeepAttribute, static_cast<std::uint32_t>(errno), name);
            return false;
        }
        changed = true;
    }
    std::string value, now;
    for (std::size_t at = 0; at < wanted.size(); at += std::strlen(&wanted[at]) + 1) {
        const char* name = &wanted[at];
        if (!ReadAttribute(from, name, value)) {
            if (errno == ENODATA) continue;  // removed meanwhile
            NoteFileFailure(FileStep::KeepAttribute, static_cast<std::uint32_t>(errno), name);
            return false;
        }
        // Equal already (a label the system gave): nothing to ask of it.
        if (ReadAttribute(to, name, now) && now == value) continue;
        if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0) {
            NoteFileFailure(FileStep::KeepAttribute, static_cast<std::uint32_t>(errno), name);
            return false;
        }
        changed = true;
    }
    return true;
}

bool AllZero(const char* data, std::size_t length) {
    static const char zeros[4096] = {};
    while (length > 0) {
        const std::size_t piece = length < sizeof zeros ? length : sizeof zeros;
        if (std::memcmp(data, zeros, piece) != 0) return false;
        data += piece;
        length -= piece;
    }
    return true;
}

}  // namespace

bool TakeOverMetadata(const SourceFile& source, TemporaryFile& temporary) {
    const int fd = temporary.file.get();
    const struct stat& original = source.info;
    // The owner first: changing it clears the set-user-ID and set-group-ID bits, and the
    // file system capabilities (security.capability). We keep it where we may (as root);
    // otherwise the file becomes ours, as with any editor that saves through a new file.
    if (original.st_uid != temporary.info.st_uid || original.st_gid != temporary.info.st_gid) {
        (void)!::fchown(fd, original.st_uid, original.st_gid);
    }
    bool changed = false;
    if (!CopyAttributes(source.file.get(), temporary, changed)) return false;
    // The mode last: an ACL set above sets the group bits from its mask, and the umask may
    // have cut bits off at the creation. chmod keeps the ACL's mask in step.
    mode_t mode = temporary.info.st_mode;
    struct stat now;
    if (changed && ::fstat(fd, &now) == 0) mode = now.st_mode;
    if ((mode & 07777) != (original.st_mode & 07777) &&
        ::fchmod(fd, original.st_mode & 07777) != 0) {
        NoteFileFailure(FileStep::KeepMode, static_cast<std::uint32_t>(errno),
                        OctalMode(original.st_mode));
        return false;
    }
    return true;
}

std::size_t HoleBlockOf(const SourceFile& source) {
    // As cp --sparse=auto judges: a file whose blocks cover its size has no holes to keep.
    if (source.info.st_size <= 0 ||
        static_cast<off_t>(source.info.st_blocks) * 512 >= source.info.st_size) {
        return 0;
    }
    const off_t hole = ::lseek(source.file.get(), 0, SEEK_HOLE);
    if (hole < 0 || hole >= source.info.st_size) return 0;
    return source.info.st_blksize > 0 ? static_cast<std::size_t>(source.info.st_blksize) : 4096;
}

bool WriteLeavingHoles(int fd, const char* data, std::size_t length, std::uint64_t offset,
                       std::size_t block) {
    // A new file written once, front to back, reads zeros where it was never written; a file
    // given back its own bytes holds them already. So every piece of a block that holds only
    // zeros is left unwritten, also one cut by the start or the end of this write; a block
    // none of whose bytes is written stays a hole.
    const auto pieceEnd = [&](std::size_t at) {
        const std::size_t end = at + block - static_cast<std::size_t>((offset + at) % block);
        return end < length ? end : length;
    };
    std::size_t at = 0;
    while (at < length) {
        std::size_t end = at;
        while (end < length && !AllZero(data + end, pieceEnd(end) - end)) end = pieceEnd(end);
        if (end > at && !WriteAllAt(fd, data + at, end - at, offset + at)) return false;
        at = end;
        while (at < length && AllZero(data + at, pieceEnd(at) - at)) at = pieceEnd(at);
    }
    return true;
}
