// How a file spells text.
#include "text_encoding.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && bytes.compare(0, prefix.size(), prefix) == 0;
}

// Where the byte after a UTF-8 lead byte must lie, and how many continuation bytes follow
// (Unicode's table of well-formed sequences: no overlong forms, no surrogates, nothing past
// U+10FFFF). 0 continuation bytes: not a lead byte.
struct LeadRule {
    int continuations;
    unsigned char lowest, highest;
};

LeadRule RuleFor(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
    if (lead == 0xE0) return {2, 0xA0, 0xBF};
    if (lead == 0xED) return {2, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
    if (lead == 0xF0) return {3, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
    if (lead == 0xF4) return {3, 0x80, 0x8F};
    return {0, 0, 0};
}

bool IsPlainThreeByteLead(unsigned char byte) {
    return (byte & 0xF0) == 0xE0 && byte != 0xE0 && byte != 0xED;
}

#if defined(__SSE2__)
// Sixty-four bytes at a time: a block is valid when every continuation byte (80 to BF) stands
// where a lead byte before it wants one, and nowhere else. A block holding a lead that limits
// its second byte (E0, ED), a four-byte sequence (F0 to F4: rare in text) or a byte that never
// occurs (C0, C1, F5 to FF) is left to the byte-by-byte check. Answers how many bytes were
// found valid, up to a character start; invalid is set when a block breaks the rule.
std::size_t CheckBlocks(const unsigned char* p, std::size_t length, bool& invalid, bool& ascii) {
    // As signed bytes: 80..BF are -128..-65, C0 and C1 -64 and -63, C2..DF -62..-33, E0..EF
    // -32..-17, F0..FF -16..-1.
    const auto within = [](__m128i v, int lowest, int highest) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(lowest - 1))),
                             _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(highest + 1))));
    };
    const auto equal = [](__m128i v, int byte) {
        return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(byte)));
    };
    std::uint64_t carry = 0;  // continuation bytes due at the start of the next block
    std::size_t at = 0;
    for (; length - at >= 64; at += 64) {
        std::uint64_t high = 0, continuation = 0, lead = 0, lead3 = 0, special = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 16 * k));
            const auto bits = [k](__m128i m) {
                return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)))
                       << (16 * k);
            };
            high |= bits(v);
            continuation |= bits(_mm_cmplt_epi8(v, _mm_set1_epi8(-64)));
            lead |= bits(within(v, -62, -17));  // C2..EF: one continuation byte at least
            lead3 |= bits(_mm_cmpgt_epi8(v, _mm_set1_epi8(-33)));  // E0..FF, with ASCII
            special |= bits(_mm_or_si128(_mm_or_si128(within(v, -64, -63), within(v, -16, -1)),
                                         _mm_or_si128(equal(v, 0xE0), equal(v, 0xED))));
        }
        if (high == 0 && carry == 0) continue;  // plain ASCII
        ascii = false;
        if (special) break;
        lead3 &= high;  // E0..EF now: the ASCII bytes had come along
        const std::uint64_t wanted = carry | (lead << 1) | (lead3 << 2);
        if (wanted != continuation) {
            invalid = true;
            return 0;
        }
        carry = (lead >> 63) | (lead3 >> 62);
    }
    if (carry) {  // back to the lead byte of the sequence that runs on past the last block
        while ((p[at - 1] & 0xC0) == 0x80) --at;
        --at;
    }
    return at;
}
#endif

}  // namespace

FileMark MarkOf(std::string_view head) {
    if (StartsWith(head, std::string_view("\xFF\xFE\0\0", 4)) ||
        StartsWith(head, std::string_view("\0\0\xFE\xFF", 4))) {
        return FileMark::Binary;  // UTF-32: no text mode of ours reads it
    }
    if (StartsWith(head, "\xEF\xBB\xBF")) return FileMark::Utf8Bom;
    if (StartsWith(head, "\xFF\xFE")) return FileMark::Utf16Le;
    if (StartsWith(head, "\xFE\xFF")) return FileMark::Utf16Be;
    const std::size_t looked = head.size() < kHeadLength ? head.size() : kHeadLength;
    if (std::memchr(head.data(), 0, looked) != nullptr) return FileMark::Binary;
    return FileMark::None;
}

std::size_t BomLength(FileMark mark) {
    switch (mark) {
        case FileMark::Utf8Bom:
            return 3;
        case FileMark::Utf16Le:
        case FileMark::Utf16Be:
            return 2;
        default:
            return 0;
    }
}

void Utf8Check::Feed(std::string_view chunk) {
    if (!valid_) return;
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    const unsigned char* end = p + chunk.size();
    const unsigned char* blocksFrom = p;  // where whole blocks may be checked again
    while (p < end) {
        if (pending_ > 0) {  // the continuation bytes of an open sequence
            if (*p < lowest_ || *p > highest_) {
                valid_ = false;
                return;
            }
            lowest_ = 0x80;
            highest_ = 0xBF;
            --pending_;
            ++p;
            continue;
        }
#if defined(__SSE2__)
        if (p >= blocksFrom && end - p >= 64) {
            bool invalid = false;
            p += CheckBlocks(p, static_cast<std::size_t>(end - p), invalid, ascii_);
            if (invalid) {
                valid_ = false;
                return;
            }
            // A block the blocks cannot judge goes byte by byte before they are tried again.
            blocksFrom = p + 64;
            if (p == end) break;
        }
#endif
        const unsigned char lead = *p;
        if (lead < 0x80) {
            // Runs of ASCII go eight bytes at a time.
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                if (word & 0x8080808080808080ull) break;
                p += 8;
            }
            while (p < end && *p < 0x80) ++p;
            continue;
        }
        ascii_ = false;
        // The three-byte sequences of CJK text (E1 to EC, EE, EF: no further rule), two at a
        // time while they last.
        while (end - p >= 6 && IsPlainThreeByteLead(p[0]) && IsPlainThreeByteLead(p[3]) &&
               (p[1] & p[2] & p[4] & p[5] & 0x80) && !((p[1] | p[2] | p[4] | p[5]) & 0x40)) {
            p += 6;
        }
        if (p == end || *p < 0x80) continue;
        const LeadRule rule = RuleFor(*p);
        if (rule.continuations == 0) {
            valid_ = false;
            return;
        }
        ++p;
        // The first continuation byte has the lead's own range, the others 80 to BF.
        pending_ = rule.continuations;
        lowest_ = rule.lowest;
        highest_ = rule.highest;
    }
}

bool IsAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool IsValidUtf8(std::string_view bytes) {
    Utf8Check check;
    check.Feed(bytes);
    return check.Valid();
}

bool SpellUtf16(std::string_view utf8, bool bigEndian, std::string& bytes) {
    bytes.clear();
    if (!IsValidUtf8(utf8)) return false;
    const auto unit = [&](std::uint32_t value) {
        const char high = static_cast<char>(value >> 8), low = static_cast<char>(value & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int continuations = lead < 0x80 ? 0 : RuleFor(lead).continuations;
        std::uint32_t code = continuations == 0   ? lead
                             : continuations == 1 ? (lead & 0x1Fu)
                             : continuations == 2 ? (lead & 0x0Fu)
                                                  : (lead & 0x07u);
        for (int k = 1; k <= continuations; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        }
        i += 1 + static_cast<std::size_t>(continuations);
        if (code >= 0x10000) {
            code -= 0x10000;
            unit(0xD800 + (code >> 10));
            unit(0xDC00 + (code & 0x3FF));
        } else {
            unit(code);
        }
    }
    return true;
}

bool AnsiTextMayEndInside(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = AnsiCharacterLength(text, i);
        if (length == 1 && IsAnsiLeadByte(static_cast<unsigned char>(text[i])) &&
            i + kAnsiLookAhead >= text.size()) {
            return true;
        }
        i += length;
    }
    return false;
}

bool AnsiCharacterEndsAt(std::string_view text, std::size_t start, std::size_t end) {
    std::size_t at = start;
    while (at < end) at += AnsiCharacterLength(text, at);
    return at == end;
}

// From target back to the last byte that ends every character (a character begins after it),
// then forward character by character.
std::size_t AnsiCharacterStartFrom(std::string_view text, std::size_t knownStart,
                                   std::size_t target) {
    if (target <= knownStart) return knownStart;  // inside the character before it
    return AnsiCharacterStartIn(text, AnsiLeadRunStart(text, knownStart, target), target);
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;

// Whether each of the eight bytes of word is a lead byte (0x81 to 0xFE: all have the top bit,
// none is 0x80 or 0xFF).
bool AllLeadBytes(std::uint64_t word) {
    const auto hasZeroByte = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
    return (word & kHighs) == kHighs && !hasZeroByte(word ^ kHighs) && !hasZeroByte(~word);
}

}  // namespace

std::size_t AnsiCharacterStartIn(std::string_view text, std::size_t runStart, std::size_t target) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = runStart;
    // Runs of Chinese text: a lead byte followed by a lead byte is always one character of two,
    // so eight lead bytes from a character start are four characters.
    while (at + 8 <= target) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        if (!AllLeadBytes(word)) break;
        at += 8;
    }
    while (at < target) at += AnsiCharacterLength(text, at);
    return at;
}

std::size_t AnsiLeadRunStart(std::string_view text, std::size_t knownStart, std::size_t target) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t start = target;
#if defined(__SSE2__)
    // Runs of Chinese text: sixteen bytes at a time while every one of them can lead (0x81 to
    // 0xFE are -127 to -2 as signed bytes).
    const __m128i belowLead = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i aboveLead = _mm_set1_epi8(static_cast<char>(0xFF));
    while (start >= knownStart + 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start - 16));
        const __m128i lead =
            _mm_and_si128(_mm_cmpgt_epi8(v, belowLead), _mm_cmplt_epi8(v, aboveLead));
        if (_mm_movemask_epi8(lead) != 0xFFFF) break;
        start -= 16;
    }
#endif
    // Eight bytes at a time where SSE2 is missing, and for the rest (0x81 to 0xFE: all have
    // the top bit, none is 0x80 or 0xFF).
    while (start >= knownStart + 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + start - 8, 8);
        if (!AllLeadBytes(word)) break;
        start -= 8;
    }
    // Lead and trail bytes, and the digits of four-byte characters.
    while (start > knownStart && !EndsAnsiCharacter(bytes[start - 1])) --start;
    return start;
}

namespace {

// A lead byte whose character the bytes after it, not yet in view, tell.
bool Undecided(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    return IsAnsiLeadByte(byte(at)) &&
           (at + 1 == text.size() || (IsAnsiDigit(byte(at + 1)) && at + 3 >= text.size()));
}

}  // namespace

void FourByteCheck::Feed(std::string_view chunk, bool last) {
    if (seen_) return;
    std::size_t at = 0;
    if (!carry_.empty()) {
        // A longer chunk completes whatever the carried bytes begin with its first three.
        const std::string joined = carry_ + std::string(chunk.substr(0, kAnsiLookAhead));
        std::size_t p = 0;
        while (p < carry_.size()) {
            if (!last && Undecided(joined, p)) {
                carry_ = joined.substr(p);  // the chunk was shorter than that
                return;
            }
            const std::size_t length = AnsiCharacterLength(joined, p);
            if (length == 4) {
                seen_ = true;
                return;
            }
            p += length;
        }
        at = p - carry_.size();
        carry_.clear();
    }
    while (at < chunk.size()) {
        // A byte below 0x80 at a character's start is a character of its own: runs of ASCII
        // are passed eight bytes at a time.
        while (at + 8 <= chunk.size()) {
            std::uint64_t word;
            std::memcpy(&word, chunk.data() + at, 8);
            if (word & kHighs) break;
            at += 8;
        }
        if (at == chunk.size()) break;
        if (!last && Undecided(chunk, at)) {
            carry_.assign(chunk.substr(at));
            return;
        }
        const std::size_t length = AnsiCharacterLength(chunk, at);
        if (length == 4) {
            seen_ = true;
            return;
        }
        at += length;
    }
}

char32_t CodePointOf(std::string_view character) {
    if (character.empty()) return 0;
    const auto lead = static_cast<unsigned char>(character[0]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && k < character.size(); ++k) {
        c = c << 6 | (static_cast<unsigned char>(character[k]) & 0x3F);
    }
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
