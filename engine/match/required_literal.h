// A text that every match of a pattern must hold, read from the pattern before any file is
// searched. A byte search finds it far faster than PCRE2 tries a pattern at every place, and
// what may stand before it in a match tells where a match around it can begin at the
// earliest, so PCRE2 runs only there.
//
// The reading is conservative: a pattern with anything it does not model (an alternation at the
// top, inline options, \Q…\E, calls, backreferences, verbs, \K, \C, conditionals) has none,
// and the file is searched as if there were no such text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pattern_classes.h"

struct RequiredLiteral {
    static constexpr std::size_t kUnbounded = ~std::size_t(0);

    std::u32string characters;     // the text, never empty
    std::vector<bool> eitherCase;  // by character: an ASCII letter that matches in either case
    // The part of a match before the text: at most this many characters (or kUnbounded), each
    // one of before.
    std::size_t mostBefore = kUnbounded;
    CharacterSet before;
    std::size_t mostAfter = kUnbounded;  // characters of a match after the text, at most

    // patternText as PCRE2 compiles it (UTF-8, multiline, Unicode classes); ignoreCase as
    // PCRE2_CASELESS. Nothing when no such text can be read with certainty, or when it would
    // not narrow the search (one ASCII character, or any text before it of any length).
    static std::optional<RequiredLiteral> Read(std::string_view patternText, bool ignoreCase);
};
