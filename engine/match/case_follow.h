// A regular expression with preserved case: the replacement of a match put in the case form
// of the text the match replaces (lower, UPPER, Capitalized), both as the file spells them.
// For Ansi text, big5Table (null for GBK) is the table of a Big5 file: its full-width Latin,
// Greek and Cyrillic letters lie at other codes than GBK's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text_spelling.h"

std::string FollowCase(TextUnits units, std::string_view matched, std::string_view replacement,
                       const std::uint16_t* big5Table = nullptr);
