// POSIX: putting a rewritten file in place (the Windows side is swap_win32.cpp). A rename
// puts the temporary file over the original once the original is confirmed unchanged.
#include <fcntl.h>

#include <string>

#include "file_io_posix.h"
#include "replaced_originals_posix.h"

FileProblem SwapIntoPlace(SourceFile& source, TemporaryHandle temporary, FileIdentity* nowInPlace,
                          SwapBackup* backup, bool keepTime) {
    const auto fail = [](FileStep step) {
        NoteFileFailure(step, static_cast<std::uint32_t>(errno));
        return FileProblem::WriteFailed;
    };
    // Blocks of zeros left as holes at the end are not written: the length says where it ends.
    if (temporary->holeBlock > 0 &&
        ::ftruncate(temporary->file.get(), static_cast<off_t>(temporary->written)) != 0) {
        return fail(FileStep::WriteNew);
    }
    // After the last write, which would clear set-user-ID bits and capabilities again.
    if (!TakeOverMetadata(source, *temporary)) return FileProblem::WriteFailed;
    if (keepTime) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, source.info.st_mtim};
        if (::futimens(temporary->file.get(), times) != 0) return fail(FileStep::WriteNew);
    }
    if (FlushBeforeReplace() && ::fsync(temporary->file.get()) != 0)
        return fail(FileStep::WriteNew);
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
    const int folder = temporary->folderFd.get();
    if (temporary->name.empty()) {
        const Text self = "/proc/self/fd/" + std::to_string(temporary->file.get());
        const auto giveName = [&] {
            return NameBeside(temporary->name, [&](const Text& name) {
                return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) ==
                       0;
            });
        };
        const ClosesSeen before = ClosesSoFar();
        if (!giveName() && !(RoomFreedForRetry(before) && giveName())) {
            const FileProblem problem = fail(FileStep::PutInPlace);
            dropBackup();
            return problem;
        }
    }
    // A late write error shows up at the close.
    if (!temporary->file.Close()) {
        const FileProblem problem = fail(FileStep::WriteNew);
        dropBackup();
        return problem;
    }
    // Both names in the folder held open: the one it was checked in, whatever its path now.
    const Text targetName = source.target.substr(FolderPartLength(source.target));
    if (::renameat(folder, temporary->name.c_str(), folder, targetName.c_str()) != 0) {
        const FileProblem problem = fail(FileStep::PutInPlace);
        dropBackup();
        return problem;
    }
    temporary->name.clear();  // it is the file now: nothing to remove
    CloseReplacedOriginal(source.file, static_cast<std::uint64_t>(source.info.st_size));
    if (FlushBeforeReplace()) SyncFolderOf(source.target);
    if (nowInPlace) *nowInPlace = IdentityOf(temporary->info);  // rename keeps the inode
    return FileProblem::None;
}

FileProblem RestoreBackup(SourceFile& source, const Text& backupPath) {
    if (!StillAsRead(source)) return FileProblem::Changed;
    if (::rename(backupPath.c_str(), source.target.c_str()) != 0) {
        NoteFileFailure(FileStep::PutBack, static_cast<std::uint32_t>(errno));
        return errno == ENOENT ? FileProblem::Vanished : FileProblem::WriteFailed;
    }
    CloseReplacedOriginal(source.file, static_cast<std::uint64_t>(source.info.st_size));
    if (FlushBeforeReplace()) SyncFolderOf(source.target);
    return FileProblem::None;
}
