#include "ansi_skip.h"

#include <algorithm>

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

std::unique_ptr<AnsiSkip> AnsiSkip::For(const RequiredLiteral& literal, const std::uint16_t* table,
                                        std::size_t contextUnits) {
    std::string needle, fold;
    if (!table || !SpellInCodePage(literal, table, needle, fold)) return nullptr;
    return std::make_unique<AnsiSkip>(literal, std::move(needle), std::move(fold), contextUnits);
}

AnsiSkip::AnsiSkip(const RequiredLiteral& literal, std::string needle, std::string fold,
                   std::size_t contextUnits)
    : literal_(literal),
      spelled_(std::move(needle), std::move(fold)),
      contextUnits_(contextUnits) {}

// The first place of the literal at or after from that begins a character (known: a
// character starts there, at or before from), or npos.
// runStart: where the run of bytes that can lead a pair before it begins, which tells the
// characters near it without a second look back.
std::size_t AnsiSkip::FindLiteral(std::string_view bytes, std::size_t known, std::size_t from,
                                  std::size_t& runStart) {
    while (from < bytes.size()) {
        const std::size_t hit = spelled_.Find(bytes.data(), from, bytes.size(), 1);
        if (hit == std::string_view::npos) return hit;
        runStart = AnsiLeadRunStart(bytes, known, hit);
        if (AnsiCharacterStartIn(bytes, runStart, hit) == hit) return hit;
        from = hit + 1;  // inside a character
    }
    return std::string_view::npos;
}

// Where a match that holds the literal at place (or later) begins at the earliest, in bytes
// (kAnsiLongestCharacter at most per character), never before floor. Not yet at a character.
std::size_t AnsiSkip::EarliestStart(std::string_view bytes, std::size_t place,
                                    std::size_t floor) const {
    std::size_t earliest = floor;
    if (literal_.mostBefore != kUnbounded &&
        place - floor > kAnsiLongestCharacter * literal_.mostBefore) {
        earliest = place - kAnsiLongestCharacter * literal_.mostBefore;
    }
    if (!literal_.before.All()) {
        std::size_t back = place;
        while (back > earliest &&
               MayHoldByte(literal_.before, static_cast<unsigned char>(bytes[back - 1]))) {
            --back;
        }
        earliest = back;
    }
    return earliest;
}

// How far after the literal's place a match around it may reach, with two characters more
// for an assertion at its end; in bytes.
std::size_t AnsiSkip::Tail() const {
    const std::size_t most = literal_.mostAfter;
    return kAnsiLongestCharacter * (most == kUnbounded || most > 1024 ? 1024 : most + 2);
}

// Finds the literal's next place in the undecoded bytes; the bytes before the text a match
// around it may need (its earliest start, and the characters a lookbehind reads before that)
// need no decoding.
AnsiSkip::Candidate AnsiSkip::NextCandidate(const DecodedWindow& window) {
    pendingStep_ = kFirstPendingStep;
    const std::string_view bytes = window.view();
    const std::size_t known = window.decoded();  // a character starts here
    std::size_t run = bytes.size();
    const std::size_t at = FindLiteral(bytes, known, known, run);
    const auto characterFrom = [&](std::size_t target) {
        return at != std::string_view::npos && target >= run && target <= at
                   ? AnsiCharacterStartIn(bytes, run, target)
                   : AnsiCharacterStartFrom(bytes, known, target);
    };
    std::size_t limit = bytes.size();
    std::size_t place;  // where the literal stands, or may yet begin
    if (at != std::string_view::npos) {
        place = at;
        limit = std::min(bytes.size(), at + spelled_.bytes() + Tail());
    } else {
        place = std::max(known, bytes.size() - std::min(bytes.size(), spelled_.bytes() - 1));
    }
    std::size_t start = characterFrom(EarliestStart(bytes, place, known));
    if (start > known && start < bytes.size() && bytes[start] == '\n' && bytes[start - 1] == '\r') {
        --start;  // never between CR and LF
    }
    // Lookbehind, \b and ^ read characters before the start: four bytes each at most.
    const std::size_t before = kAnsiLongestCharacter * (contextUnits_ + 1);
    const std::size_t keep = start - known > before ? characterFrom(start - before) : known;
    return {keep, start, limit};
}

// A match that began among the decoded units holds the literal: a place that begins among the
// decoded bytes, and then it ends at most the tail after it, or a later place that it reaches
// through text that may stand before the literal.
std::size_t AnsiSkip::PendingReach(const DecodedWindow& window, std::size_t searchFrom) {
    const std::string_view bytes = window.view();
    const std::size_t decoded = window.decoded();
    const std::size_t known = window.ByteOf(searchFrom);
    const std::size_t length = spelled_.bytes();
    std::size_t run = 0;
    const std::size_t at = FindLiteral(bytes, known, known, run);
    std::size_t limit = bytes.size();
    if (at != std::string_view::npos && at < decoded) {
        limit = std::min(bytes.size(), at + length + Tail());
    } else {
        const std::size_t place =
            at != std::string_view::npos ? at : std::max(known, bytes.size() - (length - 1));
        // After a CR an LF may follow, and no search begins between them.
        const std::size_t units = window.unitCount();
        const bool afterCr = units > 0 && window.units()[units - 1] == '\r';
        if (!afterCr && EarliestStart(bytes, place, known) >= decoded) return 0;
        if (at != std::string_view::npos) limit = std::min(bytes.size(), at + length + Tail());
    }
    if (limit <= decoded || limit - decoded < pendingStep_) {
        // No further than the tail: a match that goes on longer is decoded a little at a
        // time, twice as much each time, so it is searched again only a few times.
        limit = decoded + std::min(pendingStep_, bytes.size() - decoded);
        pendingStep_ = std::min(2 * pendingStep_, kLastPendingStep);
    }
    return limit;
}
