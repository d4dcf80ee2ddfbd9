// GBK files with a required literal: the literal is found in the file's own bytes, and only
// the text around each place it stands is decoded to UTF-16 for PCRE2. What lies between is
// passed on as it stands, never decoded.
#include <algorithm>

#include "pattern_replacer.h"
#include "text_encoding.h"

namespace {

constexpr std::size_t kUnbounded = RequiredLiteral::kUnbounded;

// How many spellings c has in the code page's table (a byte, or a lead and trail byte), and
// the last one found. A lone lead byte counts as two: what it reads as depends on the next.
int Spellings(char32_t c, const std::uint16_t* table, std::string& spelling) {
    int found = 0;
    if (c < 0x80) {
        spelling.assign(1, static_cast<char>(c));
        found = 1;
    }
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        if (table[byte] != c) continue;
        found += IsAnsiLeadByte(static_cast<unsigned char>(byte)) ? 2 : 1;
        spelling.assign(1, static_cast<char>(byte));
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (!IsAnsiTrailByte(static_cast<unsigned char>(trail))) continue;
            if (table[lead << 8 | trail] != c) continue;
            ++found;
            spelling = {static_cast<char>(lead), static_cast<char>(trail)};
        }
    }
    return found;
}

// The literal in the code page, when each of its characters (in both cases where either
// will do) has exactly one spelling: a place spelled another way would be missed.
bool SpellInCodePage(const RequiredLiteral& literal, const std::uint16_t* table,
                     std::string& needle, std::string& fold) {
    for (std::size_t i = 0; i < literal.characters.size(); ++i) {
        const char32_t c = literal.characters[i];
        if (c > 0xFFFF) return false;
        std::string spelling, other;
        if (Spellings(c, table, spelling) != 1) return false;
        if (literal.eitherCase[i] && Spellings(c - 32, table, other) != 1) return false;
        needle += spelling;
        fold.append(spelling.size(), '\0');
        if (literal.eitherCase[i]) fold.back() = 0x20;
    }
    return true;
}

// Whether a byte of GBK text may belong to a character of set: a byte from 40 to 7E is an
// ASCII character or the second byte of a pair, a digit may stand in a four-byte character.
bool MayHoldByte(const CharacterSet& set, unsigned char byte) {
    if (IsAnsiDigit(byte)) return set.ascii.test(byte) || set.beyondAscii;
    if (byte < 0x40) return set.ascii.test(byte);
    if (byte < 0x80) return set.ascii.test(byte) || set.beyondAscii;
    return set.beyondAscii;
}

}  // namespace

void PatternReplacer::PrepareAnsiLiteral(const RequiredLiteral& literal) {
    std::string needle, fold;
    if (ansiTable_ && SpellInCodePage(literal, ansiTable_, needle, fold)) {
        ansiLiteral_ = std::make_unique<SpelledLiteral>(std::move(needle), std::move(fold));
    }
}

void PatternReplacer::ConsumeAnsi(bool last) {
    if (!ansiLiteral_) {
        DecodeWide(last, rawUsed_);
        Search(*search16_, prefilter16_.get(), wide_.get(), wideUnits_, last);
        return;
    }
    for (;;) {
        std::size_t limit = rawUsed_;
        std::size_t startByte = 0;
        // Only once every decoded unit is settled may the bytes after them be skipped; until
        // then a match may have begun in the last units, and the text it can reach is
        // decoded first.
        bool settled = !retryNonEmpty_ && searchFrom_ == wideUnits_;
        if (!settled) {
            limit = PendingReach();
            settled = limit == 0;
        }
        if (settled) {
            limit = SkipToCandidate(startByte);
            pendingStep_ = kFirstPendingStep;
        }
        DecodeWide(last, limit);
        if (settled) searchFrom_ = std::max(searchFrom_, UnitOf(startByte));
        const bool all = limit == rawUsed_;
        // The search needs no second look for the literal: it begins where a match around it
        // may and ends a little past it.
        Search<std::uint16_t>(*search16_, nullptr, wide_.get(), wideUnits_, last && all);
        if (failure_ != StreamFailure::None || all) return;
    }
}

// The first place of the literal at or after from that begins a character (known: a
// character starts there, at or before from), or npos.
// runStart: where the run of bytes that can lead a pair before it begins, which tells the
// characters near it without a second look back.
std::size_t PatternReplacer::FindAnsiLiteral(std::size_t known, std::size_t from,
                                             std::size_t& runStart) const {
    const std::string_view bytes(raw_.data(), rawUsed_);
    while (from < rawUsed_) {
        const std::size_t hit = ansiLiteral_->Find(raw_.data(), from, rawUsed_, 1);
        if (hit == std::string_view::npos) return hit;
        runStart = AnsiLeadRunStart(bytes, known, hit);
        if (AnsiCharacterStartIn(bytes, runStart, hit) == hit) return hit;
        from = hit + 1;  // inside a character
    }
    return std::string_view::npos;
}

// Where a match that holds the literal at place (or later) begins at the earliest, in bytes
// (kAnsiLongestCharacter at most per character), never before floor. Not yet at a character.
std::size_t PatternReplacer::EarliestAnsiStart(std::size_t place, std::size_t floor) const {
    const RequiredLiteral& literal = *pattern_.requiredLiteral();
    std::size_t earliest = floor;
    if (literal.mostBefore != kUnbounded &&
        place - floor > kAnsiLongestCharacter * literal.mostBefore) {
        earliest = place - kAnsiLongestCharacter * literal.mostBefore;
    }
    if (!literal.before.All()) {
        std::size_t back = place;
        while (back > earliest &&
               MayHoldByte(literal.before, static_cast<unsigned char>(raw_[back - 1]))) {
            --back;
        }
        earliest = back;
    }
    return earliest;
}

// How far after the literal's place a match around it may reach, with two characters more
// for an assertion at its end; in bytes.
std::size_t PatternReplacer::AnsiTail() const {
    const std::size_t most = pattern_.requiredLiteral()->mostAfter;
    return kAnsiLongestCharacter * (most == kUnbounded || most > 1024 ? 1024 : most + 2);
}

// Finds the literal's next place in the undecoded bytes, drops the bytes before the text a
// match around it may need (its earliest start, and the characters a lookbehind reads before
// that), and tells how far to decode and where the search begins.
std::size_t PatternReplacer::SkipToCandidate(std::size_t& startByte) {
    const std::string_view bytes(raw_.data(), rawUsed_);
    const std::size_t known = decoded_;  // a character starts here
    std::size_t run = rawUsed_;
    const std::size_t at = FindAnsiLiteral(known, known, run);
    const auto characterFrom = [&](std::size_t target) {
        return at != std::string_view::npos && target >= run && target <= at
                   ? AnsiCharacterStartIn(bytes, run, target)
                   : AnsiCharacterStartFrom(bytes, known, target);
    };
    std::size_t limit = rawUsed_;
    std::size_t place;  // where the literal stands, or may yet begin
    if (at != std::string_view::npos) {
        place = at;
        limit = std::min(rawUsed_, at + ansiLiteral_->bytes() + AnsiTail());
    } else {
        place = std::max(known, rawUsed_ - std::min(rawUsed_, ansiLiteral_->bytes() - 1));
    }
    std::size_t start = characterFrom(EarliestAnsiStart(place, known));
    if (start > known && start < rawUsed_ && raw_[start] == '\n' && raw_[start - 1] == '\r') {
        --start;  // never between CR and LF
    }
    // Lookbehind, \b and ^ read characters before the start: four bytes each at most.
    const std::size_t before = kAnsiLongestCharacter * (context_ + 1);
    const std::size_t keep = start - known > before ? characterFrom(start - before) : known;
    if (keep > known) DropUndecodedTo(keep);
    startByte = start;
    return limit;
}

// A match may have begun in the decoded units (the search waits at searchFrom_) and go on
// past them. It holds the literal: a place that begins among the decoded bytes, and then it
// ends at most the tail after it, or a later place that it reaches through text that may
// stand before the literal. How far to decode so that the search can tell; or, when no match
// can begin among the decoded units at all, they are settled and 0 is returned.
std::size_t PatternReplacer::PendingReach() {
    const std::size_t known = ByteOf(searchFrom_);
    const std::size_t length = ansiLiteral_->bytes();
    std::size_t run = 0;
    const std::size_t at = FindAnsiLiteral(known, known, run);
    std::size_t limit = rawUsed_;
    if (at != std::string_view::npos && at < decoded_) {
        limit = std::min(rawUsed_, at + length + AnsiTail());
    } else {
        const std::size_t place =
            at != std::string_view::npos ? at : std::max(known, rawUsed_ - (length - 1));
        // After a CR an LF may follow, and no search begins between them.
        const bool afterCr = wideUnits_ > 0 && wide_[wideUnits_ - 1] == '\r';
        if (!afterCr && EarliestAnsiStart(place, known) >= decoded_) {
            searchFrom_ = wideUnits_;
            return 0;
        }
        if (at != std::string_view::npos) limit = std::min(rawUsed_, at + length + AnsiTail());
    }
    if (limit <= decoded_ || limit - decoded_ < pendingStep_) {
        // No further than the tail: a match that goes on longer is decoded a little at a
        // time, twice as much each time, so it is searched again only a few times.
        limit = decoded_ + std::min(pendingStep_, rawUsed_ - decoded_);
        pendingStep_ = std::min(2 * pendingStep_, kLongestMatch);
    }
    return limit;
}

// Every decoded unit is settled and the bytes up to cut, a character start at or after the
// decoded ones, can begin no match: they are passed on as they stand, and the decoding starts
// afresh at cut (the units' blocks say where in the window they begin; the window itself is
// trimmed once per chunk).
void PatternReplacer::DropUndecodedTo(std::size_t cut) {
    EmitUnchangedTo(cut);
    wideUnits_ = 0;
    blockAt_.clear();
    twoBytes_.clear();
    fourBytes_.clear();
    decoded_ = cut;
    searchFrom_ = 0;
}

// The unit that a character start among the decoded bytes became.
std::size_t PatternReplacer::UnitOf(std::size_t rawIndex) const {
    if (rawIndex >= decoded_ || blockAt_.empty()) return wideUnits_;
    const auto block = static_cast<std::size_t>(
        std::upper_bound(blockAt_.begin(), blockAt_.end(), rawIndex) - blockAt_.begin() - 1);
    std::size_t at = blockAt_[block];
    std::size_t unit = block << 6;
    while (at < rawIndex) {
        at += 1 + ((twoBytes_[block] >> (unit & 63)) & 1) +
              2 * ((fourBytes_[block] >> (unit & 63)) & 1);
        ++unit;
    }
    return unit;
}
