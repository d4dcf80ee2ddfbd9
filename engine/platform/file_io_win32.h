// What the Windows files of a safe rewrite share: the two open files and the helpers that
// file_io_win32.cpp defines (reading the original, writing the temporary file, the check
// that the original is still as read), which swap_win32.cpp uses to put the result in place. The
// calls go one way only: the swap uses the file services, never the other way round.
#pragma once

#include "platform_internal.h"
#include "platform_win32.h"

struct SourceFile {
    FileHandle file;
    std::wstring target;  // the file's own path, from the handle
    BY_HANDLE_FILE_INFORMATION info;
};

struct TemporaryFile {
    FileHandle file;
    std::wstring path;           // empty once it has become the file, or must be kept
    bool deletePending = false;  // goes away with its handle unless kept at the swap
    WriteSection section;
    ~TemporaryFile() {
        file.Close();
        if (!path.empty()) DeleteFileW(path.c_str());
    }
};

// Another program has the file open without the sharing we ask for, or holds a lock on it:
// both are usually over in a moment.
bool IsHeldByAnother(DWORD error);
// The file has the identity, size and last-write time it had when it was read.
bool SameFileAsRead(const BY_HANDLE_FILE_INFORMATION& now, const BY_HANDLE_FILE_INFORMATION& read);
bool InformationOfPath(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info);
bool WriteAll(HANDLE file, const char* data, std::size_t left);
// Sets or lifts the deletion mark of an open file.
bool MarkForDeletion(HANDLE file, bool pending);
