// A regular expression with preserved case: the replacement of a match put in the case form
// of the text the match replaces (lower, UPPER, Capitalized), both as the file spells them.
#pragma once

#include <string>
#include <string_view>

#include "text_spelling.h"

std::string FollowCase(TextUnits units, std::string_view matched, std::string_view replacement);
