// The undo record's format: names, escapes and the reading of its lines.
#include "record_format.h"

#include <cstring>

Text UndoFolderOf(const Text& runFolder) {
    return TextJoin({runFolder, kUndoFolderName, kPathSeparator});
}

Text BackupName(std::int64_t number) {
    return TextJoin({IntToText(number), ".bak"});
}

Text Escape(const Text& path) {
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
    if (name == kRecordName) return true;
    const std::size_t dot = name.find('.');
    return dot > 0 && dot != Text::npos && name.compare(dot, Text::npos, ".bak") == 0 &&
           name.find_first_not_of("0123456789") == dot;
}

std::vector<std::string_view> Fields(std::string_view line) {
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
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0 || digit >= base) return 0;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return value;
}

Text Hex(std::uint64_t value) {
    static const char kDigits[] = "0123456789abcdef";
    Text hex(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        hex[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return hex;
}

std::map<std::int64_t, RecordEntry> ReadRecord(const Text& undoFolder, bool& found) {
    std::map<std::int64_t, RecordEntry> entries;
    const Bytes record = ReadWholeFile(TextJoin({undoFolder, kRecordName}));
    found = record.compare(0, std::strlen(kRecordHeader), kRecordHeader) == 0;
    if (!found) return entries;
    std::string_view rest(record);
    rest.remove_prefix(std::strlen(kRecordHeader));
    // A line cut short by a kill has no line end and is not taken.
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;
         rest.remove_prefix(end + 1)) {
        const std::vector<std::string_view> f = Fields(rest.substr(0, end));
        const auto number = static_cast<std::int64_t>(Number(f.size() > 1 ? f[1] : ""));
        if (f[0] == "P" && f.size() == 5) {
            RecordEntry& entry = entries[number];
            entry.size = Number(f[2]);
            entry.checksum = Number(f[3], 16);
            entry.path = Unescape(f[4]);
        } else if (f[0] == "R" && f.size() == 6) {
            RecordEntry& entry = entries[number];
            entry.rename = true;
            entry.nowInPlace.volume = Number(f[2]);
            entry.nowInPlace.index = Number(f[3]);
            entry.nowInPlace.valid = true;
            entry.path = Unescape(f[4]);
            entry.newPath = Unescape(f[5]);
        } else if (f[0] == "K" && f.size() == 5) {
            RecordEntry& entry = entries[number];
            entry.relink = true;
            entry.path = Unescape(f[2]);
            entry.oldText = Unescape(f[3]);
            entry.newText = Unescape(f[4]);
        } else if (f[0] == "E" && f.size() == 2 && entries.count(number)) {
            entries[number].done = true;
        } else if (f[0] == "U" && f.size() == 2 && entries.count(number)) {
            entries[number].undone = true;
        } else if (f[0] == "B" && f.size() == 4 && entries.count(number)) {
            RecordEntry& entry = entries[number];
            entry.puttingBack.volume = Number(f[2]);
            entry.puttingBack.index = Number(f[3]);
            entry.puttingBack.valid = true;
        } else if (f[0] == "D" && f.size() == 4 && entries.count(number)) {
            RecordEntry& entry = entries[number];
            entry.done = true;
            entry.nowInPlace.volume = Number(f[2]);
            entry.nowInPlace.index = Number(f[3]);
            entry.nowInPlace.valid = true;
        }
    }
    return entries;
}

bool HasBackups(const Text& runFolder) {
    bool found = false;
    for (const auto& numbered : ReadRecord(UndoFolderOf(runFolder), found)) {
        if ((numbered.second.rename || numbered.second.relink) && numbered.second.done) return true;
        if (PathExists(TextJoin({UndoFolderOf(runFolder), BackupName(numbered.first)}))) {
            return true;
        }
    }
    return false;
}

void DiscardBackups(const Text& runFolder) {
    const Text undoFolder = UndoFolderOf(runFolder);
    SearchState search;
    std::vector<Text> names;
    for (Text name = FindEntry(TextJoin({undoFolder, "*"}), 0, search); !name.empty();
         name = FindEntry(Text(), 0, search)) {
        names.push_back(name);
    }
    // Only what a run puts there: a folder of that name holding anything else keeps it.
    for (const Text& name : names) {
        if (IsOwnName(name)) RemoveFile(TextJoin({undoFolder, name}));
    }
    RemoveEmptyFolder(undoFolder.substr(0, undoFolder.size() - 1));
}
