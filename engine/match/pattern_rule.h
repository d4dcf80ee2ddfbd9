// One find text with its replacement, made ready to match as a pattern: compiled and parsed
// once per run, before any file is touched. A run holds its rules in the order given.
#pragma once

#include <memory>
#include <string_view>

#include "pattern.h"
#include "replacement_template.h"

struct PatternRule {
    std::unique_ptr<Pattern> pattern;  // null for an empty find text, which matches nothing
    ReplacementTemplate replacement;

    // False, with error, when find is no valid pattern or replacement names a group that it
    // lacks. Texts are UTF-8.
    static bool Prepare(std::string_view find, std::string_view replacement,
                        const PatternOptions& options, PatternRule& rule, PatternError& error);
};
