// What the POSIX files of a safe rewrite share: the two open files and the helpers that
// file_io_posix.cpp defines (reading the original, writing the temporary file, the check
// that the original is still as read), which swap_posix.cpp uses to put the result in place. The
// calls go one way only: the swap uses the file services, never the other way round.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform_internal.h"
#include "posix_descriptor.h"

bool WriteAllAt(int fd, const char* data, std::size_t length, std::uint64_t offset);
// Forces the folder entry of a renamed file to the disk (for --flush).
void SyncFolderOf(const Text& path);

struct SourceFile {
    FileDescriptor file;
    Text target;       // the path of the file itself: the end of a chain of links
    struct stat info;  // at the open
};

struct TemporaryFile {
    FileDescriptor file;
    // The folder it is made and named in, held open: it is named, renamed and removed through
    // this descriptor, never through a path, so another program that renames the folder (or
    // one above it) meanwhile cannot make it leave its temporary file behind.
    FileDescriptor folderFd;
    Text name;         // in folderFd; empty while it has none, and once it has become the file
    Text folder;       // the folder's path, for what is asked of the folder itself (its ACL)
    struct stat info;  // at its creation
    std::uint64_t written = 0;
    // The original has holes: whole blocks of zeros of this size are left as holes (0: none).
    std::size_t holeBlock = 0;
    WriteSection section;
    ~TemporaryFile() {
        if (!name.empty()) ::unlinkat(folderFd.get(), name.c_str(), 0);
    }
};

// Gives the new file the original's owner (where we may), extended attributes and mode, after
// its last write. False, with the failure noted, when one of them cannot be kept
// (file_metadata_posix.cpp).
bool TakeOverMetadata(const SourceFile& source, TemporaryFile& temporary);
// The file-system block size when the original has a hole before its end, else 0.
std::size_t HoleBlockOf(const SourceFile& source);
// Writes data at offset into a file whose unwritten parts read as zeros (a new one, or bytes
// it already holds), leaving every piece of a block that holds only zeros unwritten.
bool WriteLeavingHoles(int fd, const char* data, std::size_t length, std::uint64_t offset,
                       std::size_t block);

// A new name for a file beside the target, .brennic-<process>-<n>.tmp, on each call.
Text TemporaryName();
// A name beside the target that no other file has. create makes the file under a candidate
// name and answers false with EEXIST when that name is taken.
template <typename Create>
bool NameBeside(Text& name, Create create) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName();
        if (create(name)) return true;
        if (errno != EEXIST) break;
    }
    name.clear();
    return false;
}

// The descriptor's file still has the size and times it had at the open, and the target's
// path still names it.
bool StillAsRead(const SourceFile& source);
