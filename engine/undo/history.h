// The history of runs: every run that keeps old versions is an entry, numbered, that outlives
// the window and the program, until it is undone or dropped (past kEntriesKept entries, past
// kDaysKept days, for room on a volume, or when the user asks).
//
// Each entry is a folder of the history folder (HistoryFolder), named by its number, holding
// the run's record (undo_record.h); the folders are the index, so two programs that add runs
// at once never lose one (each takes its number by creating its folder). The old versions
// stay on the volume of their file, under a second name: in the entry's folder where that is
// on the same volume, else in a private folder at the top of the file's volume
// (kVolumeStorePrefix and the user's key), else in the run's own kUndoFolderName.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform.h"
#include "record_format.h"

inline constexpr std::int64_t kEntriesKept = 20;
inline constexpr std::int64_t kDaysKept = 30;
// The folder at the top of a volume that keeps one user's old versions: this, then the user.
inline constexpr char kVolumeStorePrefix[] = ".brennic-history-";

// Whether a folder of that name keeps old versions (no run enters one).
bool KeepsOldVersions(const Text& folderName);

struct HistoryEntry {
    std::int64_t number = 0;
    Text folder;  // the entry's own folder, ending in the separator: its record is there
    RunLabel label;
    std::int64_t files = 0;  // files whose old version the run kept
    std::int64_t names = 0;  // names and links the run changed
    // Of those files, the ones still as the run left them (their identity and size), and of
    // the old versions, the ones still kept: what an undo would put back.
    std::int64_t filesAsLeft = 0;
};

// The history folder, ending in the separator, not created here: BRENNIC_HISTORY where that
// is set (tests, a portable setup), else "history" in the user's data folder. Empty when the
// system names neither.
Text HistoryFolder();
// Creates the history folder and the folders above it that are missing, for the user alone.
bool MakeHistoryFolder(const Text& folder);

// Every entry of the history folder, newest first; with a run folder, also the entries kept
// in that folder's own kUndoFolderName (where the history folder could not be written, or a
// record an earlier version left there). countAsLeft: each entry's filesAsLeft is counted
// (each of its files is opened).
std::vector<HistoryEntry> ListHistory(const Text& runFolder = Text(), bool countAsLeft = false);
// The entry of that number, from the same places; number 0: the newest whose run folder is
// runFolder (any run folder when runFolder is empty). False when there is none.
bool FindHistoryEntry(std::int64_t number, const Text& runFolder, HistoryEntry& entry);

enum class DropReason { TooMany, TooOld, Room, Asked };
using DropReport = std::function<void(const HistoryEntry& entry, DropReason why)>;
// Drops the entry: its old versions wherever they are, its record, its folders.
void DropEntry(const HistoryEntry& entry);
// Drops the entries past the rules, oldest first, leaving room under kEntriesKept for one
// more; said through dropped.
void TrimHistory(const Text& historyFolder, const DropReport& dropped);
// Drops the oldest entry (not keep's) that keeps an old version on the volume of folder;
// false when there is none.
bool DropOldestOnVolumeOf(const Text& folder, const Text& keep, const DropReport& dropped);
