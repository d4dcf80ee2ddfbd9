// The find texts with their replacements, made ready to match as a pattern: compiled and parsed
// once per run, before any file is touched. One pair is one pattern; several are one pattern
// of alternatives, so that a file is searched once for all of them.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "pattern.h"
#include "replacement_template.h"
#include "text.h"

struct PatternRule {
    std::unique_ptr<Pattern> pattern;  // null when no find text is given: nothing matches
    std::vector<ReplacementTemplate> replacements;  // by alternative
    // The pair of each alternative, where a pair became several (the case forms of a literal
    // text); empty when each pair is one alternative.
    std::vector<std::size_t> pairOfAlternative;
    // A regular expression with preserved case: each replacement is put in the case form of
    // the whole match.
    bool caseFollowsMatch = false;

    // False, with error (and the pair in error.pair), when a find text is no valid pattern,
    // a replacement names a group that its pattern lacks, or the patterns cannot be combined.
    // Texts are UTF-8.
    static bool Prepare(const std::vector<TextPair>& pairs, const PatternOptions& options,
                        PatternRule& rule, PatternError& error);
    static bool Prepare(std::string_view find, std::string_view replacement,
                        const PatternOptions& options, PatternRule& rule, PatternError& error);
};
