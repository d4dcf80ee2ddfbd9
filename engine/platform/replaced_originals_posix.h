// POSIX: closing the originals that a rename has replaced, off the run's own thread.
//
// The last close of a file that no name reaches any more frees its blocks there and then, and
// on a file system mounted with discard it waits for the device to trim them: a round trip per
// file with the processor idle, which was most of a run's time on a tree of small files. The
// closes go to a few threads instead, so their waits overlap each other and the next files'
// work. What they hold back is bounded: only small files, a few dozen at a time, and whoever
// needs the room (a write or a new file that found the disk full) waits for them.
#pragma once

#include <cstdint>

#include "posix_descriptor.h"

// Takes over the descriptor of an original that a rename has just replaced and closes it soon;
// a large one is closed at once, and a full queue makes the caller wait for room.
void CloseReplacedOriginal(FileDescriptor& file, std::uint64_t size);
// How many held originals have been closed so far: taken before a call that may find the disk
// full, and handed to RoomFreedForRetry after it failed.
using ClosesSeen = std::uint64_t;
ClosesSeen ClosesSoFar();
// For a call that has just failed: true when errno says the disk (or the quota) is full and an
// original was closed since `before`, or one still held has now been closed, so that another
// try may succeed. A close that ended between the failure and this check counts too: the room
// it gave back came after the call had looked. errno is kept.
bool RoomFreedForRetry(ClosesSeen before);
