// POSIX: putting a rewritten file in place (the Windows side is swap_win32.cpp). A rename
// puts the temporary file over the original once the original is confirmed unchanged.
#include <fcntl.h>

#include <string>

#include "file_io_posix.h"
#include "replaced_originals_posix.h"

FileProblem SwapIntoPlace(SourceFile& source, TemporaryHandle temporary, FileIdentity* nowInPlace,
                          SwapBackup* backup) {
    if (FlushBeforeReplace() && ::fsync(temporary->file.get()) != 0)
        return FileProblem::WriteFailed;
    if (!StillAsRead(source)) return FileProblem::Changed;
    const bool backupWanted = backup && !backup->path.empty();
    const auto dropBackup = [&] {
        if (backupWanted && backup->kept) backup->kept = ::unlink(backup->path.c_str()) != 0;
    };
    // The original's second name comes first: a kill between it and the rename leaves the
    // original in place and the undo record able to tell.
    if (backupWanted) backup->kept = ::link(source.target.c_str(), backup->path.c_str()) == 0;
    // From here to the rename a kill would leave the temporary file behind (whole): keep it
    // short.
    if (temporary->path.empty()) {
        const Text self = "/proc/self/fd/" + std::to_string(temporary->file.get());
        const auto giveName = [&] {
            return NameBeside(temporary->folder, temporary->path, [&](const Text& name) {
                return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(),
                                AT_SYMLINK_FOLLOW) == 0;
            });
        };
        const ClosesSeen before = ClosesSoFar();
        if (!giveName() && !(RoomFreedForRetry(before) && giveName())) {
            dropBackup();
            return FileProblem::WriteFailed;
        }
    }
    if (!temporary->file.Close() || ::rename(temporary->path.c_str(), source.target.c_str()) != 0) {
        dropBackup();
        return FileProblem::WriteFailed;
    }
    temporary->path.clear();  // it is the file now: nothing to remove
    CloseReplacedOriginal(source.file, static_cast<std::uint64_t>(source.info.st_size));
    if (FlushBeforeReplace()) SyncFolderOf(source.target);
    if (nowInPlace) *nowInPlace = IdentityOf(temporary->info);  // rename keeps the inode
    return FileProblem::None;
}

FileProblem RestoreBackup(SourceFile& source, const Text& backupPath) {
    if (!StillAsRead(source)) return FileProblem::Changed;
    if (::rename(backupPath.c_str(), source.target.c_str()) != 0) {
        return errno == ENOENT ? FileProblem::Vanished : FileProblem::WriteFailed;
    }
    CloseReplacedOriginal(source.file, static_cast<std::uint64_t>(source.info.st_size));
    if (FlushBeforeReplace()) SyncFolderOf(source.target);
    return FileProblem::None;
}
