// The record of a run that keeps backups, and the checksum of what it left.
#include <algorithm>
#include <cstring>
#include <memory>

#include "record_format.h"
#include "undo_record.h"
#include "user_store.h"

namespace {

std::uint64_t RotateLeft(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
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

UndoRecord::UndoRecord(const RunLabel& label, DropReport dropped)
    : label_(label), dropped_(std::move(dropped)) {}

Text UndoRecord::PrepareBackup(const Text& path, std::uint64_t oldSize, std::uint64_t newSize,
                               std::uint64_t checksum) {
    if (givenUp_) return Text();
    if (!OpenRecord()) {
        givenUp_ = true;
        return Text();
    }
    // Old versions keep their room on the volume: keep them only while the room left after
    // this one stays above a sixteenth of the volume (at most 256 MiB), dropping the oldest
    // entries that keep versions there first. Past that, the run goes on without them and
    // frees each old version at its swap, as without undo.
    const Text absolute = AbsolutePath(path);
    const Text fileFolder = absolute.substr(0, FolderPartLength(absolute));
    for (;;) {
        std::uint64_t freeBytes = 0, totalBytes = 0;
        if (!VolumeSpace(fileFolder, freeBytes, totalBytes)) break;
        const std::uint64_t reserve = totalBytes / 16 < (256u << 20) ? totalBytes / 16 : 256u << 20;
        if (freeBytes >= oldSize + reserve) break;
        if (!DropOldestOnVolumeOf(fileFolder, folder_, dropped_)) {
            givenUp_ = true;
            return Text();
        }
    }
    const Text backupFolder = BackupFolderFor(fileFolder);
    if (backupFolder.empty()) return Text();
    ClearFileFailure();
    ++next_;
    const Text backupPath = TextJoin({backupFolder, BackupName(next_)});
    const Text line =
        TextJoin({"P\t", IntToText(next_), "\t", IntToText(static_cast<std::int64_t>(newSize)),
                  "\t", Hex(checksum), "\t", Escape(absolute), "\t", Escape(backupPath), "\n"});
    if (!Append(*record_, line)) {
        givenUp_ = true;
        failure_ = LastFileFailure();
        return Text();
    }
    return backupPath;
}

Text UndoRecord::BackupFolderFor(const Text& fileFolder) {
    const auto known = backupFolders_.find(fileFolder);
    if (known != backupFolders_.end()) return known->second;
    // The entry's own folder where it is on the file's volume, else a folder of the user's at
    // the top of that volume, else the run's own undo folder: whichever first takes a second
    // name in the file's folder ("same volume" as the system sees it, mount points included).
    std::vector<Text> places = {folder_};
    if (!entryName_.empty()) {
        const Text top = VolumeTopOf(fileFolder);
        if (!top.empty()) {
            places.push_back(TextJoin({top, kVolumeStorePrefix, UserKey(), kPathSeparator}));
        }
        places.push_back(UndoFolderOf(label_.runFolder));
    }
    Text found;
    for (std::size_t i = 0; i < places.size() && found.empty(); ++i) {
        Text place = places[i];
        if (i > 0) {
            const bool made = i == 1 ? MakePrivateFolder(place.substr(0, place.size() - 1))
                                     : MakeHiddenFolder(place.substr(0, place.size() - 1));
            if (!made) continue;
            place = TextJoin({place, entryName_, kPathSeparator});
            if (!MakeHiddenFolder(place.substr(0, place.size() - 1))) continue;
        }
        if (CanLinkAcross(place, fileFolder)) {
            found = place;
        } else if (i > 0) {
            RemoveEmptyFolder(place.substr(0, place.size() - 1));
        }
    }
    if (found.empty()) failure_ = LastFileFailure();
    backupFolders_[fileFolder] = found;
    return found;
}

bool UndoRecord::OpenRecord() {
    if (record_) return true;
    if (recordFailed_) return false;
    ClearFileFailure();
    // An entry of the history: the rules make room for it first, and it takes the next
    // number by creating its folder (another program taking the same number at once makes
    // this one try the next). Where the history cannot be written, the run's own undo folder
    // keeps its record, in place of the one it had there.
    const Text history = HistoryFolder();
    if (MakeHistoryFolder(history)) {
        TrimHistory(history, dropped_);
        std::int64_t number = 1;
        for (const HistoryEntry& entry : ListHistory()) number = std::max(number, entry.number + 1);
        for (int tries = 0; tries < 100 && folder_.empty(); ++tries, ++number) {
            const Text folder = TextJoin({history, IntToText(number)});
            if (MakeNewFolder(folder)) {
                folder_ = TextJoin({folder, kPathSeparator});
                entryName_ = IntToText(number);
                number_ = number;
            } else if (!PathExists(folder)) {
                break;
            }
        }
    }
    if (folder_.empty()) {
        const Text own = UndoFolderOf(label_.runFolder);
        DropRecord(own);
        if (MakeHiddenFolder(own.substr(0, own.size() - 1))) folder_ = own;
    }
    const Text recordPath = TextJoin({folder_, kRecordName});
    record_ = !folder_.empty() && !PathExists(recordPath) ? OpenAppendFile(recordPath) : nullptr;
    if (!record_ || !Append(*record_, TextJoin({kRecordHeader, LabelLine(label_)}))) {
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
    return Append(
        *record_,
        TextJoin({"R\t", IntToText(next_), "\t", IntToText(static_cast<std::int64_t>(item.volume)),
                  "\t", IntToText(static_cast<std::int64_t>(item.index)), "\t",
                  Escape(AbsolutePath(oldPath)), "\t", Escape(AbsolutePath(newPath)), "\n"}));
}

bool UndoRecord::PrepareRelink(const Text& path, const Text& oldText, const Text& newText) {
    if (!OpenRecord()) return false;
    ++next_;
    ClearFileFailure();
    if (Append(*record_, TextJoin({"K\t", IntToText(next_), "\t", Escape(AbsolutePath(path)), "\t",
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
