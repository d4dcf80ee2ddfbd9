// POSIX side of the undo folder's file services (the Windows side is undo_io_win32.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform_internal.h"

// Owns one open descriptor, with -1 meaning none, so destroying a handle whose open failed closes
// nothing.
struct AppendFile {
    int fd = -1;
    ~AppendFile() {
        if (fd >= 0) ::close(fd);
    }
};

// Deleter used by AppendHandle; deleting the AppendFile runs its destructor, which closes the
// descriptor.
void AppendFileCloser::operator()(AppendFile* file) const {
    delete file;
}

bool MakeHiddenFolder(const Text& path) {
    // The leading dot of its name is what hides it here.
    struct stat info;
    // A folder that already exists is accepted only if stat shows a directory; the errno test runs
    // only after mkdir has failed, so it reads mkdir's error.
    if (::mkdir(path.c_str(), 0700) == 0 ||
        (errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        return true;
    }
    NoteFileFailure(FileStep::WriteRecord, static_cast<std::uint32_t>(errno));
    return false;
}

bool RemoveFile(const Text& path) {
    return ::unlink(path.c_str()) == 0;
}

bool RemoveEmptyFolder(const Text& path) {
    return ::rmdir(path.c_str()) == 0;
}

bool PathExists(const Text& path) {
    struct stat info;
    // lstat does not follow a symbolic link, so even a dangling link counts as existing.
    return ::lstat(path.c_str(), &info) == 0;
}

bool VolumeSpace(const Text& folder, std::uint64_t& freeBytes, std::uint64_t& totalBytes) {
    struct statvfs info;
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &info) != 0) return false;
    // Both values are widened to 64 bits before multiplying: 1,000,000 blocks of 4096 bytes is
    // 4,096,000,000, which does not fit in 32 bits.
    freeBytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    totalBytes = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
    return true;
}

AppendHandle OpenAppendFile(const Text& path) {
    AppendHandle file(new AppendFile);
    file->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file->fd < 0) NoteFileFailure(FileStep::WriteRecord, static_cast<std::uint32_t>(errno));
    // On a failed open the AppendFile is destroyed with fd -1 and the caller gets null.
    return file->fd >= 0 ? std::move(file) : nullptr;
}

bool Append(AppendFile& file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.fd, bytes.data(), bytes.size());
        // A write interrupted by a signal before writing anything is simply retried.
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes is noted as ENOSPC and ends the loop, which otherwise would never
        // advance.
        if (written <= 0) {
            NoteFileFailure(FileStep::WriteRecord,
                            static_cast<std::uint32_t>(written < 0 ? errno : ENOSPC));
            return false;
        }
        // A partial write only shortens the view: for 10 bytes with 6 written, the next pass
        // writes the remaining 4.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // fdatasync runs only when FlushBeforeReplace() asks for it; otherwise the data counts as
    // appended without a sync.
    if (!FlushBeforeReplace() || ::fdatasync(file.fd) == 0) return true;
    NoteFileFailure(FileStep::WriteRecord, static_cast<std::uint32_t>(errno));
    return false;
}
