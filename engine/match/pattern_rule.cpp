// Preparing a rule: each pattern compiled and its replacement parsed against its own groups,
// then, for several pairs, all of them compiled as one.
#include "pattern_rule.h"

#include <string>

#include "case_forms.h"

namespace {

// A literal text as a regular expression that matches exactly it.
std::string Escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool alphanumeric =
            (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (u < 0x80 && !alphanumeric) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Literal texts with preserved case: each pair becomes one alternative per case form of its
// find text, matched exactly and replaced by the same form of its replacement, then the text
// itself in any other mix of case, replaced as typed. At one place the forms come first.
bool PrepareCaseForms(const std::vector<TextPair>& pairs, const PatternOptions& options,
                      PatternRule& rule, PatternError& error) {
    std::vector<std::string> finds;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        if (pairs[p].find.empty()) continue;
        for (const CaseVariant& variant : CaseVariants(pairs[p].find, pairs[p].replacement)) {
            finds.push_back(Escaped(variant.find));
            rule.replacements.push_back(ReplacementTemplate::Literal(variant.replacement));
            rule.pairOfAlternative.push_back(p);
        }
        finds.push_back("(?i:" + Escaped(pairs[p].find) + ")");
        rule.replacements.push_back(ReplacementTemplate::Literal(pairs[p].replacement));
        rule.pairOfAlternative.push_back(p);
    }
    if (finds.empty()) return true;  // nothing to find: nothing matches
    PatternOptions exact;
    exact.regex = true;
    exact.wholeWords = options.wholeWords;
    rule.pattern = Pattern::CompileAlternatives(finds, exact, error);
    return rule.pattern != nullptr;
}

}  // namespace

bool PatternRule::Prepare(const std::vector<TextPair>& pairs, const PatternOptions& given,
                          PatternRule& rule, PatternError& error) {
    error = PatternError();
    rule.pattern.reset();
    rule.replacements.clear();
    rule.pairOfAlternative.clear();
    rule.caseFollowsMatch = given.preserveCase && given.regex;
    if (given.preserveCase && !given.regex) return PrepareCaseForms(pairs, given, rule, error);
    PatternOptions options = given;
    options.ignoreCase = options.ignoreCase || options.preserveCase;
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
