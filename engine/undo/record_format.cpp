// The undo record's format: names, escapes and the reading of its lines.
#include "record_format.h"

#include <cstring>
#include <set>

Text UndoFolderOf(const Text& runFolder) {
    // The parts are joined with no separator between: the callers shown pass a run folder already
    // ending in one, and the result ends in one too.
    return TextJoin({runFolder, kUndoFolderName, kPathSeparator});
}

Text BackupName(std::int64_t number) {
    // The name of an old version in its entry's folder: entry 7 is kept as 7.bak, a form IsOwnName
    // accepts.
    return TextJoin({IntToText(number), ".bak"});
}

Text Escape(const Text& path) {
    // Tabs and newlines separate the record's fields and lines, so no escaped field holds either.
    // A backslash is doubled so Unescape can tell it from an escape; a tab in a path is written as
    // a backslash and t.
    Text escaped;
    for (const char c : path) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\t') {
            escaped += "\\t";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

Text Unescape(std::string_view escaped) {
    Text path;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        // A backslash takes the next character: n and t become newline and tab, and any other
        // character stands for itself, so a doubled backslash gives one. A backslash at the very
        // end is kept as it is.
        if (escaped[i] == '\\' && i + 1 < escaped.size()) {
            const char next = escaped[++i];
            path += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            path += escaped[i];
        }
    }
    return path;
}

bool IsOwnName(const Text& name) {
    // Only the record and names made of digits then .bak belong to the record. 12.bak does; .bak,
    // 1a.bak and 12.bak.bak do not, because the first dot must follow at least one digit, be the
    // first non-digit, and be followed by exactly .bak.
    if (name == kRecordName) return true;
    const std::size_t dot = name.find('.');
    return dot > 0 && dot != Text::npos && name.compare(dot, Text::npos, ".bak") == 0 &&
           name.find_first_not_of("0123456789") == dot;
}

std::vector<std::string_view> Fields(std::string_view line) {
    // Every tab starts a new field, so a line always gives at least one field and f[0] can always
    // be read. An empty line gives one empty field, and a line ending in a tab gives an empty last
    // field.
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

std::uint64_t Number(std::string_view digits, int base) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        // Decimal or lower-case hex digits only. Number("1f", 16) is 31, while Number("1f", 10) is
        // 0, as is any field with an upper-case digit, a sign or another character, and an empty
        // field.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0 || digit >= base) return 0;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return value;
}

Text Hex(std::uint64_t value) {
    // Always 16 lower-case digits, zero-padded: 255 becomes 00000000000000ff, which Number reads
    // back with base 16.
    static const char kDigits[] = "0123456789abcdef";
    Text hex(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        hex[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return hex;
}

Text LabelLine(const RunLabel& label) {
    // Nine tab-separated fields: W, the time, run folder, pattern, find, replacement, pairs, the n
    // or - flag for names, and the target encoding, matching ReadRunRecord's f.size() == 9 check.
    // The newline ends the line, so one cut short is not read.
    return TextJoin({"W\t", IntToText(label.when), "\t", Escape(label.runFolder), "\t",
                     Escape(label.pattern), "\t", Escape(label.find), "\t",
                     Escape(label.replacement), "\t", IntToText(label.pairs), "\t",
                     label.names ? "n" : "-", "\t", Escape(label.convertTo), "\n"});
}

std::map<std::int64_t, RecordEntry> ReadRecord(const Text& undoFolder, bool& found) {
    RunRecord record = ReadRunRecord(undoFolder);
    // found tells a missing or foreign record apart from one that has no entries.
    found = record.found;
    return std::move(record.entries);
}

RunRecord ReadRunRecord(const Text& recordFolder) {
    RunRecord read;
    std::map<std::int64_t, RecordEntry>& entries = read.entries;
    const Bytes record = ReadWholeFile(TextJoin({recordFolder, kRecordName}));
    const bool first = record.compare(0, std::strlen(kFirstRecordHeader), kFirstRecordHeader) == 0;
    // Either header marks a record. Any other start, an empty read included, leaves found false
    // and nothing read.
    read.found = first || record.compare(0, std::strlen(kRecordHeader), kRecordHeader) == 0;
    if (!read.found) return read;
    std::string_view rest(record);
    rest.remove_prefix(std::strlen(kRecordHeader));
    // A line cut short by a kill has no line end and is not taken.
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;
         rest.remove_prefix(end + 1)) {
        const std::vector<std::string_view> f = Fields(rest.substr(0, end));
        // Every kind but W names its entry by the number in its second field, and a later line for
        // the same number updates that entry.
        const auto number = static_cast<std::int64_t>(Number(f.size() > 1 ? f[1] : ""));
        if (f[0] == "W" && f.size() == 9) {
            RunLabel& label = read.label;
            label.when = static_cast<std::int64_t>(Number(f[1]));
            label.runFolder = Unescape(f[2]);
            label.pattern = Unescape(f[3]);
            label.find = Unescape(f[4]);
            label.replacement = Unescape(f[5]);
            label.pairs = static_cast<std::int64_t>(Number(f[6]));
            label.names = f[7] == "n";
            label.convertTo = Unescape(f[8]);
        } else if (f[0] == "P" && (f.size() == 5 || f.size() == 6)) {
            // P is a file whose old version was kept: size, hex checksum, path and, as an optional
            // sixth field, where the old version is; with five fields the backup is the entry's
            // N.bak in this folder. For example, P, 3, 1024, 00000000000000ff, /x/a.txt gives
            // entry 3 with size 1024, checksum 255 and backup 3.bak here.
            RecordEntry& entry = entries[number];
            entry.size = Number(f[2]);
            entry.checksum = Number(f[3], 16);
            entry.path = Unescape(f[4]);
            entry.backupPath =
                f.size() == 6 ? Unescape(f[5]) : TextJoin({recordFolder, BackupName(number)});
        } else if (f[0] == "R" && f.size() == 6) {
            // R is a rename: the identity now in place, then the old path and the new one.
            RecordEntry& entry = entries[number];
            entry.rename = true;
            entry.nowInPlace.volume = Number(f[2]);
            entry.nowInPlace.index = Number(f[3]);
            entry.nowInPlace.valid = true;
            entry.path = Unescape(f[4]);
            entry.newPath = Unescape(f[5]);
        } else if (f[0] == "K" && f.size() == 5) {
            RecordEntry& entry = entries[number];
            // K is a relink of a path, with its old text and its new text.
            entry.relink = true;
            entry.path = Unescape(f[2]);
            entry.oldText = Unescape(f[3]);
            entry.newText = Unescape(f[4]);
        } else if (f[0] == "E" && f.size() == 2 && entries.count(number)) {
            // E, U, B and D only mark an entry that a P, R or K line already began, since
            // operator[] would otherwise make an empty entry. Lines for an unknown number are
            // ignored.
            entries[number].done = true;
        } else if (f[0] == "U" && f.size() == 2 && entries.count(number)) {
            entries[number].undone = true;
        } else if (f[0] == "B" && f.size() == 4 && entries.count(number)) {
            RecordEntry& entry = entries[number];
            // B records the identity of the file being put back for this entry.
            entry.puttingBack.volume = Number(f[2]);
            entry.puttingBack.index = Number(f[3]);
            entry.puttingBack.valid = true;
        } else if (f[0] == "D" && f.size() == 4 && entries.count(number)) {
            RecordEntry& entry = entries[number];
            // D marks the entry done, as E does, and records the identity in place after the
            // change, which EntryOf compares when it counts filesAsLeft.
            entry.done = true;
            entry.nowInPlace.volume = Number(f[2]);
            entry.nowInPlace.index = Number(f[3]);
            entry.nowInPlace.valid = true;
        }
    }
    return read;
}

void DropRecord(const Text& recordFolder) {
    // The old versions wherever they are kept, then what is left of their folders: only what
    // a run put there (a folder of that name holding anything else keeps it).
    std::set<Text> folders;
    // Each kept old version is removed wherever its backupPath points, and the folder holding it
    // is noted; the set keeps each folder once.
    for (const auto& numbered : ReadRunRecord(recordFolder).entries) {
        const RecordEntry& entry = numbered.second;
        if (entry.rename || entry.relink || entry.backupPath.empty()) continue;
        RemoveFile(entry.backupPath);
        folders.insert(entry.backupPath.substr(0, FolderPartLength(entry.backupPath)));
    }
    SearchState search;
    std::vector<Text> names;
    // Every name in the record folder is listed, but only the record and N.bak files are removed.
    // Anything else put there stays, and its folder then stays too.
    for (Text name = FindEntry(TextJoin({recordFolder, "*"}), 0, search); !name.empty();
         name = FindEntry(Text(), 0, search)) {
        names.push_back(name);
    }
    for (const Text& name : names) {
        if (IsOwnName(name)) RemoveFile(TextJoin({recordFolder, name}));
    }
    // The record folder joins the set, so it is also removed once empty.
    folders.insert(recordFolder);
    for (const Text& folder : folders) {
        // Each folder ends in a separator, which is cut off before removal. A name shorter than
        // two characters is skipped, so a lone separator never becomes an empty path.
        if (folder.size() < 2) continue;
        const Text path = folder.substr(0, folder.size() - 1);
        RemoveEmptyFolder(path);
        // A run's own undo folder goes too once nothing is left in it.
        const Text above = path.substr(0, FolderPartLength(path));
        const std::size_t nameLength = std::strlen(kUndoFolderName);
        // above keeps its trailing separator, so the name is compared just before it. For a folder
        // /r/<undo name>/x/, x is removed first, then /r/<undo name> if that left it empty.
        if (above.size() > nameLength + 1 &&
            above.compare(above.size() - 1 - nameLength, nameLength, kUndoFolderName) == 0) {
            RemoveEmptyFolder(above.substr(0, above.size() - 1));
        }
    }
}
