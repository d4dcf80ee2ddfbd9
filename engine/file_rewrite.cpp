// The rewrite of one file.
#include "file_rewrite.h"

#include <cstring>

#include "text_encoding.h"

// Receives the replaced stream of one file. The temporary file is created at the first match
// only, and the unchanged bytes in front of it are copied from the original then.
class FileRewriter::TemporaryOutput : public ReplaceOutput {
  public:
    TemporaryOutput(SourceFile& source, bool allowed) : source_(source), allowed_(allowed) {}

    bool Begin(std::uint64_t prefixLength) override {
        if (!allowed_) return false;
        temporary_ = CreateTemporaryFor(source_);
        if (!temporary_ || !CopySourcePrefix(source_, *temporary_, prefixLength)) return Fail();
        return true;
    }
    bool Write(std::string_view bytes) override {
        return WriteTemporary(*temporary_, bytes) || Fail();
    }

    bool failed() const { return failed_; }
    TemporaryHandle Take() { return std::move(temporary_); }

  private:
    bool Fail() {
        failed_ = true;
        temporary_.reset();  // removes it: nothing half-written stays behind
        return false;
    }

    SourceFile& source_;
    const bool allowed_;
    bool failed_ = false;
    TemporaryHandle temporary_;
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
    StreamReplacer* counters[2] = {nullptr, nullptr};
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
    TemporaryOutput ansiOutput(source, write);
    const RewriteResult streamed = Stream(source, ansi, ansiOutput);
    if (!streamed.read) return streamed;
    if (ansi.passedOver() > 0) {
        WholeFileScan scan;
        if (!ScanWholeFile(source, scan)) return ChangedMeanwhile();
        if (scan.utf8.Valid()) {
            StreamReplacer& raw = ReplacerFor(find_, replacement_, MatchBoundary::AnyByte);
            TemporaryOutput rawOutput(source, write);
            const RewriteResult again = Stream(source, raw, rawOutput);
            return again.read ? Finish(source, raw, rawOutput, permission) : again;
        }
    }
    return Finish(source, ansi, ansiOutput, permission);
}

RewriteResult FileRewriter::RewriteText(SourceFile& source) {
    const FileMark mark = MarkOf(head_);
    const Spelling* spelling = &utf8_;
    MatchBoundary boundary = MatchBoundary::AnyByte;
    switch (mark) {
        case FileMark::Binary: {
            RewriteResult leftAlone;
            leftAlone.read = true;
            return leftAlone;
        }
        case FileMark::Utf16Le:
        case FileMark::Utf16Be:
            spelling = mark == FileMark::Utf16Le ? &utf16le_ : &utf16be_;
            boundary = MatchBoundary::EvenOffset;
            break;
        case FileMark::Utf8Bom:
            break;
        case FileMark::None: {
            // ASCII, UTF-8 or the ANSI code page: only the whole file tells. Short GBK texts
            // can be valid UTF-8 by chance (说说 is CB B5 CB B5), so where the text's GBK
            // bytes are valid UTF-8 too, both spellings are counted on the way.
            WholeFileScan scan;
            const bool bothReadings =
                ansi_.findOk && !find_.empty() && ansi_.find != find_ && IsValidUtf8(ansi_.find);
            if (bothReadings) {
                scan.counters[0] = &ReplacerFor(utf8_.find, std::string(), MatchBoundary::AnyByte);
                scan.counters[1] =
                    &ReplacerFor(ansi_.find, std::string(), MatchBoundary::AnsiCharacter);
            }
            if (!ScanWholeFile(source, scan)) return ChangedMeanwhile();
            if (!scan.utf8.Valid()) {
                spelling = &ansi_;
                boundary = MatchBoundary::AnsiCharacter;
            } else if (bothReadings && scan.counters[1]->places() > 0) {
                if (scan.counters[0]->places() > 0) {
                    RewriteResult ambiguous;
                    ambiguous.read = true;
                    ambiguous.places = scan.counters[0]->places();
                    ambiguous.problem = FileProblem::AmbiguousEncoding;
                    return ambiguous;
                }
                spelling = &ansi_;
                boundary = MatchBoundary::AnsiCharacter;
            }
            // Pure ASCII and UTF-8 both take the UTF-8 spelling: a non-ASCII replacement in
            // an ASCII file makes it UTF-8.
            break;
        }
    }
    if (!spelling->findOk || find_.empty()) {
        RewriteResult noMatch;  // a text the file cannot spell occurs nowhere in it
        noMatch.read = true;
        return noMatch;
    }
    StreamReplacer& replacer = ReplacerFor(spelling->find, spelling->replacement, boundary);
    if (!spelling->replacementOk) {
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
    NoOutput none;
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
        scan.utf8.Feed(std::string_view(chunk, want));
        for (StreamReplacer* counter : scan.counters) {
            if (!counter) continue;
            std::memcpy(counter->ReadSpace(), chunk, want);
            counter->Consume(want, offset == size, none);
        }
    }
    return true;
}

RewriteResult FileRewriter::ReplaceThrough(SourceFile& source, StreamReplacer& replacer, bool write,
                                           FileProblem refusal) {
    FileProblem permission = RewritePermission(source);
    if (permission == FileProblem::None) permission = refusal;
    TemporaryOutput output(source, write && permission == FileProblem::None && !dryRun_);
    RewriteResult result = Stream(source, replacer, output);
    return result.read ? Finish(source, replacer, output, permission) : result;
}

RewriteResult FileRewriter::Stream(SourceFile& source, StreamReplacer& replacer,
                                   ReplaceOutput& output) {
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
        if (want > 0 && !ReadSource(source, offset, replacer.ReadSpace(), want, got)) {
            result.problem = FileProblem::Unreadable;
            return result;
        }
        if (got < want) {
            result.problem = FileProblem::Changed;
            return result;
        }
        offset += got;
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
        RunBeforeReplaceHook(source);
        result.problem = SwapIntoPlace(source, output.Take(), &result.nowInPlace);
        result.replaced = result.problem == FileProblem::None;
    }
    return result;
}
