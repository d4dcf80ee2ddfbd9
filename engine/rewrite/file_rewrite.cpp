// The rewrite of one file: the stream through the replacer and the result put in place (which
// replacer each kind of file gets is encoding_choice.cpp, out of replacer_choice.h).
#include "file_rewrite.h"

#include <cstring>
#include <optional>

#include "conversion_end.h"
#include "temporary_output.h"
#include "text_encoding.h"

namespace {

// pairOf: the pair of each of the replacer's alternatives, where a pair became several.
void CountPlaces(const ChunkReplacer& replacer, RewriteResult& result,
                 const std::vector<std::size_t>* pairOf) {
    result.places = replacer.places();
    if (replacer.pairCount() < 2) return;
    if (pairOf && pairOf->size() == replacer.pairCount()) {
        result.pairPlaces.assign(pairOf->back() + 1, 0);
        for (std::size_t alternative = 0; alternative < pairOf->size(); ++alternative) {
            result.pairPlaces[(*pairOf)[alternative]] += replacer.placesOf(alternative);
        }
        return;
    }
    result.pairPlaces.resize(replacer.pairCount());
    for (std::size_t pair = 0; pair < result.pairPlaces.size(); ++pair) {
        result.pairPlaces[pair] = replacer.placesOf(pair);
    }
}

}  // namespace

FileRewriter::FileRewriter(std::vector<TextPair> pairs, MatchMode mode, std::size_t chunk)
    : replacers_(std::move(pairs), mode, chunk), chunk_(replacers_.chunk()) {}

FileRewriter::FileRewriter(std::string_view find, std::string_view replacement, MatchMode mode,
                           std::size_t chunk)
    : FileRewriter(std::vector<TextPair>{{std::string(find), std::string(replacement)}}, mode,
                   chunk) {}

FileRewriter::FileRewriter(const PatternRule& rule, std::size_t chunk)
    : replacers_(rule, chunk), chunk_(replacers_.chunk()) {}

RewriteResult FileRewriter::DryPass(SourceFile& source, const FileTerms& terms) {
    const bool dryRun = dryRun_;
    dryRun_ = true;
    RewriteResult result = std::move(Prepare(source, terms).result);
    dryRun_ = dryRun;
    return result;
}

PreparedFile FileRewriter::Prepare(SourceFile& source, const FileTerms& terms) {
    // The terms hold for this file only.
    struct TermsInHand {
        const FileTerms*& held;
        ~TermsInHand() { held = nullptr; }
    } inHand{terms_};
    terms_ = &terms;
    kindOfFile_ = TextKind::Unknown;
    big5File_ = false;
    heldDiffOf_ = nullptr;
    chineseReadingKnown_ = false;
    pending_ = PreparedFile();
    ClearFileFailure();
    // The first bytes tell a BOM or a binary file.
    const std::uint64_t size = SourceSize(source);
    const std::size_t want = size < kHeadLength ? static_cast<std::size_t>(size) : kHeadLength;
    head_.resize(want);
    std::size_t got = 0;
    PreparedFile prepared;
    if (want > 0 && !ReadSource(source, 0, &head_[0], want, got)) {
        prepared.result.problem = FileProblem::Unreadable;
        prepared.result.failure = LastFileFailure();
        return prepared;
    }
    if (got < want) {
        prepared.result.problem = FileProblem::Changed;
        return prepared;
    }
    RewriteResult found = replacers_.rule()                         ? RewriteWithPattern(source)
                          : replacers_.mode() == MatchMode::Unicode ? RewriteText(source)
                                                                    : RewriteBytes(source);
    // Only in a dry run: after a swap the original is no longer at hand.
    // A file left for how it reads says so in 编码 too ("GBK?", "Big5").
    const bool readingLeft =
        found.problem == FileProblem::ReadsAsBig5 || found.problem == FileProblem::GbkOrBig5;
    if (tellKind_ && dryRun_ && (found.places > 0 || found.converted || readingLeft)) {
        found.kind = KindOf(source);
    }
    if (CausedBySystem(found.problem)) found.failure = LastFileFailure();
    prepared = std::move(pending_);
    pending_ = PreparedFile();
    prepared.result = std::move(found);
    return prepared;
}

RewriteResult FileRewriter::ReplaceThrough(SourceFile& source, ChunkReplacer& replacer, bool write,
                                           FileProblem refusal) {
    FileProblem permission = RewritePermission(source);
    if (permission == FileProblem::None) permission = refusal;
    TemporaryOutput output(source, write && permission == FileProblem::None && !dryRun_, keepsOld_,
                           TranscoderFor(EncodingReadBy(replacer)));
    FourByteCheck fourBytes;
    WholeFileScan scan;
    const bool tellsKind = KindWanted(source);
    if (tellsKind) scan.fourBytes = &fourBytes;
    RewriteResult result = Stream(source, replacer, output, tellsKind ? &scan : nullptr);
    if (tellsKind && result.read) kindOfFile_ = KindFromScan(scan);
    return result.read ? Finish(source, replacer, output, permission) : result;
}

bool FileRewriter::KindWanted(SourceFile& source) const {
    // Where the file's kind will be asked (a preview's 编码, a diff's way of showing the
    // text), it is taken from the pass that matches instead of a reading of its own. A small
    // file is told from its head alone.
    return ((tellKind_ && dryRun_) || terms_->diff) && MarkOf(head_) == FileMark::None &&
           SourceSize(source) > head_.size();
}

namespace {

// The diff of a file that is all in its head, made by the pass that matches it: begun at the
// first match (every byte before it is at hand), so that a file without one costs nothing.
// Start: FileDiff*() (a template, not a std::function: no allocation per file).
template <typename Start>
class DiffFromFirstMatch final : public MatchObserver {
  public:
    explicit DiffFromFirstMatch(Start start) : start_(std::move(start)) {}
    void OnMatch(std::uint64_t offset, std::uint64_t length,
                 std::string_view replacement) override {
        if (!begun_) {
            begun_ = true;
            diff_ = start_();
        }
        if (diff_) diff_->OnMatch(offset, length, replacement);
    }
    FileDiff* diff() const { return diff_; }

  private:
    Start start_;
    bool begun_ = false;
    FileDiff* diff_ = nullptr;
};

}  // namespace

RewriteResult FileRewriter::Stream(SourceFile& source, ChunkReplacer& replacer,
                                   ReplaceOutput& output, WholeFileScan* scan, FileDiff* diff) {
    // Exactly the size the file had when it was opened is read: a file that grows meanwhile
    // is caught by the check before the swap, one that shrinks by a short read here.
    RewriteResult result;
    const std::uint64_t size = SourceSize(source);
    // A pass of its own for the diff (ShowDiff), or the pass that matches: a small file's diff
    // is made on the way and held until the file turns out to be rewritten.
    const bool diffPass = diff != nullptr;
    if (!diffPass) heldDiffOf_ = nullptr;
    const auto startHeldDiff = [this, &source, &replacer, size]() {
        FileDiff* held = StartDiff(source, replacer);
        if (held) {
            held->Hold();
            held->FeedAll(std::string_view(head_.data(), static_cast<std::size_t>(size)));
        }
        return held;
    };
    std::optional<DiffFromFirstMatch<decltype(startHeldDiff)>> firstMatch;
    if (!diffPass && terms_->diff && size <= head_.size()) {
        firstMatch.emplace(startHeldDiff);
        replacer.SetMatchObserver(&*firstMatch);
    }
    struct ObserverOff {
        ChunkReplacer& replacer;
        bool set;
        ~ObserverOff() {
            if (set) replacer.SetMatchObserver(nullptr);
        }
    } observerOff{replacer, firstMatch.has_value()};
    replacer.SetPlacesToLeave(terms_->leave);
    replacer.Start();
    // The counters of a scan are this file's alone: they begin again with it.
    if (scan) StartCounters(*scan);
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
        // A dry run (a preview) that is stopped ends inside a large file too; it has written
        // nothing, and the file it leaves unread is reported nowhere.
        if (dryRun_ && StopAsked()) return RewriteResult();
        if (scan) Feed(*scan, std::string_view(replacer.ReadSpace(), got), offset == size);
        if (diffPass && diff->Stopped()) {
            // The diff has ended (a line too long to show): the rest would be read for nothing.
            result.read = true;
            return result;
        }
        if (diff) diff->Feed(std::string_view(replacer.ReadSpace(), got));
        replacer.Consume(got, offset == size, output);
        if (diff) diff->SettleTo(replacer.settled());
        if (replacer.failure() != StreamFailure::None) {
            // Given up (a runaway pattern, an overlong match): left as it was, and named.
            result.problem = replacer.failure() == StreamFailure::MatchTooLong
                                 ? FileProblem::MatchTooLong
                                 : FileProblem::PatternTooSlow;
            return result;
        }
        if (offset == size) break;
    }
    result.read = true;
    CountPlaces(replacer, result,
                replacers_.rule() ? &replacers_.rule()->pairOfAlternative : nullptr);
    if (firstMatch && firstMatch->diff()) {
        firstMatch->diff()->Finish();
        heldDiffOf_ = &replacer;
    }
    return result;
}

Encoding FileRewriter::EncodingReadBy(const ChunkReplacer& replacer) const {
    switch (MarkOf(head_)) {
        case FileMark::Utf8Bom:
            return Encoding::Utf8Bom;
        case FileMark::Utf16Le:
            return Encoding::Utf16Le;
        case FileMark::Utf16Be:
            return Encoding::Utf16Be;
        case FileMark::Binary:
        case FileMark::None:
            break;
    }
    if (!replacer.readsAnsi()) return Encoding::Utf8;
    return big5File_ ? Encoding::Big5 : Encoding::Ansi;
}

std::unique_ptr<Transcoder> FileRewriter::TranscoderFor(Encoding source) const {
    // Every ANSI file reads as GB18030 already.
    const bool same =
        source == target_ || (source == Encoding::Ansi && target_ == Encoding::Gb18030);
    if (!convert_ || same || MarkOf(head_) == FileMark::Binary) return nullptr;
    // Big5's table is made only for a run that meets Big5.
    const bool big5 = source == Encoding::Big5 || target_ == Encoding::Big5;
    return std::make_unique<Transcoder>(source, target_, BomLength(MarkOf(head_)),
                                        AnsiCodePageTable(), big5 ? Big5Table() : nullptr);
}

RewriteResult FileRewriter::Finish(SourceFile& source, ChunkReplacer& replacer,
                                   TemporaryOutput& output, FileProblem permission) {
    RewriteResult result;
    result.read = true;
    CountPlaces(replacer, result,
                replacers_.rule() ? &replacers_.rule()->pairOfAlternative : nullptr);
    bool converting = false;
    if (output.transcoder() && !EndConversion(output, result, converting)) return result;
    if (result.places == 0 && !converting) {
        // Unchanged content is still written back, as every treated file is; the bytes still
        // at hand are enough for that, whatever the file's size.
        if (!dryRun_ && writeUnchanged_ && permission == FileProblem::None) {
            pending_.step = PreparedFile::Step::WriteBack;
            pending_.unchangedOffset = replacer.lastWindowOffset();
            pending_.unchangedBytes = replacer.lastWindow();
        }
        return result;
    }
    if (permission == FileProblem::None && unspellable_) {
        // A pair whose replacement the file cannot hold matched: left as it was, named.
        for (std::size_t pair = 0; pair < unspellable_->size(); ++pair) {
            if ((*unspellable_)[pair] && replacer.placesOf(pair) > 0) {
                permission = FileProblem::ReplacementUnspellable;
            }
        }
    }
    return PutInPlace(source, output, permission, converting, &replacer, result);
}

RewriteResult FileRewriter::PutInPlace(SourceFile& source, TemporaryOutput& output,
                                       FileProblem permission, bool converting,
                                       ChunkReplacer* replacer, RewriteResult& result) {
    if (permission != FileProblem::None) {
        result.problem = permission;
    } else if (dryRun_) {
        if (terms_->diff && replacer && result.places > 0) ShowDiff(source, *replacer);
        result.replaced = true;
    } else if (output.failed()) {
        result.problem = FileProblem::WriteFailed;
    } else {
        if (terms_->diff && replacer && result.places > 0) ShowDiff(source, *replacer);
        pending_.step = PreparedFile::Step::Swap;
        pending_.newSize = output.written();
        pending_.newChecksum = output.checksum();
        pending_.temporary = output.Take();
        pending_.converting = converting;
        return result;
    }
    result.converted = converting && result.replaced;
    return result;
}

RewriteResult FileRewriter::ConvertOnly(SourceFile& source, Encoding encoding) {
    const FileProblem permission = RewritePermission(source);
    TemporaryOutput output(source, permission == FileProblem::None && !dryRun_, keepsOld_,
                           TranscoderFor(encoding));
    RewriteResult result;
    result.read = true;
    bool converting = false;
    if (!output.transcoder() || !EndConversion(output, result, converting) || !converting) {
        return result;
    }
    return PutInPlace(source, output, permission, converting, nullptr, result);
}

FileDiff* FileRewriter::StartDiff(SourceFile& source, const ChunkReplacer& replacer) {
    // Shown as the file spells text: after a BOM as it says; otherwise UTF-8 when the whole
    // file is (also where the default mode matched it as ANSI bytes), else the ANSI code page.
    const FileMark mark = MarkOf(head_);
    TextUnits reading = TextUnits::Utf8;
    if (mark == FileMark::Utf16Le) reading = TextUnits::Utf16Le;
    if (mark == FileMark::Utf16Be) reading = TextUnits::Utf16Be;
    bool big5 = big5File_;
    if (mark == FileMark::None && replacer.readsAnsi()) {
        // The file's kind, kept for the preview's 编码 too: the file is scanned once for both.
        const TextKind kind = KindOf(source);
        if (kind == TextKind::Unknown) return nullptr;
        if (kind != TextKind::Ascii && kind != TextKind::Utf8) reading = TextUnits::Ansi;
        big5 = big5 || kind == TextKind::Big5;  // shown as Big5 in the default mode too
    }
    const std::uint16_t* table = big5 ? Big5Table() : nullptr;
    if (diff_) {
        diff_->Start(*terms_->diff, terms_->diffName, reading, BomLength(mark), terms_->diffPlaces,
                     table);
    } else {
        diff_ = std::make_unique<FileDiff>(*terms_->diff, terms_->diffName, reading,
                                           BomLength(mark), terms_->diffPlaces, table);
    }
    return diff_.get();
}

void FileRewriter::ShowDiff(SourceFile& source, ChunkReplacer& replacer) {
    if (heldDiffOf_ == &replacer) {  // made by the pass that matched the file
        heldDiffOf_ = nullptr;
        diff_->Release();
        return;
    }
    FileDiff* diff = StartDiff(source, replacer);
    if (!diff) return;
    NoOutput none;
    replacer.SetMatchObserver(diff);
    const RewriteResult again = Stream(source, replacer, none, nullptr, diff);
    replacer.SetMatchObserver(nullptr);
    // A file that changed meanwhile is caught before its swap; its diff is left unfinished.
    if (again.read) diff->Finish();
}
