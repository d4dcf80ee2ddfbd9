// Windows file services of a safe rewrite (the POSIX side is file_io_posix.cpp). The original
// is read through one handle that lets others read, rename and delete it but not write it, so
// another writer fails instead of being lost; the new content goes to a temporary file beside
// the original's target, and swap_win32.cpp puts it in place. The target comes from the open
// handle, never from attributes: Wine shows a Unix symbolic link as a plain file, and a rename
// over the link would cut it from its target.
#include <atomic>

#include "file_io_win32.h"

namespace {

std::atomic<unsigned> temporaryCounter{0};

// ReadFile and WriteFile move at most a DWORD at a time.
constexpr std::size_t kMaxTransfer = 1u << 30;

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

// The path of the file the handle has open, links resolved; empty when the system cannot say.
std::wstring FinalPathOf(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, &path[0], static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
    return std::wstring();
}

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t separator = path.rfind(L'\\');
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

}  // namespace

bool IsHeldByAnother(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool SameFileAsRead(const BY_HANDLE_FILE_INFORMATION& now, const BY_HANDLE_FILE_INFORMATION& read) {
    return now.dwVolumeSerialNumber == read.dwVolumeSerialNumber &&
           now.nFileIndexHigh == read.nFileIndexHigh && now.nFileIndexLow == read.nFileIndexLow &&
           SizeOf(now) == SizeOf(read) &&
           CompareFileTime(&now.ftLastWriteTime, &read.ftLastWriteTime) == 0;
}

bool InformationOfPath(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    FileHandle handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    return handle.valid() && GetFileInformationByHandle(handle.get(), &info);
}

bool WriteAll(HANDLE file, const char* data, std::size_t left) {
    while (left > 0) {
        const DWORD want = static_cast<DWORD>(left < kMaxTransfer ? left : kMaxTransfer);
        DWORD written = 0;
        if (!WriteFile(file, data, want, &written, nullptr) || written == 0) {
            NoteFileFailure(FileStep::WriteNew, GetLastError());
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

bool MarkForDeletion(HANDLE file, bool pending) {
    FILE_DISPOSITION_INFO dispose = {static_cast<BOOLEAN>(pending)};
    return SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose) != FALSE;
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
    const std::wstring wide = WidePath(path);
    InUseRetry retry;
    DWORD error = ERROR_SUCCESS;
    do {
        source->file.Reset(CreateFileW(wide.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        error = source->file.valid() ? ERROR_SUCCESS : GetLastError();
    } while (IsHeldByAnother(error) && retry.PauseBeforeNextTry());
    if (!source->file.valid()) {
        NoteFileFailure(FileStep::Open, error);
        if (IsHeldByAnother(error)) problem = FileProblem::InUse;
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            problem = FileProblem::Vanished;
        }
        return nullptr;
    }
    if (!GetFileInformationByHandle(source->file.get(), &source->info)) {
        NoteFileFailure(FileStep::Open, GetLastError());
        return nullptr;
    }
    if (GetFileType(source->file.get()) != FILE_TYPE_DISK ||
        (source->info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        problem = FileProblem::NotAFile;
        return nullptr;
    }
    source->target = FinalPathOf(source->file.get());
    if (source->target.empty()) {
        // Some file systems (a few network redirectors, RAM disks) cannot name the file from
        // the handle. The path itself will do unless it is a link.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            return nullptr;
        }
        source->target = wide;
    }
    problem = FileProblem::None;
    return source;
}

std::uint64_t SourceSize(const SourceFile& source) {
    return SizeOf(source.info);
}

std::int64_t SourceModified(const SourceFile& source) {
    return static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(source.info.ftLastWriteTime.dwHighDateTime) << 32) |
        source.info.ftLastWriteTime.dwLowDateTime);
}

FileIdentity SourceIdentity(const SourceFile& source) {
    return IdentityOf(source.info);
}

Text SourceTargetText(const SourceFile& source) {
    std::wstring path = source.target;
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
        path = L"\\\\" + path.substr(8);
    } else if (path.compare(0, 4, L"\\\\?\\") == 0) {
        path = path.substr(4);
    }
    return NarrowPath(path);
}

bool ReadSource(SourceFile& source, std::uint64_t offset, char* buffer, std::size_t want,
                std::size_t& got) {
    got = 0;
    while (got < want) {
        const std::uint64_t at = offset + got;
        OVERLAPPED position = {};
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        const std::size_t left = want - got;
        DWORD n = 0;
        if (!ReadFile(source.file.get(), buffer + got,
                      static_cast<DWORD>(left < kMaxTransfer ? left : kMaxTransfer), &n,
                      &position)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) return true;
            NoteFileFailure(FileStep::Read, error);
            return false;
        }
        if (n == 0) break;
        got += n;
    }
    return true;
}

FileProblem RewritePermission(const SourceFile& source) {
    if (source.info.nNumberOfLinks > 1) return FileProblem::HardLinked;
    if (source.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return FileProblem::ReadOnly;
    return FileProblem::None;
}

TemporaryHandle CreateTemporaryFor(const SourceFile& source) {
    const std::wstring folder = FolderOf(source.target);
    // An encrypted original (EFS) gets an encrypted new file: its text never reaches the disk
    // in the clear. Other attributes are given at the swap.
    const DWORD attributes = (source.info.dwFileAttributes & FILE_ATTRIBUTE_ENCRYPTED)
                                 ? FILE_ATTRIBUTE_ENCRYPTED
                                 : FILE_ATTRIBUTE_NORMAL;
    TemporaryHandle temporary(new TemporaryFile);
    for (int attempt = 0; attempt < 100 && !temporary->file.valid(); ++attempt) {
        const std::wstring name = folder + WideFromUtf8(kTemporaryPrefix) +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(temporaryCounter.fetch_add(1)) + L".tmp";
        temporary->file.Reset(CreateFileW(name.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, 0,
                                          nullptr, CREATE_NEW,
                                          attributes | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (temporary->file.valid()) temporary->path = name;
        const DWORD error = temporary->file.valid() ? ERROR_SUCCESS : GetLastError();
        if (error != ERROR_SUCCESS) NoteFileFailure(FileStep::CreateBeside, error);
        if (error != ERROR_SUCCESS && error != ERROR_FILE_EXISTS) return nullptr;
    }
    if (!temporary->file.valid()) return nullptr;
    // Marked for deletion at once: a run killed while the new content is written leaves
    // nothing behind. The mark is lifted right before the swap.
    temporary->deletePending = MarkForDeletion(temporary->file.get(), true);
    return temporary;
}

bool WriteTemporary(TemporaryFile& temporary, std::string_view bytes) {
    return WriteAll(temporary.file.get(), bytes.data(), bytes.size());
}

bool CopySourcePrefix(SourceFile& source, TemporaryFile& temporary, std::uint64_t length) {
    if (length == 0) return true;
    constexpr std::size_t kBuffer = 1u << 20;
    std::unique_ptr<char[]> buffer(new char[length < kBuffer ? length + 1 : kBuffer]);
    for (std::uint64_t at = 0; at < length;) {
        const std::uint64_t left = length - at;
        const std::size_t want = left < kBuffer ? static_cast<std::size_t>(left) : kBuffer;
        std::size_t got = 0;
        if (!ReadSource(source, at, buffer.get(), want, got) || got != want ||
            !WriteAll(temporary.file.get(), buffer.get(), got)) {
            return false;
        }
        at += got;
    }
    return true;
}

FileProblem OverwriteSourceInPlace(SourceFile& source, std::uint64_t offset,
                                   std::string_view bytes) {
    WriteSection section;
    // Our reading handle denies writers, this one included; the write handle denies everyone,
    // so nothing can change between its check and its write.
    source.file.Close();
    FileHandle file(CreateFileW(source.target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION now;
    if (!file.valid()) {
        NoteFileFailure(FileStep::WriteBack, GetLastError());
        return FileProblem::WriteFailed;
    }
    if (!GetFileInformationByHandle(file.get(), &now) || !SameFileAsRead(now, source.info)) {
        return FileProblem::Changed;
    }
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    bool ok = SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN) &&
              WriteAll(file.get(), bytes.data(), bytes.size());
    if (ok && FlushBeforeReplace()) ok = FlushFileBuffers(file.get()) != FALSE;
    ok = file.Close() && ok;
    if (!ok) NoteFileFailure(FileStep::WriteBack, GetLastError());
    return ok ? FileProblem::None : FileProblem::WriteFailed;
}

bool CreateNewFile(const Text& path, std::string_view bytes) {
    WriteSection section;
    const std::wstring wide = WidePath(path);
    FileHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    if (WriteAll(file.get(), bytes.data(), bytes.size()) && file.Close()) return true;
    file.Close();
    DeleteFileW(wide.c_str());
    return false;
}
