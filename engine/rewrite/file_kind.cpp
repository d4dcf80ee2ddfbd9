// How the file in hand spells its text (FileRewriter::KindOf): told by its head where that is
// enough, else by one more reading of the whole file, which counts texts on the way too.
#include <cstring>

#include "file_rewrite.h"

TextKind FileRewriter::KindOf(SourceFile& source) {
    if (kindOfFile_ == TextKind::Unknown) kindOfFile_ = ScanKind(source);
    if (kindOfFile_ == TextKind::Ansi) {
        // GBK's bytes may be Big5's: the text tells.
        const FileProblem other = ChineseReadingProblem(source);
        if (other == FileProblem::ReadsAsBig5) kindOfFile_ = TextKind::Big5;
        if (other == FileProblem::GbkOrBig5) kindOfFile_ = TextKind::GbkOrBig5;
    }
    return kindOfFile_;
}

TextKind FileRewriter::ScanKind(SourceFile& source) {
    switch (MarkOf(head_)) {
        case FileMark::Binary:
            return TextKind::Binary;
        case FileMark::Utf8Bom:
            return TextKind::Utf8;
        case FileMark::Utf16Le:
            return TextKind::Utf16Le;
        case FileMark::Utf16Be:
            return TextKind::Utf16Be;
        case FileMark::None:
            break;
    }
    FourByteCheck fourBytes;
    if (SourceSize(source) <= head_.size()) {
        // All in the head already: the four-byte check only for a file that is not UTF-8.
        Utf8Check utf8;
        utf8.Feed(head_);
        if (utf8.Valid()) return utf8.Ascii() ? TextKind::Ascii : TextKind::Utf8;
        fourBytes.Feed(head_, true);
        return fourBytes.Seen() ? TextKind::Gb18030 : TextKind::Ansi;
    }
    WholeFileScan scan;
    scan.fourBytes = &fourBytes;
    if (!ScanWholeFile(source, scan)) return TextKind::Unknown;
    return KindFromScan(scan);
}

TextKind FileRewriter::KindFromScan(const WholeFileScan& scan) {
    if (!scan.utf8.Valid()) {
        return scan.fourBytes && scan.fourBytes->Seen() ? TextKind::Gb18030 : TextKind::Ansi;
    }
    return scan.utf8.Ascii() ? TextKind::Ascii : TextKind::Utf8;
}

bool FileRewriter::ScanWholeFile(SourceFile& source, WholeFileScan& scan) {
    const std::uint64_t size = SourceSize(source);
    StartCounters(scan);
    if (!scratch_) scratch_.reset(new char[chunk_]);
    for (std::uint64_t offset = 0; offset < size;) {
        const std::uint64_t left = size - offset;
        const std::size_t want = left < chunk_ ? static_cast<std::size_t>(left) : chunk_;
        const char* chunk = scratch_.get();
        if (offset + want <= head_.size()) {
            chunk = head_.data() + offset;  // already read: a small file is read once only
        } else {
            std::size_t got = 0;
            if (!ReadSource(source, offset, scratch_.get(), want, got) || got < want) {
                return false;
            }
        }
        offset += want;
        Feed(scan, std::string_view(chunk, want), offset == size);
    }
    return true;
}

void FileRewriter::StartCounters(WholeFileScan& scan) {
    for (ChunkReplacer* counter : scan.counters) {
        if (!counter) continue;
        counter->SetPlacesToLeave(nullptr);  // they count what is found, whatever a run leaves
        counter->Start();
    }
}

void FileRewriter::Feed(WholeFileScan& scan, std::string_view chunk, bool last) {
    scan.utf8.Feed(chunk);
    if (scan.fourBytes) scan.fourBytes->Feed(chunk, last);
    NoOutput none;
    for (ChunkReplacer* counter : scan.counters) {
        if (!counter) continue;
        std::memcpy(counter->ReadSpace(), chunk.data(), chunk.size());
        counter->Consume(chunk.size(), last, none);
    }
}
