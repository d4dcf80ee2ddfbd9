// POSIX file services of a safe rewrite (the Windows side is file_io_win32.cpp): the original
// is read through one descriptor that stays open until the swap, the new content goes to a
// temporary file beside the original's target, and swap_posix.cpp puts it in place. No file
// is ever mapped: a mapping would turn another program's truncation into SIGBUS.
#include <fcntl.h>

#include <atomic>
#include <cstdlib>

#include "file_io_posix.h"
#include "replaced_originals_posix.h"

bool WriteAllAt(int fd, const char* data, std::size_t length, std::uint64_t offset) {
    while (length > 0) {
        const ClosesSeen before = ClosesSoFar();
        const ssize_t written = ::pwrite(fd, data, length, static_cast<off_t>(offset));
        if (written < 0 && (errno == EINTR || RoomFreedForRetry(before))) continue;
        if (written <= 0) {
            NoteFileFailure(FileStep::WriteNew,
                            static_cast<std::uint32_t>(written < 0 ? errno : EIO));
            return false;
        }
        data += written;
        offset += static_cast<std::uint64_t>(written);
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

void SyncFolderOf(const Text& path) {
    const std::size_t folderLength = FolderPartLength(path);
    const Text folder = folderLength ? path.substr(0, folderLength) : Text(".");
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.valid()) ::fsync(directory.get());
}

Text TemporaryName() {
    // Several workers make new files at once.
    static std::atomic<unsigned> counter{0};
    static const pid_t pid = ::getpid();
    return TextJoin({kTemporaryPrefix, IntToText(pid), "-",
                     IntToText(static_cast<std::int64_t>(counter.fetch_add(1))), ".tmp"});
}

bool StillAsRead(const SourceFile& source) {
    struct stat now, named;
    return ::fstat(source.file.get(), &now) == 0 && now.st_size == source.info.st_size &&
           SameTime(now.st_mtim, source.info.st_mtim) &&
           SameTime(now.st_ctim, source.info.st_ctim) &&
           ::lstat(source.target.c_str(), &named) == 0 && named.st_dev == now.st_dev &&
           named.st_ino == now.st_ino;
}

void SourceFileCloser::operator()(SourceFile* source) const {
    delete source;
}
void TemporaryFileCloser::operator()(TemporaryFile* temporary) const {
    delete temporary;
}

SourceHandle OpenSource(const Text& path, FileProblem& problem) {
    problem = FileProblem::Unreadable;
    SourceHandle source(new SourceFile);
    // O_NOFOLLOW first: a plain file, the common case, needs no second look at its path.
    // O_NONBLOCK: a FIFO that matches the pattern must not hang the walk.
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    source->file.Reset(::open(path.c_str(), kFlags | O_NOFOLLOW));
    source->target = path;
    if (!source->file.valid() && errno == ELOOP) {  // a symbolic link: rewrite its target
        source->file.Reset(::open(path.c_str(), kFlags));
        if (!source->file.valid() && (errno == ENOENT || errno == ELOOP)) {
            // A link to nothing, or one of a loop of links: named with the system's words.
            problem = FileProblem::BrokenLink;
            NoteFileFailure(FileStep::FollowLink, static_cast<std::uint32_t>(errno));
            return nullptr;
        }
        char* resolved = source->file.valid() ? ::realpath(path.c_str(), nullptr) : nullptr;
        if (source->file.valid() && !resolved) {
            NoteFileFailure(FileStep::Open, static_cast<std::uint32_t>(errno));
            return nullptr;
        }
        if (resolved) source->target = resolved;
        std::free(resolved);
    }
    if (!source->file.valid()) {
        if (errno == ENOENT) problem = FileProblem::Vanished;
        // A socket (or a device without its driver) cannot be opened at all: no file either.
        if (errno == ENXIO) {
            problem = FileProblem::NotAFile;
            return nullptr;
        }
        NoteFileFailure(FileStep::Open, static_cast<std::uint32_t>(errno));
        return nullptr;
    }
    if (::fstat(source->file.get(), &source->info) != 0) {
        NoteFileFailure(FileStep::Open, static_cast<std::uint32_t>(errno));
        return nullptr;
    }
    if (!S_ISREG(source->info.st_mode)) {
        problem = FileProblem::NotAFile;
        return nullptr;
    }
    if (source->info.st_size > (1 << 20)) {
        ::posix_fadvise(source->file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    problem = FileProblem::None;
    return source;
}

std::uint64_t SourceSize(const SourceFile& source) {
    return static_cast<std::uint64_t>(source.info.st_size);
}

std::int64_t SourceModified(const SourceFile& source) {
    return static_cast<std::int64_t>(source.info.st_mtim.tv_sec) * 1000000000 +
           source.info.st_mtim.tv_nsec;
}

FileIdentity SourceIdentity(const SourceFile& source) {
    return IdentityOf(source.info);
}

Text SourceTargetText(const SourceFile& source) {
    return source.target;
}

bool ReadSource(SourceFile& source, std::uint64_t offset, char* buffer, std::size_t want,
                std::size_t& got) {
    got = 0;
    while (got < want) {
        const ssize_t n =
            ::pread(source.file.get(), buffer + got, want - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            NoteFileFailure(FileStep::Read, static_cast<std::uint32_t>(errno));
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Reading ahead: while this chunk is matched, the system fetches the next few from the
    // disk (a file in the page cache already costs a lookup).
    constexpr off_t kAhead = 4 << 20;
    const off_t next = static_cast<off_t>(offset + got);
    if (want >= (256u << 10) && next < source.info.st_size) {
        ::posix_fadvise(source.file.get(), next, kAhead, POSIX_FADV_WILLNEED);
    }
    return true;
}

// No owner write bit stands for the read-only attribute of Windows (root could otherwise
// write anything); a file we cannot write counts the same.
FileProblem RewritePermission(const SourceFile& source) {
    const struct stat& info = source.info;
    if (info.st_nlink > 1) return FileProblem::HardLinked;
    if ((info.st_mode & S_IWUSR) == 0) return FileProblem::ReadOnly;
    static const uid_t self = ::geteuid();
    if (self != 0 && self != info.st_uid && ::access(source.target.c_str(), W_OK) != 0) {
        NoteFileFailure(FileStep::CheckWritable, static_cast<std::uint32_t>(errno));
        return FileProblem::ReadOnly;
    }
    return FileProblem::None;
}

namespace {

// Unnamed files (O_TMPFILE) get their name through /proc at the swap.
bool CanNameUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

}  // namespace

TemporaryHandle CreateTemporaryFor(const SourceFile& source) {
    // The permission bits only: the whole mode comes at the swap.
    const mode_t mode = source.info.st_mode & 0777;
    TemporaryHandle temporary(new TemporaryFile);
    temporary->folder = source.target.substr(0, FolderPartLength(source.target));
    const Text folder = temporary->folder.empty() ? Text(".") : temporary->folder;
    temporary->folderFd.Reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!temporary->folderFd.valid()) {
        NoteFileFailure(FileStep::CreateBeside, static_cast<std::uint32_t>(errno));
        return nullptr;
    }
    const int at = temporary->folderFd.get();
    // Without a name until the swap, where the file system allows it: a run killed while the
    // new content is written leaves nothing behind.
    const auto create = [&] {
        if (CanNameUnnamedFiles()) {
            temporary->file.Reset(::openat(at, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        }
        const bool made =
            temporary->file.valid() || NameBeside(temporary->name, [&](const Text& name) {
                // O_EXCL: a name another file has just makes us try the next one.
                temporary->file.Reset(
                    ::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
                return temporary->file.valid();
            });
        if (!made) NoteFileFailure(FileStep::CreateBeside, static_cast<std::uint32_t>(errno));
        return made;
    };
    const ClosesSeen before = ClosesSoFar();
    if (!create() && !(RoomFreedForRetry(before) && create())) return nullptr;
    if (::fstat(temporary->file.get(), &temporary->info) != 0) {
        NoteFileFailure(FileStep::CreateBeside, static_cast<std::uint32_t>(errno));
        return nullptr;
    }
    // Owner, attributes and the whole mode come at the swap: a write clears the set-user-ID
    // bits and file capabilities of a file (for root too, the capabilities).
    temporary->holeBlock = HoleBlockOf(source);
    return temporary;
}

bool WriteTemporary(TemporaryFile& temporary, std::string_view bytes) {
    const bool written =
        temporary.holeBlock > 0
            ? WriteLeavingHoles(temporary.file.get(), bytes.data(), bytes.size(), temporary.written,
                                temporary.holeBlock)
            : WriteAllAt(temporary.file.get(), bytes.data(), bytes.size(), temporary.written);
    if (!written) return false;
    const std::uint64_t before = temporary.written;
    temporary.written += bytes.size();
#if defined(__linux__)
    // Each 4 MiB written is handed to the disk at once, without waiting for it: otherwise a
    // large file's pages are all still dirty at the rename, and ext4 writes them out then
    // (its replace-by-rename flush), after the work instead of beside it.
    constexpr std::uint64_t kWritebackStep = 4u << 20;
    if (before / kWritebackStep != temporary.written / kWritebackStep) {
        const std::uint64_t from = before / kWritebackStep * kWritebackStep;
        (void)::sync_file_range(temporary.file.get(), static_cast<off_t>(from),
                                static_cast<off_t>(temporary.written - from),
                                SYNC_FILE_RANGE_WRITE);
    }
#endif
    return true;
}

bool CopySourcePrefix(SourceFile& source, TemporaryFile& temporary, std::uint64_t length) {
    if (length == 0) return true;
    const int from = source.file.get();
    const int to = temporary.file.get();
    std::uint64_t at = 0;
    while (at < length) {
        // Holes stay holes: a sparse file is copied by its data only.
        const off_t data = ::lseek(from, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // nothing but a hole up to the end
        std::uint64_t begin = at, end = length;
        if (data >= 0) {
            begin = static_cast<std::uint64_t>(data);
            const off_t hole = ::lseek(from, data, SEEK_HOLE);
            if (hole >= 0 && static_cast<std::uint64_t>(hole) < end) {
                end = static_cast<std::uint64_t>(hole);
            }
        }
        if (begin >= length) break;
        // The kernel copies without bringing the bytes up to us; plain reads where it cannot.
        off_t in = static_cast<off_t>(begin), out = static_cast<off_t>(begin);
        while (static_cast<std::uint64_t>(in) < end) {
            const ssize_t n =
                ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(end - in), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
        }
        char buffer[64 * 1024];
        while (static_cast<std::uint64_t>(in) < end) {
            std::size_t got = 0;
            const std::uint64_t left = end - static_cast<std::uint64_t>(in);
            const std::size_t want = left < sizeof buffer ? left : sizeof buffer;
            if (!ReadSource(source, static_cast<std::uint64_t>(in), buffer, want, got) ||
                got != want || !WriteAllAt(to, buffer, got, static_cast<std::uint64_t>(in))) {
                return false;
            }
            in += static_cast<off_t>(got);
        }
        at = end;
    }
    // A hole at the end still counts in the length.
    if (::ftruncate(to, static_cast<off_t>(length)) != 0) {
        NoteFileFailure(FileStep::WriteNew, static_cast<std::uint32_t>(errno));
        return false;
    }
    temporary.written = length;
    return true;
}

FileProblem OverwriteSourceInPlace(SourceFile& source, std::uint64_t offset,
                                   std::string_view bytes) {
    WriteSection section;
    FileDescriptor file(::open(source.target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) {
        NoteFileFailure(FileStep::WriteBack, static_cast<std::uint32_t>(errno));
        return FileProblem::WriteFailed;
    }
    struct stat opened;
    if (::fstat(file.get(), &opened) != 0 || opened.st_dev != source.info.st_dev ||
        opened.st_ino != source.info.st_ino || !StillAsRead(source)) {
        return FileProblem::Changed;
    }
    // The bytes are the file's own: in a sparse file its zeros are left alone, or writing them
    // would fill the holes they read from. The time is set as the write would have set it.
    const std::size_t holeBlock = HoleBlockOf(source);
    static const struct timespec kNow[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    const bool written = holeBlock > 0 ? WriteLeavingHoles(file.get(), bytes.data(), bytes.size(),
                                                           offset, holeBlock) &&
                                             ::futimens(file.get(), kNow) == 0
                                       : WriteAllAt(file.get(), bytes.data(), bytes.size(), offset);
    const bool ok = written && (!FlushBeforeReplace() || ::fsync(file.get()) == 0) && file.Close();
    if (!ok) NoteFileFailure(FileStep::WriteBack, static_cast<std::uint32_t>(errno));
    return ok ? FileProblem::None : FileProblem::WriteFailed;
}

bool CreateNewFile(const Text& path, std::string_view bytes) {
    WriteSection section;
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.valid()) return false;
    if (WriteAllAt(file.get(), bytes.data(), bytes.size(), 0) && file.Close()) return true;
    ::unlink(path.c_str());
    return false;
}
