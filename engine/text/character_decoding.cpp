// Whole texts through the one character decoder.
#include "character_decoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
}

// Where ASCII stands for itself (every encoding but UTF-16), the end of the run of ASCII
// from at, eight bytes at a time.
std::size_t AsciiRunEnd(std::string_view bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    while (bytes.size() - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p + at, 8);
        if (word & 0x8080808080808080ull) break;
        at += 8;
    }
    while (at < bytes.size() && p[at] < 0x80) ++at;
    return at;
}

}  // namespace

bool Utf8FromEncoded(Encoding from, const std::uint16_t* ansiTable, std::string_view bytes,
                     std::string& out) {
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t c = 0;
        if (!DecodeCharacter(from, ansiTable, bytes, at, true, c)) return false;
        AppendUtf8(out, c);
    }
    return true;
}

void AppendShownAsUtf8(Encoding from, const std::uint16_t* ansiTable, std::string_view bytes,
                       std::string& shown) {
    shown.reserve(shown.size() + bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        if (!IsUtf16(from)) {
            const std::size_t ascii = AsciiRunEnd(bytes, at);
            if (ascii > at) {
                shown.append(bytes.data() + at, ascii - at);
                at = ascii;
                continue;
            }
        }
        const std::size_t start = at;
        char32_t c = 0;
        if (DecodeCharacter(from, ansiTable, bytes, at, true, c)) {
            AppendUtf8(shown, c);
            continue;
        }
        // What is no character: one byte of UTF-8, the bytes of an ANSI character, a UTF-16
        // unit.
        std::size_t length = IsUtf16(from) ? 2 : 1;
        if (IsAnsi(from) || IsDoubleByteOnly(from)) length = AnsiCharacterLength(bytes, start);
        // Not as far as the decoder went: a lead byte before an ASCII byte is escaped alone.
        const std::size_t end = std::min(bytes.size(), start + length);
        for (std::size_t k = start; k < end; ++k) {
            AppendEscaped(shown, static_cast<unsigned char>(bytes[k]));
        }
        at = end;
    }
}
