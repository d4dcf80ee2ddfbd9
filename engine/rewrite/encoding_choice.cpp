// The rewrite of one file, by encoding: which of the replacers (replacer_choice.h) reads it, on
// which character boundaries they match, and when the whole file must be seen before that is
// known.
#include "file_rewrite.h"

#include "chinese_evidence.h"
#include "temporary_output.h"
#include "text_encoding.h"

namespace {

RewriteResult ChangedMeanwhile() {
    RewriteResult changed;
    changed.problem = FileProblem::Changed;
    return changed;
}

}  // namespace

RewriteResult FileRewriter::RewriteBytes(SourceFile& source) {
    if (MarkOf(head_) != FileMark::None) {
        return ReplaceThrough(source,
                              replacers_.Literal(replacers_.pairs(), MatchBoundary::AnyByte), true);
    }
    // Taken for the ANSI code page until the whole file has been seen. Only when that passed
    // over an occurrence does it matter whether the file is UTF-8 after all, and only then is
    // the file read again to tell; nothing is put in place before that.
    const FileProblem permission = RewritePermission(source);
    const bool write = permission == FileProblem::None && !dryRun_;
    ChunkReplacer& ansi = replacers_.Literal(replacers_.pairs(), MatchBoundary::AnsiCharacter);
    TemporaryOutput ansiOutput(source, write, keepsOld_);
    FourByteCheck fourBytes;
    WholeFileScan scan;
    const bool scanned = KindWanted(source);
    if (scanned) scan.fourBytes = &fourBytes;
    const RewriteResult streamed = Stream(source, ansi, ansiOutput, scanned ? &scan : nullptr);
    if (!streamed.read) return streamed;
    if (scanned) kindOfFile_ = KindFromScan(scan);
    if (ansi.passedOver() > 0) {
        if (!scanned && !ScanWholeFile(source, scan)) return ChangedMeanwhile();
        if (scan.utf8.Valid()) {
            ansiOutput.Take();  // dropped before the file is written again
            ChunkReplacer& raw = replacers_.Literal(replacers_.pairs(), MatchBoundary::AnyByte);
            TemporaryOutput rawOutput(source, write, keepsOld_);
            const RewriteResult again = Stream(source, raw, rawOutput);
            return again.read ? Finish(source, raw, rawOutput, permission) : again;
        }
    }
    return Finish(source, ansi, ansiOutput, permission);
}

FileProblem FileRewriter::ChineseReadingProblem(SourceFile& source) {
    if (terms_ && terms_->readAs) {
        return *terms_->readAs == Encoding::Big5 ? FileProblem::ReadsAsBig5 : FileProblem::None;
    }
    // Only where the ANSI code page is GBK's: Big5 is the other Chinese code page whose files
    // look the same.
    const unsigned codePage = AnsiCodePageNumber();
    if (codePage != 936 && codePage != 54936) return FileProblem::None;
    if (chineseReadingKnown_) return chineseReading_;
    ChineseEvidence evidence(AnsiCodePageTable(), Big5Table());
    evidence.Feed(head_);
    // A head of ASCII (a web page's scripts and styles) tells nothing: the text after it is
    // read too, a character boundary at a time, until one reading is far ahead or a bounded
    // amount has been read.
    constexpr std::uint64_t kMostRead = 1u << 20;
    const std::uint64_t size = SourceSize(source);
    std::uint64_t offset = 0;
    if (size > head_.size() && !evidence.Settled()) {
        evidence = ChineseEvidence(AnsiCodePageTable(), Big5Table());
        std::string chunk;
        while (offset < size && offset < kMostRead && !evidence.Settled()) {
            const std::uint64_t left = size - offset;
            const std::size_t want =
                left < (64u << 10) ? static_cast<std::size_t>(left) : 64u << 10;
            chunk.resize(want);
            std::size_t got = 0;
            if (!ReadSource(source, offset, &chunk[0], want, got) || got == 0) break;
            chunk.resize(got);
            // Up to the last character that ends inside the chunk (all of it at the file's end).
            std::size_t end = 0;
            for (std::size_t at = 0; at < got;) {
                const std::size_t length = AnsiCharacterLength(chunk, at);
                if (at + length > got ||
                    (at + kAnsiLongestCharacter > got && offset + got < size && length == 1 &&
                     IsAnsiLeadByte(static_cast<unsigned char>(chunk[at])))) {
                    break;
                }
                at += length;
                end = at;
            }
            if (end == 0) break;
            evidence.Feed(std::string_view(chunk).substr(0, end));
            offset += end;
        }
    }
    chineseReadingKnown_ = true;
    switch (evidence.Verdict()) {
        case ChineseVerdict::Big5:
            chineseReading_ = FileProblem::ReadsAsBig5;
            break;
        case ChineseVerdict::GbkOrBig5:
            chineseReading_ = FileProblem::GbkOrBig5;
            break;
        case ChineseVerdict::Gbk:
            chineseReading_ = FileProblem::None;
            break;
    }
    return chineseReading_;
}

RewriteResult FileRewriter::ReplaceAnsi(SourceFile& source) {
    // Text mode spells the texts as the file does: a Big5 file gets them in Big5 (in GBK it
    // would be searched, and written, as other characters). One that may be either, and a
    // file the user says is UTF-8 although it is not, are left and named.
    const FileProblem other = terms_ && terms_->readAs && *terms_->readAs == Encoding::Utf8
                                  ? FileProblem::NotTextOfItsEncoding
                                  : ChineseReadingProblem(source);
    if (other == FileProblem::None) {
        return ReplaceSpelled(source, replacers_.ansi(), MatchBoundary::AnsiCharacter);
    }
    if (other == FileProblem::ReadsAsBig5) {
        big5File_ = true;
        return ReplaceSpelled(source, replacers_.big5(), MatchBoundary::AnsiCharacter);
    }
    // Not searched: named, and counted as no file read.
    RewriteResult left;
    left.problem = other;
    return left;
}

RewriteResult FileRewriter::ConvertAnsi(SourceFile& source) {
    if (terms_ && terms_->readAs && *terms_->readAs == Encoding::Utf8) {
        return ConvertOnly(source, Encoding::Utf8);  // its first byte that is no UTF-8 named
    }
    const FileProblem other = ChineseReadingProblem(source);
    if (other == FileProblem::None) return ConvertOnly(source, Encoding::Ansi);
    // Clearly Big5: converted as what it is. Where too little tells, nothing is.
    if (other == FileProblem::ReadsAsBig5) return ConvertOnly(source, Encoding::Big5);
    RewriteResult left;
    left.read = true;
    left.conversionDue = true;  // named as a file to convert that was left
    left.problem = other;
    return left;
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
            return ReplaceSpelled(source, replacers_.utf16(false), MatchBoundary::EvenOffset);
        case FileMark::Utf16Be:
            return ReplaceSpelled(source, replacers_.utf16(true), MatchBoundary::EvenOffset);
        case FileMark::Utf8Bom:
            return ReplaceSpelled(source, replacers_.utf8(), MatchBoundary::AnyByte);
        case FileMark::None:
            break;
    }
    // ASCII, UTF-8 or the ANSI code page: only the whole file tells. A head that is not
    // UTF-8 settles it at once; otherwise the file is rewritten as UTF-8 and checked on the
    // way, and read once more only if it turns out otherwise.
    Utf8Check head;
    head.Feed(head_);
    if (convert_ && !replacers_.utf8().anyFind) {
        // Only a conversion: taken as UTF-8 until a byte says otherwise.
        if (!head.ValidSoFar()) return ConvertAnsi(source);
        if (target_ == Encoding::Utf8) {
            WholeFileScan scan;
            if (!ScanWholeFile(source, scan)) return ChangedMeanwhile();
            RewriteResult asIs;
            asIs.read = true;
            return scan.utf8.Valid() ? asIs : ConvertAnsi(source);
        }
        const RewriteResult asUtf8 = ConvertOnly(source, Encoding::Utf8);
        if (asUtf8.problem != FileProblem::NotTextOfItsEncoding) return asUtf8;
        return ConvertAnsi(source);
    }
    // Without a find text only a conversion needs to know which of them it is.
    if (!head.ValidSoFar() || (!replacers_.utf8().anyFind && !convert_)) {
        return ReplaceAnsi(source);
    }
    // Short GBK texts can be valid UTF-8 by chance (说说 is CB B5 CB B5): where a text's GBK
    // bytes are valid UTF-8 too, that spelling is counted on the way as well.
    WholeFileScan scan;
    const bool bothReadings = replacers_.anyAnsiLikeUtf8();
    if (bothReadings) {
        scan.counters[0] =
            &replacers_.Literal(replacers_.ansiLikeUtf8(), MatchBoundary::AnsiCharacter);
    }
    const FileProblem permission = RewritePermission(source);
    ChunkReplacer& utf8 = replacers_.Literal(replacers_.utf8().pairs, MatchBoundary::AnyByte);
    TemporaryOutput output(source, permission == FileProblem::None && !dryRun_, keepsOld_,
                           TranscoderFor(Encoding::Utf8));
    const RewriteResult streamed = Stream(source, utf8, output, &scan);
    if (!streamed.read) return streamed;
    // Matches found, not replaced: one the run chose to leave still tells the spelling.
    const bool ansi = !scan.utf8.Valid() ||
                      (bothReadings && scan.counters[0]->places() > 0 && utf8.matchesFound() == 0);
    if (ansi) {
        output.Take();  // the UTF-8 guess is dropped before the file is written again
        return ReplaceAnsi(source);
    }
    if (bothReadings && scan.counters[0]->places() > 0) {
        RewriteResult ambiguous;
        ambiguous.read = true;
        ambiguous.places = utf8.places();
        ambiguous.problem = FileProblem::AmbiguousEncoding;
        return ambiguous;
    }
    // Pure ASCII takes the UTF-8 spelling too: a non-ASCII replacement makes the file UTF-8.
    unspellable_ = &replacers_.utf8().unspellable;
    const RewriteResult finished = Finish(source, utf8, output, permission);
    unspellable_ = nullptr;
    return finished;
}

RewriteResult FileRewriter::ReplaceSpelled(SourceFile& source,
                                           const ReplacerChoice::Spelling& spelling,
                                           MatchBoundary boundary) {
    if (!spelling.anyFind && convert_) {
        const FileMark mark = MarkOf(head_);
        return ConvertOnly(source, mark == FileMark::Utf16Le   ? Encoding::Utf16Le
                                   : mark == FileMark::Utf16Be ? Encoding::Utf16Be
                                   : mark == FileMark::Utf8Bom ? Encoding::Utf8Bom
                                   : big5File_                 ? Encoding::Big5
                                                               : Encoding::Ansi);
    }
    if (!spelling.anyFind) {
        RewriteResult noMatch;  // a text the file cannot spell occurs nowhere in it
        noMatch.read = true;
        return noMatch;
    }
    return ReplaceUnlessUnspellable(source, replacers_.Literal(spelling.pairs, boundary),
                                    spelling.unspellable);
}

RewriteResult FileRewriter::ReplaceUnlessUnspellable(SourceFile& source, ChunkReplacer& replacer,
                                                     const std::vector<char>& unspellable) {
    bool anySpellable = false;
    for (const char refused : unspellable) anySpellable = anySpellable || !refused;
    if (!anySpellable) {
        // Whatever matches, the file could not hold its replacement: it is only counted, left
        // as it was and named.
        return ReplaceThrough(source, replacer, false, FileProblem::ReplacementUnspellable);
    }
    unspellable_ = &unspellable;
    const RewriteResult result = ReplaceThrough(source, replacer, true);
    unspellable_ = nullptr;
    return result;
}

RewriteResult FileRewriter::RewriteWithPattern(SourceFile& source) {
    switch (MarkOf(head_)) {
        case FileMark::Binary: {
            RewriteResult leftAlone;
            leftAlone.read = true;
            return leftAlone;
        }
        case FileMark::Utf16Le:
            return ReplaceByPattern(source, TextUnits::Utf16Le, 2);
        case FileMark::Utf16Be:
            return ReplaceByPattern(source, TextUnits::Utf16Be, 2);
        case FileMark::Utf8Bom:
            return ReplaceByPattern(source, TextUnits::Utf8, 3);
        case FileMark::None:
            break;
    }
    // ASCII, UTF-8 or the ANSI code page, as in text mode: a head that is not UTF-8 settles
    // it; otherwise the file is rewritten as UTF-8, checked on the way, and read once more as
    // the ANSI code page only if it turns out not to be UTF-8.
    Utf8Check head;
    head.Feed(head_);
    if (!head.ValidSoFar() || !replacers_.rule()->pattern) return ReplaceAnsiByPattern(source);
    const std::vector<char>* unspellable = nullptr;
    PatternReplacer& utf8 = replacers_.Pattern(TextUnits::Utf8, 0, false, unspellable);
    WholeFileScan scan;
    const FileProblem permission = RewritePermission(source);
    TemporaryOutput output(source, permission == FileProblem::None && !dryRun_, keepsOld_,
                           TranscoderFor(Encoding::Utf8));
    const RewriteResult streamed = Stream(source, utf8, output, &scan);
    if (!streamed.read) return streamed;
    if (!scan.utf8.Valid()) {
        output.Take();  // the UTF-8 guess is dropped before the file is written again
        return ReplaceAnsiByPattern(source);
    }
    unspellable_ = unspellable;
    const RewriteResult finished = Finish(source, utf8, output, permission);
    unspellable_ = nullptr;
    return finished;
}

RewriteResult FileRewriter::ReplaceAnsiByPattern(SourceFile& source) {
    // The pattern reads the file's characters through the table of what it reads as: a Big5
    // file through Big5's (through GBK's it would be read, and written, as other characters).
    // One that may be either is left.
    const FileProblem other = ChineseReadingProblem(source);
    if (other == FileProblem::None) return ReplaceByPattern(source, TextUnits::Ansi, 0);
    if (other == FileProblem::ReadsAsBig5) {
        big5File_ = true;
        return ReplaceByPattern(source, TextUnits::Ansi, 0, true);
    }
    RewriteResult left;  // not searched: named, and counted as no file read
    left.problem = other;
    return left;
}

RewriteResult FileRewriter::ReplaceByPattern(SourceFile& source, TextUnits units, std::size_t skip,
                                             bool big5) {
    if (!replacers_.rule()->pattern) {
        RewriteResult noMatch;  // an empty find text matches nothing
        noMatch.read = true;
        return noMatch;
    }
    const std::vector<char>* unspellable = nullptr;
    PatternReplacer& replacer = replacers_.Pattern(units, skip, big5, unspellable);
    return ReplaceUnlessUnspellable(source, replacer, *unspellable);
}
