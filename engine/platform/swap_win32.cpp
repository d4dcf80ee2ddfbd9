// Windows: putting a rewritten file in place (the POSIX side is swap_posix.cpp). The
// temporary file takes the original's creation time, attributes and ACL and is renamed over
// it once the original is confirmed unchanged. The rename goes through the temporary file's
// own handle, not ReplaceFileW: Wine's ReplaceFileW makes files of its own (rf*.tmp) beside
// the target and leaves them there when it fails or the process is killed.
#include <aclapi.h>

#include <cstring>
#include <vector>

#include "file_io_win32.h"

namespace {

// The source still has the size and last-write time it had when it was read, and its path
// still names it. With the source's handle closed, the path's own handle answers for both.
// That handle asks for the delete access that the swap needs: a program holding the file open
// without sharing deletion makes it fail here, before anything is renamed.
FileProblem CheckStillAsRead(const SourceFile& source, DWORD& error) {
    BY_HANDLE_FILE_INFORMATION now, named;
    if (source.file.valid() && !GetFileInformationByHandle(source.file.get(), &now)) {
        return FileProblem::Changed;
    }
    FileHandle path(CreateFileW(source.target.c_str(), FILE_READ_ATTRIBUTES | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    if (!path.valid()) {
        error = GetLastError();
        if (IsHeldByAnother(error)) return FileProblem::InUse;
        if (error == ERROR_ACCESS_DENIED) return FileProblem::WriteFailed;
        return FileProblem::Changed;  // gone, or renamed away
    }
    if (!GetFileInformationByHandle(path.get(), &named)) return FileProblem::Changed;
    if (!source.file.valid()) now = named;
    return SameFileAsRead(now, source.info) && SameFileAsRead(named, source.info)
               ? FileProblem::None
               : FileProblem::Changed;
}

// The check, tried again for a while when another program holds the file for a moment. step
// names what was about to happen, for the failure noted when it cannot.
FileProblem CheckStillAsReadWaiting(const SourceFile& source, FileStep step) {
    InUseRetry retry;
    FileProblem problem;
    DWORD error = ERROR_SUCCESS;
    do {
        problem = CheckStillAsRead(source, error);
    } while (problem == FileProblem::InUse && retry.PauseBeforeNextTry());
    if (problem == FileProblem::InUse || problem == FileProblem::WriteFailed) {
        NoteFileFailure(step, error);
    }
    return problem;
}

// What a swap must not lose: the creation time, the attributes a user set, and the ACL. Done
// on the temporary file before it takes the original's name, so the file never shows without
// them. The ACL is best effort, as ReplaceFileW's REPLACEFILE_IGNORE_ACL_ERRORS would have it.
void TakeOverMetadata(const SourceFile& source, HANDLE temporary, bool keepTime) {
    constexpr DWORD kKept =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic = {};
    basic.CreationTime.LowPart = source.info.ftCreationTime.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(source.info.ftCreationTime.dwHighDateTime);
    basic.FileAttributes = (source.info.dwFileAttributes & kKept) | FILE_ATTRIBUTE_ARCHIVE;
    if (keepTime) {  // set through this handle, no later write of ours moves it again
        basic.LastWriteTime.LowPart = source.info.ftLastWriteTime.dwLowDateTime;
        basic.LastWriteTime.HighPart =
            static_cast<LONG>(source.info.ftLastWriteTime.dwHighDateTime);
    }
    SetFileInformationByHandle(temporary, FileBasicInfo, &basic, sizeof basic);

    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(source.file.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    // Inherited entries come from the folder, which the temporary file shares with the
    // original; only whether the original blocks inheritance is carried over.
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
    if (dacl) SetSecurityInfo(temporary, SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
}

// Renames the open file over target in one step, through its own handle.
DWORD RenameOver(HANDLE file, const std::wstring& target) {
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    // Room for the name and its terminator, which the system's path conversion reads.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes + sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, target.c_str(), nameBytes + sizeof(wchar_t));
    return SetFileInformationByHandle(file, FileRenameInfo, rename,
                                      static_cast<DWORD>(buffer.size()))
               ? ERROR_SUCCESS
               : GetLastError();
}

}  // namespace

namespace {

// Renames file over the source's target: tried again while another program holds the target
// for a moment, and once without our own reading handle, for a file system that will not
// replace a file that is open.
FileProblem RenameOverSource(SourceFile& source, HANDLE file, FileStep step) {
    InUseRetry retry;
    DWORD error = RenameOver(file, source.target);
    while (error != ERROR_SUCCESS) {
        if ((error == ERROR_ACCESS_DENIED || IsHeldByAnother(error)) && source.file.valid()) {
            source.file.Close();
        } else if (!IsHeldByAnother(error) || !retry.PauseBeforeNextTry()) {
            break;
        }
        if (const FileProblem problem = CheckStillAsReadWaiting(source, step);
            problem != FileProblem::None) {
            return problem;
        }
        error = RenameOver(file, source.target);
    }
    if (error == ERROR_SUCCESS) return FileProblem::None;
    NoteFileFailure(step, error);
    return IsHeldByAnother(error) ? FileProblem::InUse : FileProblem::WriteFailed;
}

}  // namespace

FileProblem SwapIntoPlace(SourceFile& source, TemporaryHandle temporary, FileIdentity* nowInPlace,
                          SwapBackup* backup, bool keepTime) {
    if (FlushBeforeReplace() && !FlushFileBuffers(temporary->file.get())) {
        NoteFileFailure(FileStep::WriteNew, GetLastError());
        return FileProblem::WriteFailed;
    }
    TakeOverMetadata(source, temporary->file.get(), keepTime);
    if (const FileProblem problem = CheckStillAsReadWaiting(source, FileStep::PutInPlace);
        problem != FileProblem::None) {
        return problem;
    }
    // From here to the rename a kill would leave the temporary file behind (whole): keep it
    // short.
    if (temporary->deletePending && !MarkForDeletion(temporary->file.get(), false)) {
        // It goes with its handle; the original is untouched.
        NoteFileFailure(FileStep::PutInPlace, GetLastError());
        return FileProblem::WriteFailed;
    }
    temporary->deletePending = false;
    std::wstring backupPath;
    if (backup && !backup->path.empty()) {
        backupPath = WidePath(backup->path);
        backup->kept = CreateHardLinkW(backupPath.c_str(), source.target.c_str(), nullptr) != FALSE;
    }
    const FileProblem problem =
        RenameOverSource(source, temporary->file.get(), FileStep::PutInPlace);
    if (problem != FileProblem::None) {
        // Nothing was moved: the temporary file goes with its handle, the backup name too.
        temporary->deletePending = MarkForDeletion(temporary->file.get(), true);
        if (backup && backup->kept) backup->kept = !DeleteFileW(backupPath.c_str());
        return problem;
    }
    temporary->path.clear();  // it is the file now: nothing to remove
    const bool closed = temporary->file.Close();
    if (!closed && FlushBeforeReplace()) NoteFileFailure(FileStep::WriteNew, GetLastError());
    BY_HANDLE_FILE_INFORMATION info;
    if (nowInPlace && InformationOfPath(source.target, info)) *nowInPlace = IdentityOf(info);
    return closed || !FlushBeforeReplace() ? FileProblem::None : FileProblem::WriteFailed;
}

FileProblem RestoreBackup(SourceFile& source, const Text& backupPath) {
    if (const FileProblem problem = CheckStillAsReadWaiting(source, FileStep::PutBack);
        problem != FileProblem::None) {
        return problem;
    }
    FileHandle backup(CreateFileW(WidePath(backupPath).c_str(), DELETE | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
    if (!backup.valid()) return FileProblem::Vanished;
    return RenameOverSource(source, backup.get(), FileStep::PutBack);
}
