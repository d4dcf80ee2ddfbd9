// UTF-16 units as the pattern replacer reads them: surrogates, and the unit that stands for
// a byte or unit that begins no character.
#pragma once

#include <cstdint>

inline bool IsHighSurrogate(std::uint16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool IsLowSurrogate(std::uint16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
// A unit that begins no character: a lone high surrogate, which matches nothing under
// PCRE2_MATCH_INVALID_UTF. Never a lone low one: PCRE2 10.42 (16-bit) steps back over the unit
// before a lone low surrogate as if it began a pair, and then misplaces ^ after a line end.
// No decoded unit after it is ever a low surrogate, so it never forms a pair.
constexpr std::uint16_t kInvalidUnit = 0xDBFF;
