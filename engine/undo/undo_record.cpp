// The record of a run that keeps backups, and the checksum of what it left.
#include <cstring>
#include <memory>

#include "record_format.h"
#include "undo_record.h"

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
