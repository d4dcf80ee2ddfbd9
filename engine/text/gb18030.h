// GB18030's four-byte characters: a lead byte 0x81 to 0xFE, a digit, a lead byte, a digit.
// They spell every character that GBK's two bytes do not (emoji, the rare ideographs of
// names, Tibetan, Uyghur, Mongolian), so an ANSI file of a Chinese system may hold them beside
// GBK's own characters. The two-byte part is the ANSI code page's; only the four-byte part
// lives here.
#pragma once

#include <cstddef>
#include <string>

inline bool IsAnsiDigit(unsigned char value) {
    return value >= 0x30 && value <= 0x39;
}

// Whether p[0..3] is shaped as a four-byte character (lead, digit, lead, digit).
inline bool IsGb18030FourByte(const unsigned char* p) {
    return p[0] >= 0x81 && p[0] != 0xFF && IsAnsiDigit(p[1]) && p[2] >= 0x81 && p[2] != 0xFF &&
           IsAnsiDigit(p[3]);
}

// The character that four bytes of that shape stand for; 0 where GB18030 assigns none.
char32_t DecodeGb18030FourByte(const unsigned char* p);
// Appends c's four-byte spelling. False when c has none (it is spelled in one or two bytes,
// or is a surrogate or beyond U+10FFFF).
bool AppendGb18030FourByte(char32_t c, std::string& out);
