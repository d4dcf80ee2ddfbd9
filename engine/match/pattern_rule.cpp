// Preparing a rule: the pattern compiled, the replacement parsed against its groups.
#include "pattern_rule.h"

bool PatternRule::Prepare(std::string_view find, std::string_view replacement,
                          const PatternOptions& options, PatternRule& rule, PatternError& error) {
    rule.pattern.reset();
    rule.replacement = ReplacementTemplate::Literal(replacement);
    if (find.empty()) return true;
    rule.pattern = Pattern::Compile(find, options, error);
    if (!rule.pattern) return false;
    if (!options.regex) return true;
    return ReplacementTemplate::Parse(replacement, *rule.pattern, rule.replacement, error);
}
