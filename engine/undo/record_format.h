// The undo record's own format, shared by the run that writes it and the undo that reads it:
// where it lives, how its lines are spelled and read back.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "platform.h"

// The folder of a run's undo, in its start folder; no walk enters a folder of this name.
inline constexpr char kUndoFolderName[] = ".brennic-undo";
inline constexpr char kRecordName[] = "record";
inline constexpr char kRecordHeader[] = "brennic undo record 1\n";

Text UndoFolderOf(const Text& runFolder);
// Whether runFolder holds a record with at least one backup.
bool HasBackups(const Text& runFolder);
// Drops the backups and the record of the run kept under runFolder, if any, and the undo
// folder with them when nothing else is in it.
void DiscardBackups(const Text& runFolder);
Text BackupName(std::int64_t number);
// Names may hold tabs and line breaks (on Linux): one line per entry needs them escaped.
Text Escape(const Text& path);
Text Unescape(std::string_view escaped);
// The names a run gives the files of its undo folder: the record and N.bak.
bool IsOwnName(const Text& name);
std::vector<std::string_view> Fields(std::string_view line);
std::uint64_t Number(std::string_view digits, int base = 10);
Text Hex(std::uint64_t value);

// One entry of the record: a swap (the file, its kept original, what the run left there), a
// rename or a link given a new text.
struct RecordEntry {
    Text path;
    std::uint64_t size = 0;
    std::uint64_t checksum = 0;
    bool done = false;    // the swap went through (else the run was killed around it)
    bool undone = false;  // an undo put it back already (an undo killed half way)
    // An undo was about to put it back: the old version's identity, which the file at path
    // has once it is back (a rename keeps it).
    FileIdentity puttingBack;
    FileIdentity nowInPlace;
    // A rename instead of a swap: path is the old name's, newPath the new one's, nowInPlace
    // the item's identity.
    bool rename = false;
    Text newPath;
    // A symbolic link given a new text: path is the link's, oldText and newText its texts.
    bool relink = false;
    Text oldText, newText;
};

// Every entry of the record in undoFolder, by number; found: a record is there.
std::map<std::int64_t, RecordEntry> ReadRecord(const Text& undoFolder, bool& found);
