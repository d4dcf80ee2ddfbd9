// The rewrite of one file.
#include "file_rewrite.h"

#include <cstring>

#include "text_encoding.h"

// Receives the replaced stream of one file. The temporary file is created at the first match
// only, and the unchanged bytes in front of it are copied from the original then.
// With undo, the new content's size and checksum are taken on the way out.
class FileRewriter::TemporaryOutput : public ReplaceOutput {
  public:
    TemporaryOutput(SourceFile& source, bool allowed, bool forUndo = false)
        : source_(source), allowed_(allowed), forUndo_(forUndo) {}

    bool Begin(std::uint64_t prefixLength) override {
        if (!allowed_) return false;
        temporary_ = CreateTemporaryFor(source_);
        if (!temporary_ || !CopySourcePrefix(source_, *temporary_, prefixLength)) return Fail();
        written_ = prefixLength;
        // The unchanged bytes in front of the first match were copied by the system, unseen.
        return !forUndo_ || AddSourceBytes(source_, prefixLength, checksum_) || Fail();
    }
    bool Write(std::string_view bytes) override {
        if (!WriteTemporary(*temporary_, bytes)) return Fail();
        written_ += bytes.size();
        if (forUndo_) checksum_.Add(bytes);
        return true;
    }

    bool failed() const { return failed_; }
    TemporaryHandle Take() { return std::move(temporary_); }
    std::uint64_t written() const { return written_; }
    std::uint64_t checksum() const { return checksum_.Value(); }

  private:
    bool Fail() {
        failed_ = true;
        temporary_.reset();  // removes it: nothing half-written stays behind
        return false;
    }

    SourceFile& source_;
    const bool allowed_;
    const bool forUndo_;
    bool failed_ = false;
    TemporaryHandle temporary_;
    std::uint64_t written_ = 0;
    ContentChecksum checksum_;
};

namespace {

// Counts without writing anything.
class NoOutput : public ReplaceOutput {
  public:
    bool Begin(std::uint64_t) override { return false; }
    bool Write(std::string_view) override { return false; }
};

RewriteResult ChangedMeanwhile() {
    RewriteResult changed;
    changed.problem = FileProblem::Changed;
    return changed;
}

}  // namespace

struct FileRewriter::WholeFileScan {
    Utf8Check utf8;
    StreamReplacer* counters[1] = {nullptr};
};

FileRewriter::FileRewriter(std::string_view find, std::string_view replacement, MatchMode mode,
                           std::size_t chunk)
    : find_(find), replacement_(replacement), mode_(mode), chunk_(chunk > 0 ? chunk : 1) {
    if (mode_ != MatchMode::Unicode) return;
    utf8_.find = find_;
    utf8_.replacement = replacement_;
    utf8_.findOk = IsValidUtf8(find_);
    utf8_.replacementOk = IsValidUtf8(replacement_);
    ansi_.findOk = SpellInAnsiCodePage(find_, ansi_.find);
    ansi_.replacementOk = SpellInAnsiCodePage(replacement_, ansi_.replacement);
    for (Spelling* utf16 : {&utf16le_, &utf16be_}) {
        const bool bigEndian = utf16 == &utf16be_;
        utf16->findOk = SpellUtf16(find_, bigEndian, utf16->find);
        utf16->replacementOk = SpellUtf16(replacement_, bigEndian, utf16->replacement);
    }
}

StreamReplacer& FileRewriter::ReplacerFor(const std::string& find, const std::string& replacement,
                                          MatchBoundary boundary) {
    std::unique_ptr<StreamReplacer>& replacer = replacers_[{find, replacement, boundary}];
    if (!replacer) replacer = std::make_unique<StreamReplacer>(find, replacement, chunk_, boundary);
    return *replacer;
}

RewriteResult FileRewriter::Rewrite(SourceFile& source) {
    // The first bytes tell a BOM or a binary file.
    const std::uint64_t size = SourceSize(source);
    const std::size_t want = size < kHeadLength ? static_cast<std::size_t>(size) : kHeadLength;
    head_.resize(want);
    std::size_t got = 0;
    RewriteResult result;
    if (want > 0 && !ReadSource(source, 0, &head_[0], want, got)) {
        result.problem = FileProblem::Unreadable;
        return result;
    }
    if (got < want) {
        result.problem = FileProblem::Changed;
        return result;
    }
    return mode_ == MatchMode::Unicode ? RewriteText(source) : RewriteBytes(source);
}

RewriteResult FileRewriter::RewriteBytes(SourceFile& source) {
    if (MarkOf(head_) != FileMark::None) {
        return ReplaceThrough(source, ReplacerFor(find_, replacement_, MatchBoundary::AnyByte),
                              true);
    }
    // Taken for the ANSI code page until the whole file has been seen. Only when that passed
    // over an occurrence does it matter whether the file is UTF-8 after all, and only then is
    // the file read again to tell; nothing is put in place before that.
    const FileProblem permission = RewritePermission(source);
    const bool write = permission == FileProblem::None && !dryRun_;
    StreamReplacer& ansi = ReplacerFor(find_, replacement_, MatchBoundary::AnsiCharacter);
    TemporaryOutput ansiOutput(source, write, undo_ != nullptr);
    const RewriteResult streamed = Stream(source, ansi, ansiOutput);
    if (!streamed.read) return streamed;
    if (ansi.passedOver() > 0) {
        WholeFileScan scan;
        if (!ScanWholeFile(source, scan)) return ChangedMeanwhile();
        if (scan.utf8.Valid()) {
            ansiOutput.Take();  // dropped before the file is written again
            StreamReplacer& raw = ReplacerFor(find_, replacement_, MatchBoundary::AnyByte);
            TemporaryOutput rawOutput(source, write, undo_ != nullptr);
            const RewriteResult again = Stream(source, raw, rawOutput);
            return again.read ? Finish(source, raw, rawOutput, permission) : again;
        }
    }
    return Finish(source, ansi, ansiOutput, permission);
}

RewriteResult FileRewriter::RewriteText(SourceFile& source) {
    const FileMark mark = MarkOf(head_);
    switch (mark) {
        case FileMark::Binary: {
            RewriteResult leftAlone;
            leftAlone.read = true;
            return leftAlone;
        }
        case FileMark::Utf16Le:
            return ReplaceSpelled(source, utf16le_, MatchBoundary::EvenOffset);
        case FileMark::Utf16Be:
            return ReplaceSpelled(source, utf16be_, MatchBoundary::EvenOffset);
        case FileMark::Utf8Bom:
            return ReplaceSpelled(source, utf8_, MatchBoundary::AnyByte);
        case FileMark::None:
            break;
    }
    // ASCII, UTF-8 or the ANSI code page: only the whole file tells. A head that is not
    // UTF-8 settles it at once; otherwise the file is rewritten as UTF-8 and checked on the
    // way, and read once more only if it turns out otherwise.
    Utf8Check head;
    head.Feed(head_);
    if (!head.ValidSoFar() || find_.empty() || !utf8_.findOk) {
        return ReplaceSpelled(source, ansi_, MatchBoundary::AnsiCharacter);
    }
    // Short GBK texts can be valid UTF-8 by chance (说说 is CB B5 CB B5): where the text's
    // GBK bytes are valid UTF-8 too, that spelling is counted on the way as well.
    WholeFileScan scan;
    const bool bothReadings = ansi_.findOk && ansi_.find != utf8_.find && IsValidUtf8(ansi_.find);
    if (bothReadings) {
        scan.counters[0] = &ReplacerFor(ansi_.find, std::string(), MatchBoundary::AnsiCharacter);
    }
    const FileProblem permission = RewritePermission(source);
    StreamReplacer& utf8 = ReplacerFor(utf8_.find, utf8_.replacement, MatchBoundary::AnyByte);
    TemporaryOutput output(source, permission == FileProblem::None && !dryRun_, undo_ != nullptr);
    const RewriteResult streamed = Stream(source, utf8, output, &scan);
    if (!streamed.read) return streamed;
    const bool ansi = !scan.utf8.Valid() ||
                      (bothReadings && scan.counters[0]->places() > 0 && utf8.places() == 0);
    if (ansi) {
        output.Take();  // the UTF-8 guess is dropped before the file is written again
        return ReplaceSpelled(source, ansi_, MatchBoundary::AnsiCharacter);
    }
    if (bothReadings && scan.counters[0]->places() > 0) {
        RewriteResult ambiguous;
        ambiguous.read = true;
        ambiguous.places = utf8.places();
        ambiguous.problem = FileProblem::AmbiguousEncoding;
        return ambiguous;
    }
    // Pure ASCII takes the UTF-8 spelling too: a non-ASCII replacement makes the file UTF-8.
    return Finish(source, utf8, output, permission);
}

RewriteResult FileRewriter::ReplaceSpelled(SourceFile& source, const Spelling& spelling,
                                           MatchBoundary boundary) {
    if (!spelling.findOk || find_.empty()) {
        RewriteResult noMatch;  // a text the file cannot spell occurs nowhere in it
        noMatch.read = true;
        return noMatch;
    }
    StreamReplacer& replacer = ReplacerFor(spelling.find, spelling.replacement, boundary);
    if (!spelling.replacementOk) {
        // The file holds the text but could not hold the replacement: left as it was, named.
        return ReplaceThrough(source, replacer, false, FileProblem::ReplacementUnspellable);
    }
    return ReplaceThrough(source, replacer, true);
}

bool FileRewriter::ScanWholeFile(SourceFile& source, WholeFileScan& scan) {
    const std::uint64_t size = SourceSize(source);
    for (StreamReplacer* counter : scan.counters) {
        if (counter) counter->Start();
    }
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

void FileRewriter::Feed(WholeFileScan& scan, std::string_view chunk, bool last) {
    scan.utf8.Feed(chunk);
    NoOutput none;
    for (StreamReplacer* counter : scan.counters) {
        if (!counter) continue;
        std::memcpy(counter->ReadSpace(), chunk.data(), chunk.size());
        counter->Consume(chunk.size(), last, none);
    }
}

RewriteResult FileRewriter::ReplaceThrough(SourceFile& source, StreamReplacer& replacer, bool write,
                                           FileProblem refusal) {
    FileProblem permission = RewritePermission(source);
    if (permission == FileProblem::None) permission = refusal;
    TemporaryOutput output(source, write && permission == FileProblem::None && !dryRun_,
                           undo_ != nullptr);
    RewriteResult result = Stream(source, replacer, output);
    return result.read ? Finish(source, replacer, output, permission) : result;
}

RewriteResult FileRewriter::Stream(SourceFile& source, StreamReplacer& replacer,
                                   ReplaceOutput& output, WholeFileScan* scan) {
    // Exactly the size the file had when it was opened is read: a file that grows meanwhile
    // is caught by the check before the swap, one that shrinks by a short read here.
    RewriteResult result;
    const std::uint64_t size = SourceSize(source);
    replacer.Start();
    std::uint64_t offset = 0;
    for (;;) {
        const std::uint64_t left = size - offset;
        const std::size_t want = left < replacer.ReadCapacity() ? static_cast<std::size_t>(left)
                                                                : replacer.ReadCapacity();
        std::size_t got = 0;
        if (offset == 0 && want <= head_.size()) {
            // A small file is all in the head already: not read a second time.
            std::memcpy(replacer.ReadSpace(), head_.data(), want);
            got = want;
        } else if (want > 0 && !ReadSource(source, offset, replacer.ReadSpace(), want, got)) {
            result.problem = FileProblem::Unreadable;
            return result;
        }
        if (got < want) {
            result.problem = FileProblem::Changed;
            return result;
        }
        offset += got;
        if (scan) Feed(*scan, std::string_view(replacer.ReadSpace(), got), offset == size);
        replacer.Consume(got, offset == size, output);
        if (offset == size) break;
    }
    result.read = true;
    result.places = replacer.places();
    return result;
}

RewriteResult FileRewriter::Finish(SourceFile& source, const StreamReplacer& replacer,
                                   TemporaryOutput& output, FileProblem permission) {
    RewriteResult result;
    result.read = true;
    result.places = replacer.places();
    if (result.places == 0) {
        // Unchanged content is still written back, as every treated file is; the bytes still
        // at hand are enough for that, whatever the file's size.
        if (!dryRun_ && permission == FileProblem::None) {
            RunBeforeReplaceHook(source);
            OverwriteSourceInPlace(source, replacer.lastWindowOffset(), replacer.lastWindow());
        }
        return result;
    }
    if (permission != FileProblem::None) {
        result.problem = permission;
    } else if (dryRun_) {
        result.replaced = true;
    } else if (output.failed()) {
        result.problem = FileProblem::WriteFailed;
    } else {
        SwapBackup backup;
        if (undo_) {
            backup.path = undo_->PrepareBackup(SourceTargetText(source), SourceSize(source),
                                               output.written(), output.checksum());
        }
        RunBeforeReplaceHook(source);
        result.problem = SwapIntoPlace(source, output.Take(), &result.nowInPlace, &backup);
        result.replaced = result.problem == FileProblem::None;
        result.backupKept = backup.kept;
        if (undo_ && result.replaced) undo_->Commit(backup, result.nowInPlace);
    }
    return result;
}
