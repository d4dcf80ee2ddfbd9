// Replace-all with a pattern over a stream of chunks.
#include "pattern_replacer.h"

#include <algorithm>
#include <cstring>

#include "case_follow.h"
#include "text_encoding.h"
#include "utf16_units.h"

namespace {

// One search looks at most this many units past its start before it is split: a pattern that
// scans to the end of the window from every position then costs a slice per call, not the
// whole window, and the time a file may take is checked between calls.
constexpr std::size_t kSlice = 16u << 10;

std::size_t CharacterLength(const char* subject, std::size_t at, std::size_t end) {
    const unsigned char lead = static_cast<unsigned char>(subject[at]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t taken = 1;
    while (taken < length && at + taken < end &&
           (static_cast<unsigned char>(subject[at + taken]) & 0xC0) == 0x80) {
        ++taken;
    }
    return taken;
}
std::size_t CharacterLength(const std::uint16_t* subject, std::size_t at, std::size_t end) {
    return IsHighSurrogate(subject[at]) && at + 1 < end && IsLowSurrogate(subject[at + 1]) ? 2 : 1;
}

// The last character start at or before at (never before from).
std::size_t CharacterStartBefore(const char* subject, std::size_t from, std::size_t at) {
    for (std::size_t back = 0; back < 3 && at > from; ++back) {
        if ((static_cast<unsigned char>(subject[at]) & 0xC0) != 0x80) break;
        --at;
    }
    return at;
}
std::size_t CharacterStartBefore(const std::uint16_t* subject, std::size_t from, std::size_t at) {
    return at > from && IsLowSurrogate(subject[at]) && IsHighSurrogate(subject[at - 1]) ? at - 1
                                                                                        : at;
}

// Past the character at from, taking CR LF as one line end, as a retry after an empty match
// must: an empty match never falls between CR and LF.
template <typename Unit>
std::size_t PastCharacter(const Unit* subject, std::size_t from, std::size_t end) {
    if (subject[from] == '\r' && from + 1 < end && subject[from + 1] == '\n') return from + 2;
    return from + CharacterLength(subject, from, end);
}

std::size_t ContextUnits(const Pattern& pattern, TextUnits units) {
    // ^ needs the character before, CR LF one more; every character of a lookbehind counts.
    const std::size_t characters = pattern.MaxLookbehind() + 2;
    switch (units) {
        case TextUnits::Utf8:
            return characters * 4;
        case TextUnits::Utf16Le:
        case TextUnits::Utf16Be:
            return characters * 2;
        case TextUnits::Ansi:
            break;
    }
    return characters;
}

}  // namespace

PatternReplacer::PatternReplacer(const Pattern& pattern,
                                 std::vector<ReplacementTemplate> replacements, TextUnits units,
                                 std::size_t skip, std::size_t chunk,
                                 const std::uint16_t* ansiTable)
    : pattern_(pattern),
      replacements_(std::move(replacements)),
      units_(units),
      skip_(skip),
      chunk_(chunk > 0 ? chunk : 1),
      ansiTable_(ansiTable),
      context_(ContextUnits(pattern, units)),
      window_(units, ansiTable),
      pairPlaces_(replacements_.size(), 0),
      out_(chunk_) {
    if (units_ == TextUnits::Utf8) {
        search8_ = std::make_unique<PatternSearch<char>>(pattern_);
    } else {
        search16_ = std::make_unique<PatternSearch<std::uint16_t>>(pattern_);
    }
    UseRequiredLiteral(true);
}

void PatternReplacer::UseRequiredLiteral(bool use) {
    prefilter8_.reset();
    prefilter16_.reset();
    ansiSkip_.reset();
    const std::optional<RequiredLiteral>& literal = pattern_.requiredLiteral();
    if (!use || !literal) return;
    if (units_ == TextUnits::Utf8) {
        prefilter8_ = std::make_unique<LiteralPrefilter<char>>(*literal);
        return;
    }
    // GBK is searched in its own bytes when the literal has one spelling there; otherwise, as
    // UTF-16, in the units it is decoded to.
    if (units_ == TextUnits::Ansi) ansiSkip_ = AnsiSkip::For(*literal, ansiTable_, context_);
    if (!ansiSkip_) prefilter16_ = std::make_unique<LiteralPrefilter<std::uint16_t>>(*literal);
}

PatternReplacer::~PatternReplacer() = default;

void PatternReplacer::Start() {
    RestartMatchCount();
    window_.Start(skip_);
    emitted_ = 0;
    searchFrom_ = 0;
    retryNonEmpty_ = false;
    if (ansiSkip_) ansiSkip_->Restart();
    places_ = 0;
    std::fill(pairPlaces_.begin(), pairPlaces_.end(), 0);
    out_.Reset();
    failure_ = StreamFailure::None;
    lastWindow_ = std::string_view();
    lastWindowOffset_ = 0;
    started_ = std::chrono::steady_clock::now();
    consumed_ = 0;
    searches_ = 0;
}

char* PatternReplacer::ReadSpace() {
    return window_.ReadSpace(chunk_);
}

void PatternReplacer::Consume(std::size_t got, bool last, ReplaceOutput& output) {
    if (failure_ != StreamFailure::None) return;  // given up: the rest is only read
    output_ = &output;
    window_.Add(got);
    consumed_ += got;
    if (window_.size() >= window_.textStart()) {
        if (units_ == TextUnits::Utf8) {
            const std::size_t textStart = window_.textStart();
            Search(*search8_, prefilter8_.get(), window_.bytes() + textStart,
                   window_.Utf8End(last) - textStart, last);
        } else if (units_ == TextUnits::Ansi && ansiSkip_) {
            ConsumeAnsi(last);
        } else {
            window_.Decode(last, window_.size());
            Search(*search16_, prefilter16_.get(), window_.units(), window_.unitCount(), last);
        }
    }
    if (failure_ != StreamFailure::None) return;
    if (last) {
        EmitUnchangedTo(window_.size());
        out_.Flush(*output_);
        lastWindow_ = window_.view();
        lastWindowOffset_ = window_.offset();
        return;
    }
    Trim();
}

template <typename Unit>
void PatternReplacer::Search(PatternSearch<Unit>& search, LiteralPrefilter<Unit>* prefilter,
                             const Unit* subject, std::size_t end, bool last) {
    if (prefilter) prefilter->Forget();  // the window has moved since the last call
    for (;;) {
        if (searchFrom_ > end || (searchFrom_ == end && !last)) return;
        if ((++searches_ & 31) == 0 && TimeIsUp()) return GiveUp(StreamFailure::PatternTooSlow);
        std::size_t horizon = end;
        // Every match holds the required literal (and so is never empty): the search skips
        // to where a match around its next place may begin, and stops a little past it.
        if (prefilter && !retryNonEmpty_) {
            const auto next = prefilter->Next(subject, searchFrom_, end);
            searchFrom_ = std::max(searchFrom_, next.from);
            if (next.found) {
                if (next.until < end) {
                    horizon = std::max(CharacterStartBefore(subject, searchFrom_, next.until),
                                       searchFrom_ + 1);
                }
            } else if (last) {
                searchFrom_ = end + 1;  // no match in the rest
                return;
            } else if (end - searchFrom_ <= chunk_) {
                return;  // a match here would need the literal from the next chunk
            }
            // Else the text that may begin a match is long (a long line): searched as it
            // stands, so that the window does not grow.
        }
        // A slice of the window, cut at a character; a partial match in it is then tried
        // alone against the whole window.
        if (horizon - searchFrom_ > kSlice) {
            horizon = std::max(CharacterStartBefore(subject, searchFrom_, searchFrom_ + kSlice),
                               searchFrom_ + 1);
        }
        const bool cutOff = horizon < end || !last;
        SearchResult result =
            search.Find(subject, horizon, searchFrom_, cutOff,
                        retryNonEmpty_ ? SearchFlags::NonEmptyAnchored : SearchFlags::None);
        if (result == SearchResult::Partial && horizon < end) {
            const std::size_t at = search.Start(0);
            const bool retry = retryNonEmpty_ && at == searchFrom_;
            result = search.Find(subject, end, at, !last,
                                 retry ? SearchFlags::NonEmptyAnchored : SearchFlags::Anchored);
            if (result == SearchResult::NotFound) {  // nothing begins there
                searchFrom_ = PastCharacter(subject, at, end);
                retryNonEmpty_ = false;
                continue;
            }
            if (result == SearchResult::Partial) {
                if (at > searchFrom_) retryNonEmpty_ = false;
                searchFrom_ = at;
            }
        }
        if (result == SearchResult::Found && cutOff && search.Start(0) == horizon) {
            // An empty match where the text is cut off (^ after a CR whose LF may follow):
            // only the text after it can tell.
            result = SearchResult::NotFound;
        }
        switch (result) {
            case SearchResult::TooHard:
                return GiveUp(StreamFailure::PatternTooSlow);
            case SearchResult::Partial: {
                // The rest of the window may begin a match: it waits for more text.
                const std::size_t at = search.Start(0);
                if (at > searchFrom_) retryNonEmpty_ = false;
                searchFrom_ = std::max(searchFrom_, at);
                if (window_.size() - window_.ByteOf(searchFrom_) > kLongestMatch) {
                    return GiveUp(StreamFailure::MatchTooLong);
                }
                return;
            }
            case SearchResult::NotFound:
                if (retryNonEmpty_) {  // no non-empty match at the empty one's place: step on
                    // A CR at the window's end may be the first half of a CR LF: wait.
                    if (!last && searchFrom_ + 1 == end && subject[searchFrom_] == '\r') return;
                    retryNonEmpty_ = false;
                    searchFrom_ =
                        searchFrom_ < end ? PastCharacter(subject, searchFrom_, end) : end + 1;
                    continue;
                }
                // Every position before horizon is settled. The search goes on from there as
                // one search would have: from the CR before it, if any, so that a CR LF cut
                // at horizon is stepped over whole (a search never begins between CR and LF).
                if (horizon == end && last) {
                    searchFrom_ = end + 1;
                    return;
                }
                searchFrom_ =
                    horizon > searchFrom_ && subject[horizon - 1] == '\r' ? horizon - 1 : horizon;
                if (horizon == end) return;
                continue;
            case SearchResult::Found:
                break;
        }
        const std::size_t start = search.Start(0);
        const std::size_t stop = std::max(search.End(0), start);
        Replace(search);
        retryNonEmpty_ = stop == start;
        searchFrom_ = stop;
    }
}

// The pieces of pair's replacement for a match: literal text and the file's bytes of groups.
template <typename Unit, typename Piece>
void PatternReplacer::ForEachReplacementPiece(const PatternSearch<Unit>& search, std::size_t pair,
                                              Piece piece) const {
    for (const ReplacementPiece& part : replacements_[pair].pieces()) {
        if (part.group < 0) {
            piece(part.literal.data(), part.literal.size());
            continue;
        }
        const std::size_t from = search.Start(part.group);
        const std::size_t to = search.End(part.group);
        if (from == PatternSearch<Unit>::kUnset || to <= from) continue;
        piece(window_.bytes() + window_.ByteOf(from), window_.ByteOf(to) - window_.ByteOf(from));
    }
}

template <typename Unit>
void PatternReplacer::Replace(const PatternSearch<Unit>& search) {
    // Chosen to stay: its bytes go out with the unchanged ones around it.
    if (LeaveNextMatch()) return;
    const std::size_t start = window_.ByteOf(search.Start(0));
    const std::size_t pair = search.Pair() < replacements_.size() ? search.Pair() : 0;
    if (places_ == 0) {
        // The bytes before the window are gone from memory: the output takes them from the
        // source. Those in the window follow from here.
        out_.Begin(*output_, window_.offset() + emitted_);
    }
    if (start > emitted_) {
        out_.Emit(*output_, window_.bytes() + emitted_, start - emitted_);
        emitted_ = start;
    }
    ++places_;
    ++pairPlaces_[pair];
    const std::size_t stop = window_.ByteOf(std::max(search.End(0), search.Start(0)));
    if (caseFollowsMatch_) {
        // The replacement whole, then in the case form of what it replaces.
        observed_.clear();
        ForEachReplacementPiece(search, pair, [this](const char* bytes, std::size_t length) {
            observed_.append(bytes, length);
        });
        observed_ = FollowCase(units_, window_.view().substr(start, stop - start), observed_,
                               caseBig5Table_);
        if (out_.writing()) out_.Emit(*output_, observed_.data(), observed_.size());
        if (observer_) observer_->OnMatch(window_.offset() + start, stop - start, observed_);
        emitted_ = std::max(emitted_, stop);
        return;
    }
    if (out_.writing()) {
        ForEachReplacementPiece(search, pair, [this](const char* bytes, std::size_t length) {
            out_.Emit(*output_, bytes, length);
        });
    }
    if (observer_) {
        observed_.clear();
        ForEachReplacementPiece(search, pair, [this](const char* bytes, std::size_t length) {
            observed_.append(bytes, length);
        });
        observer_->OnMatch(window_.offset() + start, stop - start, observed_);
    }
    emitted_ = std::max(emitted_, stop);
}

void PatternReplacer::EmitUnchangedTo(std::size_t rawIndex) {
    if (rawIndex <= emitted_) return;
    if (places_ > 0) out_.Emit(*output_, window_.bytes() + emitted_, rawIndex - emitted_);
    emitted_ = rawIndex;
}

// Drops the window's front that no later search can look at, after the output has taken it.
void PatternReplacer::Trim() {
    if (window_.size() < window_.textStart()) return;  // still inside the BOM
    const DecodedWindow::Front front =
        window_.FrontBefore(searchFrom_ > context_ ? searchFrom_ - context_ : 0);
    if (front.byte == 0) return;
    EmitUnchangedTo(front.byte);
    window_.DropFront(front);
    emitted_ -= front.byte;
    searchFrom_ -= front.unit;
}

// GBK with a literal of one spelling: only the text around each place of it is decoded and
// searched.
void PatternReplacer::ConsumeAnsi(bool last) {
    for (;;) {
        std::size_t limit = window_.size();
        // Only once every decoded unit is settled may the bytes after them be skipped; until
        // then a match may have begun in the last units, and the text it can reach is
        // decoded first.
        bool settled = !retryNonEmpty_ && searchFrom_ == window_.unitCount();
        if (!settled) {
            limit = ansiSkip_->PendingReach(window_, searchFrom_);
            settled = limit == 0;
            if (settled) searchFrom_ = window_.unitCount();
        }
        std::size_t startByte = 0;
        if (settled) {
            const AnsiSkip::Candidate next = ansiSkip_->NextCandidate(window_);
            if (next.keep > window_.decoded()) {
                // The bytes before it are passed on as they stand; the decoding starts afresh
                // there (the window itself is trimmed once per chunk).
                EmitUnchangedTo(next.keep);
                window_.RestartUnitsAt(next.keep);
                searchFrom_ = 0;
            }
            startByte = next.start;
            limit = next.limit;
        }
        window_.Decode(last, limit);
        if (settled) searchFrom_ = std::max(searchFrom_, window_.UnitOf(startByte));
        const bool all = limit == window_.size();
        // The search needs no second look for the literal: it begins where a match around it
        // may and ends a little past it.
        Search<std::uint16_t>(*search16_, nullptr, window_.units(), window_.unitCount(),
                              last && all);
        if (failure_ != StreamFailure::None || all) return;
    }
}

bool PatternReplacer::TimeIsUp() {
    const auto allowed = kTimeBase + std::chrono::seconds(consumed_ / kBytesPerSecond);
    return std::chrono::steady_clock::now() - started_ > allowed;
}

void PatternReplacer::GiveUp(StreamFailure failure) {
    failure_ = failure;
    out_.Stop();
}
