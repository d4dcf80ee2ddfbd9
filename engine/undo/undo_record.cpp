// Undo of a run: the record, the checksum, and the undo itself.
#include "undo_record.h"

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

const char kUndoFolderName[] = ".brennic-undo";

namespace {

constexpr char kRecordName[] = "record";
constexpr char kRecordHeader[] = "brennic undo record 1\n";

std::uint64_t RotateLeft(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

Text UndoFolderOf(const Text& runFolder) {
    return TextJoin({runFolder, kUndoFolderName, kPathSeparator});
}

Text BackupName(std::int64_t number) {
    return TextJoin({IntToText(number), ".bak"});
}

// Names may hold tabs and line breaks (on Linux): one line per entry needs them escaped.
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

// The names a run gives the files of its undo folder: the record and N.bak.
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

std::uint64_t Number(std::string_view digits, int base = 10) {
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

// One swap of the record: the file, its kept original, and what the run left there.
struct Entry {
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

std::map<std::int64_t, Entry> ReadRecord(const Text& undoFolder, bool& found) {
    std::map<std::int64_t, Entry> entries;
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
            Entry& entry = entries[number];
            entry.size = Number(f[2]);
            entry.checksum = Number(f[3], 16);
            entry.path = Unescape(f[4]);
        } else if (f[0] == "R" && f.size() == 6) {
            Entry& entry = entries[number];
            entry.rename = true;
            entry.nowInPlace.volume = Number(f[2]);
            entry.nowInPlace.index = Number(f[3]);
            entry.nowInPlace.valid = true;
            entry.path = Unescape(f[4]);
            entry.newPath = Unescape(f[5]);
        } else if (f[0] == "K" && f.size() == 5) {
            Entry& entry = entries[number];
            entry.relink = true;
            entry.path = Unescape(f[2]);
            entry.oldText = Unescape(f[3]);
            entry.newText = Unescape(f[4]);
        } else if (f[0] == "E" && f.size() == 2 && entries.count(number)) {
            entries[number].done = true;
        } else if (f[0] == "U" && f.size() == 2 && entries.count(number)) {
            entries[number].undone = true;
        } else if (f[0] == "B" && f.size() == 4 && entries.count(number)) {
            Entry& entry = entries[number];
            entry.puttingBack.volume = Number(f[2]);
            entry.puttingBack.index = Number(f[3]);
            entry.puttingBack.valid = true;
        } else if (f[0] == "D" && f.size() == 4 && entries.count(number)) {
            Entry& entry = entries[number];
            entry.done = true;
            entry.nowInPlace.volume = Number(f[2]);
            entry.nowInPlace.index = Number(f[3]);
            entry.nowInPlace.valid = true;
        }
    }
    return entries;
}

// Whether the file that source has open holds exactly size bytes with that checksum.
bool HoldsContent(SourceFile& source, std::uint64_t size, std::uint64_t checksum) {
    ContentChecksum sum;
    return SourceSize(source) == size && AddSourceBytes(source, size, sum) &&
           sum.Value() == checksum;
}

}  // namespace

void ContentChecksum::Mix(std::uint64_t word) {
    state_ = RotateLeft(state_ ^ (word * 0x9E3779B97F4A7C15ull), 29) * 0xBF58476D1CE4E5B9ull;
}

void ContentChecksum::Add(std::string_view bytes) {
    length_ += bytes.size();
    while (partialLength_ > 0 && partialLength_ < 8 && !bytes.empty()) {
        partial_[partialLength_++] = static_cast<unsigned char>(bytes.front());
        bytes.remove_prefix(1);
    }
    if (partialLength_ == 8) {
        std::uint64_t word;
        std::memcpy(&word, partial_, 8);
        Mix(word);
        partialLength_ = 0;
    }
    for (; bytes.size() >= 8; bytes.remove_prefix(8)) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data(), 8);
        Mix(word);
    }
    for (const char c : bytes) partial_[partialLength_++] = static_cast<unsigned char>(c);
}

std::uint64_t ContentChecksum::Value() const {
    std::uint64_t word = 0;
    std::memcpy(&word, partial_, partialLength_);
    std::uint64_t value = RotateLeft(state_ ^ (word * 0x9E3779B97F4A7C15ull), 29) ^ length_;
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    return value ^ (value >> 33);
}

bool AddSourceBytes(SourceFile& source, std::uint64_t length, ContentChecksum& sum) {
    constexpr std::size_t kChunk = 1u << 20;
    std::unique_ptr<char[]> buffer(new char[length < kChunk ? length + 1 : kChunk]);
    for (std::uint64_t offset = 0; offset < length;) {
        const std::size_t want =
            length - offset < kChunk ? static_cast<std::size_t>(length - offset) : kChunk;
        std::size_t got = 0;
        if (!ReadSource(source, offset, buffer.get(), want, got) || got != want) return false;
        sum.Add(std::string_view(buffer.get(), got));
        offset += got;
    }
    return true;
}

UndoRecord::UndoRecord(const Text& runFolder)
    : runFolder_(runFolder), folder_(UndoFolderOf(runFolder)) {}

Text UndoRecord::PrepareBackup(const Text& path, std::uint64_t oldSize, std::uint64_t newSize,
                               std::uint64_t checksum) {
    if (givenUp_) return Text();
    // Old versions keep their room on the volume: keep them only while the room left after
    // this one stays above a sixteenth of the volume (at most 256 MiB). Past that, the run
    // goes on without them and frees each old version at its swap, as without undo.
    std::uint64_t freeBytes = 0, totalBytes = 0;
    if (VolumeSpace(path.substr(0, FolderPartLength(path)), freeBytes, totalBytes)) {
        const std::uint64_t reserve = totalBytes / 16 < (256u << 20) ? totalBytes / 16 : 256u << 20;
        if (freeBytes < oldSize + reserve) givenUp_ = true;
    }
    if (!givenUp_ && !OpenRecord()) givenUp_ = true;
    if (givenUp_) return Text();
    ClearFileFailure();
    ++next_;
    const Text line =
        TextJoin({"P\t", IntToText(next_), "\t", IntToText(static_cast<std::int64_t>(newSize)),
                  "\t", Hex(checksum), "\t", Escape(path), "\n"});
    if (!Append(*record_, line)) {
        givenUp_ = true;
        failure_ = LastFileFailure();
        return Text();
    }
    return TextJoin({folder_, BackupName(next_)});
}

bool UndoRecord::OpenRecord() {
    if (record_) return true;
    if (recordFailed_) return false;
    // Only the last run is kept: the one before it goes as this one has its first change to
    // record, so a run that changes nothing leaves the undo of the run before as it was.
    DiscardBackups(runFolder_);
    ClearFileFailure();
    const Text recordPath = TextJoin({folder_, kRecordName});
    record_ = MakeHiddenFolder(folder_.substr(0, folder_.size() - 1)) && !PathExists(recordPath)
                  ? OpenAppendFile(recordPath)
                  : nullptr;
    if (!record_ || !Append(*record_, kRecordHeader)) {
        failure_ = LastFileFailure();
        record_.reset();
        recordFailed_ = true;
    }
    return record_ != nullptr;
}

bool UndoRecord::PrepareRename(const Text& oldPath, const Text& newPath, const FileIdentity& item) {
    // A rename keeps no old version: the room left on the volume does not matter here.
    if (!OpenRecord()) return false;
    ++next_;
    return Append(*record_, TextJoin({"R\t", IntToText(next_), "\t",
                                      IntToText(static_cast<std::int64_t>(item.volume)), "\t",
                                      IntToText(static_cast<std::int64_t>(item.index)), "\t",
                                      Escape(oldPath), "\t", Escape(newPath), "\n"}));
}

bool UndoRecord::PrepareRelink(const Text& path, const Text& oldText, const Text& newText) {
    if (!OpenRecord()) return false;
    ++next_;
    ClearFileFailure();
    if (Append(*record_, TextJoin({"K\t", IntToText(next_), "\t", Escape(path), "\t",
                                   Escape(oldText), "\t", Escape(newText), "\n"}))) {
        return true;
    }
    failure_ = LastFileFailure();
    return false;
}

void UndoRecord::CommitRename() {
    ++kept_;
    Append(*record_, TextJoin({"E\t", IntToText(next_), "\n"}));
}

void UndoRecord::Commit(const SwapBackup& backup, const FileIdentity& nowInPlace) {
    if (!backup.kept || !record_) return;
    ++kept_;
    Append(*record_, TextJoin({"D\t", IntToText(next_), "\t",
                               IntToText(static_cast<std::int64_t>(nowInPlace.volume)), "\t",
                               IntToText(static_cast<std::int64_t>(nowInPlace.index)), "\n"}));
}

UndoOutcome UndoLastRun(const Text& runFolder, const UndoReport& reportLeft) {
    UndoOutcome outcome;
    const Text undoFolder = UndoFolderOf(runFolder);
    const auto leave = [&](const Text& path, const char* why,
                           const FileFailure& failure = FileFailure()) {
        ++outcome.left;
        if (reportLeft) reportLeft(path, why, failure);
    };
    const std::map<std::int64_t, Entry> entries = ReadRecord(undoFolder, outcome.found);
    // Each item is noted in the record before it is put back (with the old version's identity)
    // and after: an undo that is killed half way and run again puts back the rest and takes
    // the ones already back for what they are.
    AppendHandle progress =
        outcome.found ? OpenAppendFile(TextJoin({undoFolder, kRecordName})) : nullptr;
    const auto noteUndone = [&](std::int64_t number) {
        if (progress) Append(*progress, TextJoin({"U\t", IntToText(number), "\n"}));
    };
    // Names first, the last renamed first (a folder's items were renamed before it), so that
    // every path the record holds for a content is valid again when that content is put back.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const Entry& entry = it->second;
        if (entry.relink && entry.done && !entry.undone) {
            // Given a new text after every rename: its old text goes back before the names.
            Text now;
            if (!ReadLinkText(entry.path, now) || now != entry.newText) {
                leave(entry.path, "changed since the run");
            } else if (ClearFileFailure(), SetLinkText(entry.path, entry.oldText)) {
                noteUndone(it->first);
                ++outcome.namesRestored;
            } else {
                leave(entry.path, "could not be given its old target back", LastFileFailure());
            }
            continue;
        }
        if (!entry.rename || entry.undone) continue;
        FileIdentity atNew, atOld;
        if (EntryIdentity(entry.newPath, atNew) && atNew == entry.nowInPlace) {
            ClearFileFailure();
            if (GiveEntryName(entry.newPath, entry.path)) {
                noteUndone(it->first);
                ++outcome.namesRestored;
            } else {
                leave(entry.newPath, "could not be renamed back", LastFileFailure());
            }
        } else if (!(EntryIdentity(entry.path, atOld) && atOld == entry.nowInPlace)) {
            // Still under its old name: the run was killed before it renamed it.
            leave(entry.newPath, "moved or renamed since the run");
        }
    }
    for (const auto& [number, entry] : entries) {
        if (entry.rename || entry.relink || entry.undone) continue;
        const Text backupPath = TextJoin({undoFolder, BackupName(number)});
        FileProblem problem;
        SourceHandle backup = OpenSource(backupPath, problem);
        if (!backup) {
            FileIdentity atPath;
            if (entry.puttingBack.valid && EntryIdentity(entry.path, atPath) &&
                atPath == entry.puttingBack) {
                continue;  // put back by an undo killed right after
            }
            // A swap that failed took its backup name away again; only a finished one counts.
            if (entry.done) leave(entry.path, "its old version is gone from the undo folder");
            continue;
        }
        SourceHandle current = OpenSource(entry.path, problem);
        if (!current) {
            leave(entry.path, "moved or deleted since the run");
            continue;
        }
        if (!entry.done && SourceIdentity(*current) == SourceIdentity(*backup)) {
            continue;  // killed before its swap: the original is still in place
        }
        const bool asLeft = (!entry.done || SourceIdentity(*current) == entry.nowInPlace) &&
                            HoldsContent(*current, entry.size, entry.checksum);
        if (!asLeft) {
            leave(entry.path, "changed since the run");
            continue;
        }
        const FileIdentity old = SourceIdentity(*backup);
        if (progress) {
            Append(*progress, TextJoin({"B\t", IntToText(number), "\t",
                                        IntToText(static_cast<std::int64_t>(old.volume)), "\t",
                                        IntToText(static_cast<std::int64_t>(old.index)), "\n"}));
        }
        backup.reset();  // Windows: the rename needs it closed
        ClearFileFailure();
        const FileProblem putBack = RestoreBackup(*current, backupPath);
        if (putBack == FileProblem::None) {
            noteUndone(number);
            ++outcome.restored;
        } else if (putBack == FileProblem::Changed) {
            leave(entry.path, "changed since the run");
        } else {
            leave(entry.path, "could not be put back", LastFileFailure());
        }
    }
    // A run killed at its swap may have left its temporary file beside a file of the record.
    std::set<Text> folders;
    for (const auto& numbered : entries) {
        folders.insert(numbered.second.path.substr(0, FolderPartLength(numbered.second.path)));
    }
    for (const Text& folder : folders) {
        SearchState search;
        std::vector<Text> left;
        for (Text name = FindEntry(TextJoin({folder, kTemporaryPrefix, "*.tmp"}), 0, search);
             !name.empty(); name = FindEntry(Text(), 0, search)) {
            if (IsLeftTemporaryName(name)) left.push_back(TextJoin({folder, name}));
        }
        for (const Text& path : left) {
            if (RemoveFile(path)) outcome.temporariesRemoved.push_back(path);
        }
    }
    progress.reset();
    // Without a record there is nothing to put back: a run killed before it wrote one had
    // made no backup yet, and only its empty folder is cleared away.
    DiscardBackups(runFolder);
    return outcome;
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
