// The rules of an ignore file, and git's wildmatch.
#include "ignore_rules.h"

namespace {

// kAbortAll ends the whole match at once. kAbortToStarStar tells an enclosing "*" that moving past
// a "/" cannot help, so only an enclosing "**" goes on trying.
enum WildResult { kMatch = 0, kNoMatch = 1, kAbortAll = -1, kAbortToStarStar = -2 };

// Only ASCII capitals are folded, to lower case; pattern and text characters both pass through
// here.
unsigned char Fold(unsigned char c, bool ignoreCase) {
    return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 0x20) : c;
}

bool InPosixClass(std::string_view name, unsigned char c) {
    const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
    const bool digit = c >= '0' && c <= '9';
    if (name == "alpha") return upper || lower;
    if (name == "digit") return digit;
    if (name == "alnum") return upper || lower || digit;
    if (name == "upper") return upper;
    if (name == "lower") return lower;
    // "space" takes the space and every character from tab through carriage return.
    if (name == "space") return c == ' ' || (c >= '\t' && c <= '\r');
    if (name == "blank") return c == ' ' || c == '\t';
    if (name == "xdigit") return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    // "punct" is every visible ASCII character that is neither a letter nor a digit.
    if (name == "punct") return c > ' ' && c < 0x7F && !upper && !lower && !digit;
    if (name == "print") return c >= ' ' && c < 0x7F;
    if (name == "graph") return c > ' ' && c < 0x7F;
    if (name == "cntrl") return c < ' ' || c == 0x7F;
    return false;
}

// The state of one match: the pattern and text with their ends, as git's dowild walks them.
struct Wild {
    const unsigned char* patternBegin;
    const unsigned char* patternEnd;
    const unsigned char* textEnd;
    bool ignoreCase;

    int Match(const unsigned char* p, const unsigned char* text) const {
        for (; p < patternEnd; ++text, ++p) {
            // With the text used up and a non-star pattern character left, no later start position
            // can match either, so the whole match aborts.
            if (text == textEnd && *p != '*') return kAbortAll;
            const unsigned char t = text < textEnd ? Fold(*text, ignoreCase) : 0;
            unsigned char pc = Fold(*p, ignoreCase);
            switch (*p) {
                // A backslash at the pattern's very end stays as pc and has to match a backslash
                // in the text.
                case '\\':
                    if (p + 1 < patternEnd) pc = Fold(*++p, ignoreCase);
                    if (t != pc) return kNoMatch;
                    continue;
                default:
                    if (t != pc) return kNoMatch;
                    continue;
                case '?':
                    // "?" takes any one character except "/".
                    if (t == '/') return kNoMatch;
                    continue;
                case '[': {
                    const int verdict = Class(p, t);
                    if (verdict != kMatch) return verdict;
                    continue;
                }
                case '*':
                    return Star(p, text);
            }
        }
        // The pattern is used up, so this is a match only if the text is too: "a" against "ab" is
        // no match.
        return text == textEnd ? kMatch : kNoMatch;
    }

    // "*" or "**" at p, with text from text on.
    int Star(const unsigned char* p, const unsigned char* text) const {
        bool matchSlash = false;
        const unsigned char* first = p;
        if (++p < patternEnd && *p == '*') {
            while (++p < patternEnd && *p == '*') {
            }
            // "**" counts only as a whole component: at the start or after "/", and at the
            // end or before "/". Elsewhere it is one "*".
            if ((first == patternBegin || first[-1] == '/') && (p == patternEnd || *p == '/')) {
                // "**/" also matches no folder at all.
                if (p < patternEnd && *p == '/' && Match(p + 1, text) == kMatch) return kMatch;
                matchSlash = true;
            }
        }
        if (p == patternEnd) {
            // A trailing "*" takes the rest, but no "/" unless it is "**".
            if (!matchSlash) {
                for (const unsigned char* at = text; at < textEnd; ++at) {
                    if (*at == '/') return kNoMatch;
                }
            }
            return kMatch;
        }
        if (!matchSlash && *p == '/') {
            // "*/": the rest of this component, then the slash.
            const unsigned char* slash = text;
            while (slash < textEnd && *slash != '/') ++slash;
            if (slash == textEnd) return kNoMatch;
            return Match(p, slash);
        }
        // The rest of the pattern is tried from each position. A plain "*" that reaches a "/"
        // without a match answers kAbortToStarStar, because it may not cover a slash. "**" passes
        // over that answer and keeps trying, and text running out aborts everything.
        for (; text < textEnd; ++text) {
            const unsigned char t = *text;
            const int matched = Match(p, text);
            if (matched != kNoMatch) {
                if (!matchSlash || matched != kAbortToStarStar) return matched;
            } else if (!matchSlash && t == '/') {
                return kAbortToStarStar;
            }
        }
        return kAbortAll;
    }

    // A bracket expression at p, for the text's character t; p is left on its "]".
    int Class(const unsigned char*& p, unsigned char t) const {
        // A "[" at the pattern's end aborts. "^" is read as "!" for negation.
        if (++p == patternEnd) return kAbortAll;
        unsigned char pc = *p;
        if (pc == '^') pc = '!';
        const bool negated = pc == '!';
        if (negated) {
            if (++p == patternEnd) return kAbortAll;
            pc = *p;
        }
        // previous is the last single character, the possible start of a range; 0 means there is
        // none, so a "-" after it is taken literally.
        unsigned char previous = 0;
        bool matched = false;
        do {
            if (p == patternEnd) return kAbortAll;
            pc = *p;
            if (pc == '\\') {
                if (++p == patternEnd) return kAbortAll;
                pc = *p;
                if (t == Fold(pc, ignoreCase)) matched = true;
            } else if (pc == '-' && previous && p + 1 < patternEnd && p[1] != ']') {
                // Example: "[a-c]" with t 'b' gives previous 'a' and pc 'c', and 'b' lies between
                // them. A "-" first, or one just before "]", is literal.
                pc = *++p;
                if (pc == '\\') {
                    if (++p == patternEnd) return kAbortAll;
                    pc = *p;
                }
                // Range bounds are compared unfolded. Since Match has already lowered t, a
                // lowercase letter is also tried as a capital when case is ignored, so "[A-Z]"
                // matches 'q'.
                const unsigned char raw = t;
                if (raw <= pc && raw >= previous) matched = true;
                if (ignoreCase && raw >= 'a' && raw <= 'z') {
                    const auto upper = static_cast<unsigned char>(raw - 0x20);
                    if (upper <= pc && upper >= previous) matched = true;
                }
                pc = 0;  // a range is no start of the next one
            } else if (pc == '[' && p + 1 < patternEnd && p[1] == ':') {
                // "[:" opens a named class such as "[[:digit:]]". When the text before the next
                // "]" does not end in ":", the "[" counts as itself and scanning goes on from it.
                const unsigned char* name = p + 2;
                const unsigned char* end = name;
                while (end < patternEnd && *end != ']') ++end;
                if (end == patternEnd) return kAbortAll;
                if (end - name < 1 || end[-1] != ':') {
                    // No class after all: "[" as itself.
                    if (t == '[') matched = true;
                } else {
                    const std::string_view className(reinterpret_cast<const char*>(name),
                                                     static_cast<std::size_t>(end - 1 - name));
                    // The text is already lowered when case is ignored, so "upper" accepts
                    // lowercase letters too.
                    if (InPosixClass(className, t) ||
                        (ignoreCase && className == "upper" && t >= 'a' && t <= 'z')) {
                        matched = true;
                    }
                    p = end;
                    pc = 0;
                }
            } else if (t == Fold(pc, ignoreCase)) {
                matched = true;
            }
            previous = pc;
        } while (++p < patternEnd && *p != ']');
        // An unclosed bracket aborts the whole match. A class never matches "/", negated or not,
        // and matched equal to negated means the class answers no.
        if (p == patternEnd) return kAbortAll;
        if (matched == negated || t == '/') return kNoMatch;
        return kMatch;
    }
};

}  // namespace

// The whole pattern is matched against the whole text, and either abort counts as no match.
bool WildMatch(std::string_view pattern, std::string_view text, bool ignoreCase) {
    const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const Wild wild{p, p + pattern.size(), t + text.size(), ignoreCase};
    return wild.Match(p, t) == kMatch;
}

IgnoreRules::IgnoreRules(std::string_view content, bool ignoreCase) : ignoreCase_(ignoreCase) {
    if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank lines and "#" lines are skipped. "\#" keeps its backslash in the pattern, and
        // Match then takes the "#" literally.
        if (line.empty() || line[0] == '#') continue;
        // Trailing spaces go, unless a backslash keeps the last of them.
        std::size_t length = line.size();
        while (length > 0 && line[length - 1] == ' ') {
            if (length >= 2 && line[length - 2] == '\\') break;
            --length;
        }
        line = line.substr(0, length);
        Rule rule;
        if (!line.empty() && line[0] == '!') {
            rule.negated = true;
            line.remove_prefix(1);
        }
        if (!line.empty() && line.back() == '/') {
            rule.foldersOnly = true;
            line.remove_suffix(1);
        }
        if (line.empty()) continue;
        // A pattern without "/" is matched against the last name at any depth. One with a "/",
        // even a leading one removed just after this, is matched against the whole path relative
        // to the layer's folder. So "!/build/" gives a negated, folders-only rule "build" anchored
        // there.
        rule.nameOnly = line.find('/') == std::string_view::npos;
        if (line[0] == '/') line.remove_prefix(1);
        if (line.empty()) continue;
        rule.pattern.assign(line);
        rules_.push_back(std::move(rule));
    }
}

// Rules are asked from the last line up, so later lines override earlier ones, and folders-only
// rules skip files. None lets Ignores ask the next layer.
IgnoreRules::Verdict IgnoreRules::Judge(std::string_view path, bool isFolder) const {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
        if (rule->foldersOnly && !isFolder) continue;
        const bool matched = WildMatch(rule->pattern, rule->nameOnly ? name : path, ignoreCase_);
        if (matched) return rule->negated ? Verdict::Included : Verdict::Ignored;
    }
    return Verdict::None;
}
