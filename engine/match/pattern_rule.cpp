// Preparing a rule: each pattern compiled and its replacement parsed against its own groups,
// then, for several pairs, all of them compiled as one.
#include "pattern_rule.h"

#include <string>

bool PatternRule::Prepare(const std::vector<TextPair>& pairs, const PatternOptions& options,
                          PatternRule& rule, PatternError& error) {
    error = PatternError();
    rule.pattern.reset();
    rule.replacements.clear();
    std::vector<std::string> finds;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        error.pair = p;
        rule.replacements.push_back(ReplacementTemplate::Literal(pairs[p].replacement));
        finds.push_back(pairs[p].find);
        if (pairs[p].find.empty()) continue;  // matches nothing
        std::unique_ptr<Pattern> alone = Pattern::Compile(pairs[p].find, options, error);
        if (!alone) return false;
        if (options.regex && !ReplacementTemplate::Parse(pairs[p].replacement, *alone,
                                                         rule.replacements.back(), error)) {
            return false;
        }
        if (pairs.size() == 1) {
            rule.pattern = std::move(alone);
            return true;
        }
        if (const char* problem =
                options.regex ? Pattern::CombineProblem(pairs[p].find) : nullptr) {
            error.message = problem;
            error.position = 1;
            error.inReplacement = false;
            return false;
        }
    }
    error.pair = 0;
    if (pairs.size() < 2) return true;
    rule.pattern = Pattern::CompileAlternatives(finds, options, error);
    return rule.pattern != nullptr || error.message.empty();
}

bool PatternRule::Prepare(std::string_view find, std::string_view replacement,
                          const PatternOptions& options, PatternRule& rule, PatternError& error) {
    return Prepare({TextPair{std::string(find), std::string(replacement)}}, options, rule, error);
}
