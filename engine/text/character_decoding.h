// One character at a time from the bytes of a text in any of the encodings a file may have:
// the one decoder of the conversion, of the diff's lines and of the pairs files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gb18030.h"
#include "text_encoding.h"
#include "text_spelling.h"

// What DecodeCharacter gives where the bytes end inside a character that goes on in the next
// chunk.
constexpr char32_t kCharacterGoesOn = 0xFFFFFFFF;

inline bool IsUtf16(Encoding e) {
    return e == Encoding::Utf16Le || e == Encoding::Utf16Be;
}

inline bool IsAnsi(Encoding e) {
    return e == Encoding::Ansi || e == Encoding::Gb18030;
}

// A lead byte and one more for each character past ASCII: GBK's shape, without GB18030's
// four bytes.
inline bool IsDoubleByteOnly(Encoding e) {
    return e == Encoding::Big5;
}

// One character at bytes[at], moving at past it; kCharacterGoesOn when the bytes end inside
// it and more are to come (not last). False: no character begins there. ansiTable: the code
// page's table (65536 UTF-16 values) for Ansi, GB18030 and Big5. Inline: the conversion calls
// it for every character.
inline bool DecodeCharacter(Encoding from, const std::uint16_t* ansiTable, std::string_view bytes,
                            std::size_t& at, bool last, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t left = bytes.size() - at;
    if (IsUtf16(from)) {
        const bool big = from == Encoding::Utf16Be;
        const auto unitAt = [&](std::size_t i) {
            return static_cast<char32_t>(big ? byte(i) << 8 | byte(i + 1)
                                             : byte(i + 1) << 8 | byte(i));
        };
        if (left < 2) {
            c = kCharacterGoesOn;
            return !last;
        }
        const char32_t unit = unitAt(at);
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (left < 4) {
                c = kCharacterGoesOn;
                return !last;
            }
            const char32_t low = unitAt(at + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            c = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            at += 4;
            return true;
        }
        c = unit;
        at += 2;
        return true;
    }
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        c = lead;
        ++at;
        return true;
    }
    if (IsDoubleByteOnly(from)) {
        if (!IsAnsiLeadByte(lead)) return false;  // 0x80 and 0xFF begin no Big5 character
        if (left < 2) {
            c = kCharacterGoesOn;
            return !last;
        }
        c = ansiTable[lead << 8 | byte(at + 1)];
        at += 2;
        return c != 0;
    }
    if (IsAnsi(from)) {
        if (!IsAnsiLeadByte(lead)) {  // 0x80 (the euro sign in code page 936) and 0xFF
            c = ansiTable[lead];
            ++at;
            return c != 0;
        }
        if (left < 2 || (IsAnsiDigit(byte(at + 1)) && left < 4)) {
            c = kCharacterGoesOn;
            return !last;
        }
        if (IsAnsiDigit(byte(at + 1))) {  // GB18030's four bytes
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
            if (!IsGb18030FourByte(p)) return false;
            c = DecodeGb18030FourByte(p);
            at += 4;
            return c != 0;
        }
        c = ansiTable[lead << 8 | byte(at + 1)];
        at += 2;
        return c != 0;
    }
    // UTF-8: the shortest form only, no surrogates, nothing past U+10FFFF.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4) return false;
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= left) {
            c = kCharacterGoesOn;
            return !last;
        }
        const unsigned char next = byte(at + k);
        if ((next & 0xC0) != 0x80) return false;
        value = value << 6 | (next & 0x3F);
    }
    const char32_t lowest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    c = value;
    at += length;
    return true;
}

// The whole text in UTF-8; false at the first byte that begins no character.
bool Utf8FromEncoded(Encoding from, const std::uint16_t* ansiTable, std::string_view bytes,
                     std::string& out);

// Appends the whole text in UTF-8 to be shown: a byte that begins no character is shown as
// \xNN (each byte of an ANSI character the code page lacks, both of half a UTF-16 surrogate
// pair).
void AppendShownAsUtf8(Encoding from, const std::uint16_t* ansiTable, std::string_view bytes,
                       std::string& shown);
