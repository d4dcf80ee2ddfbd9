// The undo record's own format, shared by the run that writes it and the undo that reads it:
// where it lives, how its lines are spelled and read back.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "platform.h"

// A hidden folder in a run's start folder: old versions that have no other place on their
// volume, and the record where the history cannot be written (an earlier version kept every
// run's there). No walk enters a folder of this name.
inline constexpr char kUndoFolderName[] = ".brennic-undo";
inline constexpr char kRecordName[] = "record";
// Version 2 names where each old version is kept and opens with what the run was (W).
inline constexpr char kRecordHeader[] = "brennic undo record 2\n";
inline constexpr char kFirstRecordHeader[] = "brennic undo record 1\n";

Text UndoFolderOf(const Text& runFolder);
// Drops the old versions the record in recordFolder keeps (wherever they are), the record,
// and each of their folders that nothing else is left in.
void DropRecord(const Text& recordFolder);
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
    // Where the old version of a swap is kept (a record of version 1 keeps it beside itself).
    Text backupPath;
};

// What a run was, as its record tells it: the first line after the header.
struct RunLabel {
    std::int64_t when = 0;   // seconds since 1970
    Text runFolder;          // ending in the separator
    Text pattern;            // the file pattern as given
    Text find, replacement;  // the first pair
    std::int64_t pairs = 0;  // how many pairs
    bool names = false;      // names were replaced too
    Text convertTo;          // the encoding the files were converted to, or empty
};
Text LabelLine(const RunLabel& label);

// A record read back: its label (found: a record is there) and every entry, by number.
struct RunRecord {
    bool found = false;
    RunLabel label;
    std::map<std::int64_t, RecordEntry> entries;
};
RunRecord ReadRunRecord(const Text& recordFolder);

// Every entry of the record in undoFolder, by number; found: a record is there.
std::map<std::int64_t, RecordEntry> ReadRecord(const Text& undoFolder, bool& found);
