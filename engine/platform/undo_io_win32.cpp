// Windows side of the undo folder's file services (the POSIX side is undo_io_posix.cpp).
#include "platform_internal.h"
#include "platform_win32.h"

// Deleted through AppendFileCloser, which destroys the FileHandle with it.
struct AppendFile {
    FileHandle file;
};

void AppendFileCloser::operator()(AppendFile* file) const {
    delete file;
}

namespace {

// Must be called straight after the failing call, before any other call can change GetLastError;
// it returns false so callers can return it directly.
bool RecordFailed() {
    NoteFileFailure(FileStep::WriteRecord, GetLastError());
    return false;
}

}  // namespace

bool MakeHiddenFolder(const Text& path) {
    const std::wstring wide = WidePath(path);
    // An existing path is allowed here; the attribute check below decides whether it is a folder.
    if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return RecordFailed();
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return RecordFailed();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // An existing non-folder is refused with ERROR_DIRECTORY, because no call failed that
        // would have set a last error.
        NoteFileFailure(FileStep::WriteRecord, ERROR_DIRECTORY);
        return false;
    }
    // Hiding is best effort: the result is ignored, so a folder that cannot be hidden still counts
    // as made.
    SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
    return true;
}

bool RemoveFile(const Text& path) {
    return DeleteFileW(WidePath(path).c_str()) != FALSE;
}

bool RemoveEmptyFolder(const Text& path) {
    return RemoveDirectoryW(WidePath(path).c_str()) != FALSE;
}

bool PathExists(const Text& path) {
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool VolumeSpace(const Text& folder, std::uint64_t& freeBytes, std::uint64_t& totalBytes) {
    ULARGE_INTEGER available, total;
    if (!GetDiskFreeSpaceExW(WidePath(folder.empty() ? Text(".") : folder).c_str(), &available,
                             &total, nullptr)) {
        return false;
    }
    // available is the space this caller may use, which can be less than the volume's free space.
    freeBytes = available.QuadPart;
    totalBytes = total.QuadPart;
    return true;
}

AppendHandle OpenAppendFile(const Text& path) {
    AppendHandle file(new AppendFile);
    // FILE_APPEND_DATA makes every write land at the end; OPEN_ALWAYS opens or creates;
    // FILE_SHARE_READ lets other openers read but not write.
    file->file.Reset(CreateFileW(WidePath(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file->file.valid()) RecordFailed();
    return file->file.valid() ? std::move(file) : nullptr;
}

bool Append(AppendFile& file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a DWORD count, so writes are capped at 1 GiB (1,073,741,824 bytes): 3
        // GiB takes three writes.
        const DWORD want = bytes.size() < (1u << 30) ? static_cast<DWORD>(bytes.size()) : 1u << 30;
        DWORD written = 0;
        // A write reporting zero bytes is treated as failure so the loop cannot spin forever.
        if (!WriteFile(file.file.get(), bytes.data(), want, &written, nullptr) || written == 0) {
            return RecordFailed();
        }
        bytes.remove_prefix(written);
    }
    // Buffers are flushed only when FlushBeforeReplace() asks for it.
    if (FlushBeforeReplace() && !FlushFileBuffers(file.file.get())) return RecordFailed();
    return true;
}
