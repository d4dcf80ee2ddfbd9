// Where the program keeps things of its own for the user who runs it: the per-user data
// folder, a private folder at the top of any other volume, second names for a file there
// (user_store_posix.cpp and user_store_win32.cpp).
#pragma once

#include <cstdint>

#include "platform.h"

// The value of an environment variable, UTF-8; empty when it is not set.
Text EnvironmentText(const char* name);
// The per-user folder of the program's own data, ending in the separator, not created here:
// %LOCALAPPDATA%\Brennic\ on Windows, $XDG_STATE_HOME/brennic/ (~/.local/state/brennic/ where
// that is not set) on POSIX. Empty when the system names none.
Text UserDataFolder();
// The user who runs the program, as a name for a folder: the uid on POSIX, the SID on Windows.
Text UserKey();
// The top of the volume that holds folder (a mount point, a drive's root), ending in the
// separator; empty when unknown.
Text VolumeTopOf(const Text& folder);
// Creates the folder, which must not exist yet (false, and nothing changed, when it does).
bool MakeNewFolder(const Text& path);
// A folder only its user may enter (mode 0700; on Windows an ACL for the user alone), hidden.
// True when it exists afterwards and is such a folder of this user's; an existing one that
// is anything else is refused.
bool MakePrivateFolder(const Text& path);
// Whether a file in storeFolder can be given a second name in fileFolder, that is, whether
// the system keeps both on one volume: a small file of the store's is linked into fileFolder
// under a name of our temporary files and both are removed at once. The files of fileFolder
// are not touched. False, with the failure noted (FileStep::WriteRecord), when it cannot.
bool CanLinkAcross(const Text& storeFolder, const Text& fileFolder);
// Seconds since 1970-01-01 UTC, now.
std::int64_t SecondsNow();
// A moment as local time: "2026-12-14 09:30".
Text LocalTimeText(std::int64_t seconds);
// The moment a local date and time names (month 1-12, the clock's own daylight rules); false
// for one that does not exist.
bool SecondsOfLocalTime(int year, int month, int day, int hour, int minute, std::int64_t& seconds);
