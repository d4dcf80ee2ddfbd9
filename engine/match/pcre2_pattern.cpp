// Compiling a find text with PCRE2, for both code unit widths: a literal text made a pattern,
// several texts made one pattern of alternatives, and what a compiled pattern tells.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pcre2_binding.h"
#include "text_encoding.h"

namespace {

constexpr char kWordPrefix[] = "(?<!\\w)(?:";
constexpr char kWordSuffix[] = ")(?!\\w)";
constexpr char kWordStart[] = "(?<!\\w)";
constexpr char kWordEnd[] = "(?!\\w)";

bool NeedsEscape(unsigned char u) {
    const bool alphanumeric =
        (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    return u < 0x80 && !alphanumeric;
}

// The find text as PCRE2 sees it: a literal text with every ASCII character that is not a
// letter or digit escaped (after a backslash it stands for itself), and whole words as
// lookarounds, which also work for texts that begin or end with punctuation.
std::string PatternText(std::string_view find, const PatternOptions& options) {
    std::string text;
    if (options.wholeWords) text += kWordPrefix;
    if (options.regex) {
        text += find;
    } else {
        for (const char c : find) {
            if (NeedsEscape(static_cast<unsigned char>(c))) text += '\\';
            text += c;
        }
    }
    if (options.wholeWords) text += kWordSuffix;
    return text;
}

std::uint32_t CompileOptions(const PatternOptions& options) {
    return PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP | PCRE2_MULTILINE |
           (options.ignoreCase ? PCRE2_CASELESS : 0u);
}

std::string ErrorMessage(int error) {
    PCRE2_UCHAR8 buffer[256];
    const int got = pcre2_get_error_message_8(error, buffer, sizeof buffer);
    return got > 0
               ? std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got))
               : std::string("invalid pattern");
}

// 1-based character of find at a byte offset of the pattern text built from it.
std::size_t CharacterAt(std::string_view find, const PatternOptions& options, std::size_t offset) {
    const std::size_t prefix = options.wholeWords ? sizeof kWordPrefix - 1 : 0;
    offset = offset > prefix ? offset - prefix : 0;
    std::size_t characters = 0;
    for (std::size_t i = 0, unit = 0; i < find.size() && unit < offset; ++i) {
        // A literal text's escapes are one byte more in the pattern than in find.
        const unsigned char u = static_cast<unsigned char>(find[i]);
        if ((u & 0xC0) != 0x80) ++characters;
        unit += !options.regex && NeedsEscape(u) ? 2 : 1;
    }
    return characters + 1;
}

std::basic_string<std::uint16_t> Utf16Units(const std::string& utf8) {
    std::string bytes;
    SpellUtf16(utf8, false, bytes);
    std::basic_string<std::uint16_t> units(bytes.size() / 2, 0);
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                              static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return units;
}

template <typename Unit>
OwnedCode<Unit> CompileWidth(const std::basic_string<Unit>& text, std::uint32_t options, int& error,
                             PCRE2_SIZE& offset) {
    using Lib = Pcre2<Unit>;
    typename Owned<Unit, typename Lib::CompileContext>::Pointer context(Lib::NewCompileContext());
    Lib::SetNewline(context.get());
    OwnedCode<Unit> code(
        Lib::Compile(text.data(), text.size(), options, &error, &offset, context.get()));
    if (code) Lib::Jit(code.get());
    return code;
}

}  // namespace

Pattern::Pattern(std::unique_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
Pattern::~Pattern() = default;

std::unique_ptr<Pattern> Pattern::Compile(std::string_view findUtf8, const PatternOptions& options,
                                          PatternError& error) {
    const std::string text = PatternText(findUtf8, options);
    auto compiled = std::make_unique<Compiled>();
    int code = 0;
    PCRE2_SIZE offset = 0;
    compiled->utf8 = CompileWidth<char>(text, CompileOptions(options), code, offset);
    compiled->utf8Anchored =
        CompileWidth<char>(text, CompileOptions(options) | PCRE2_ANCHORED, code, offset);
    if (!compiled->utf8 || !compiled->utf8Anchored) {
        error.message = ErrorMessage(code);
        error.position = CharacterAt(findUtf8, options, offset);
        return nullptr;
    }
    // The same text in UTF-16 for UTF-16 files and those of the ANSI code page.
    const std::basic_string<std::uint16_t> units = Utf16Units(text);
    compiled->utf16 = CompileWidth<std::uint16_t>(units, CompileOptions(options), code, offset);
    compiled->utf16Anchored =
        CompileWidth<std::uint16_t>(units, CompileOptions(options) | PCRE2_ANCHORED, code, offset);
    if (!compiled->utf16 || !compiled->utf16Anchored) {
        error.message = ErrorMessage(code);
        error.position = 1;
        return nullptr;
    }
    // A pattern PCRE2 tries only at line starts (.* first) answers differently next to bytes
    // that begin no character depending on where a search began: never skipped into.
    std::uint32_t firstType = 0;
    Pcre2<char>::Info(compiled->utf8.get(), PCRE2_INFO_FIRSTCODETYPE, &firstType);
    std::unique_ptr<Pattern> pattern(new Pattern(std::move(compiled)));
    if (firstType != 2) pattern->required_ = RequiredLiteral::Read(text, options.ignoreCase);
    return pattern;
}

namespace {

// The group a literal find text goes in by its first character, or -1 for the group that is
// tried at every place. With ignore case, only characters whose case cannot meet another
// group's are keys: ASCII (folded) and the scripts without case (CJK, kana, Hangul).
long GroupKey(std::string_view find, bool ignoreCase) {
    const auto lead = static_cast<unsigned char>(find[0]);
    if (lead < 0x80) return ignoreCase && lead >= 'A' && lead <= 'Z' ? lead + 32 : lead;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || find.size() < length) return -1;
    long c = lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i)
        c = c << 6 | (static_cast<unsigned char>(find[i]) & 0x3F);
    if (!ignoreCase) return c;
    const bool caseless = (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                          (c >= 0xF900 && c <= 0xFAFF) || c >= 0x20000;
    return caseless ? c : -1;
}

// Each find text in a group of its own that ends by naming it, inside one branch reset, so
// that every alternative numbers its groups from 1 as it would alone. Many literal texts are
// grouped by their first character behind a lookahead, in their order within each group: at
// a place only the group of its character is tried, not every text (at one place texts of
// different groups cannot both match, so the earlier pair still wins).
std::string AlternativesText(const std::vector<std::string>& finds, const PatternOptions& options,
                             std::vector<std::size_t>& pieceStart,
                             std::vector<std::size_t>& pairOf) {
    constexpr std::size_t kGroupFrom = 8;
    constexpr long kNoText = -2;  // an empty find text: in no group
    std::vector<long> keys(finds.size(), kNoText);
    std::vector<long> order;  // the keys in the order first met
    std::size_t texts = 0;
    bool grouped = !options.regex;
    for (std::size_t pair = 0; pair < finds.size(); ++pair) {
        if (finds[pair].empty()) continue;
        ++texts;
        keys[pair] = options.regex ? -1 : GroupKey(finds[pair], options.ignoreCase);
        // The Kelvin sign and the long s fold to ASCII k and s: no group may be keyed then.
        if (options.ignoreCase &&
            (finds[pair].rfind("\xE2\x84\xAA", 0) == 0 || finds[pair].rfind("\xC5\xBF", 0) == 0)) {
            grouped = false;
        }
        if (keys[pair] >= 0 && std::find(order.begin(), order.end(), keys[pair]) == order.end()) {
            order.push_back(keys[pair]);
        }
    }
    if (!grouped || texts < kGroupFrom) {
        for (long& key : keys) key = key == kNoText ? kNoText : -1;
        order.clear();
    }
    // Whole words: the word start is asked once for all, not by each alternative.
    std::string text = options.wholeWords ? std::string(kWordStart) + "(?|" : "(?|";
    PatternOptions alone = options;
    alone.wholeWords = false;
    bool firstGroup = true;
    const auto addGroup = [&](long key) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) return;
        if (!firstGroup) text += '|';
        firstGroup = false;
        if (key >= 0) {
            std::string first;
            AppendUtf8(first, static_cast<char32_t>(key));
            text += "(?=" + PatternText(first, PatternOptions()) + ")(?:";
        }
        bool firstAlternative = true;
        for (std::size_t pair = 0; pair < finds.size(); ++pair) {
            if (finds[pair].empty() || keys[pair] != key) continue;
            if (!firstAlternative) text += '|';
            firstAlternative = false;
            text += "(?:";
            pieceStart.push_back(text.size());
            pairOf.push_back(pair);
            text += PatternText(finds[pair], alone);
            text += std::string(")") + (options.wholeWords ? kWordEnd : "") +
                    "(*:" + std::to_string(pair) + ")";
        }
        if (key >= 0) text += ")";
    };
    addGroup(-1);
    for (const long key : order) addGroup(key);
    return text + ")";
}

}  // namespace

std::unique_ptr<Pattern> Pattern::CompileAlternatives(const std::vector<std::string>& finds,
                                                      const PatternOptions& options,
                                                      PatternError& error) {
    std::vector<std::size_t> pieceStart, pairOf;
    const std::string text = AlternativesText(finds, options, pieceStart, pairOf);
    if (pairOf.empty()) return nullptr;
    auto compiled = std::make_unique<Compiled>();
    int code = 0;
    PCRE2_SIZE offset = 0;
    const std::uint32_t flags = CompileOptions(options);
    compiled->utf8 = CompileWidth<char>(text, flags, code, offset);
    compiled->utf8Anchored = CompileWidth<char>(text, flags | PCRE2_ANCHORED, code, offset);
    const std::basic_string<std::uint16_t> units = Utf16Units(text);
    if (compiled->utf8 && compiled->utf8Anchored) {
        compiled->utf16 = CompileWidth<std::uint16_t>(units, flags, code, offset);
        compiled->utf16Anchored =
            CompileWidth<std::uint16_t>(units, flags | PCRE2_ANCHORED, code, offset);
    }
    if (!compiled->utf8 || !compiled->utf8Anchored || !compiled->utf16 ||
        !compiled->utf16Anchored) {
        // Each text compiled alone: what fails is how they meet (groups of one number with
        // different names). Named after the text the error is in.
        std::size_t piece = 0;
        while (piece + 1 < pieceStart.size() && pieceStart[piece + 1] <= offset) ++piece;
        error.message = ErrorMessage(code);
        error.pair = pairOf[piece];
        error.position = 1;
        return nullptr;
    }
    return std::unique_ptr<Pattern>(new Pattern(std::move(compiled)));
}

const char* Pattern::CombineProblem(std::string_view find) {
    static const char* const kCalls[] = {"(?R", "(?&", "(?P>"};
    static const char* const kVerbs[] = {"(*SKIP", "(*PRUNE", "(*COMMIT", "(*THEN", "(*ACCEPT"};
    for (std::size_t i = 0; i < find.size(); ++i) {
        if (find[i] == '\\') {
            if (find.compare(i, 3, "\\g<") == 0 || find.compare(i, 3, "\\g'") == 0) {
                return "a call of a group cannot be combined with other pairs";
            }
            ++i;  // an escaped character stands for itself
            continue;
        }
        if (find[i] != '(') continue;
        const std::string_view rest = find.substr(i);
        for (const char* call : kCalls) {
            if (rest.compare(0, std::strlen(call), call) == 0) {
                return "a call of a group or of the whole pattern cannot be combined with other "
                       "pairs";
            }
        }
        // (?1), (?+1), (?-1): a call by number; (?-i) is an option.
        std::size_t digit = 2;
        if (rest.size() > 2 && rest[1] == '?' && (rest[2] == '+' || rest[2] == '-')) digit = 3;
        if (rest.size() > digit && rest[1] == '?' && rest[digit] >= '0' && rest[digit] <= '9') {
            return "a call of a group cannot be combined with other pairs";
        }
        for (const char* verb : kVerbs) {
            if (rest.compare(0, std::strlen(verb), verb) == 0) {
                return "a backtracking verb cannot be combined with other pairs";
            }
        }
    }
    return nullptr;
}

int Pattern::CaptureCount() const {
    std::uint32_t count = 0;
    Pcre2<char>::Info(compiled_->utf8.get(), PCRE2_INFO_CAPTURECOUNT, &count);
    return static_cast<int>(count);
}

int Pattern::GroupNumber(std::string_view name) const {
    const std::string terminated(name);
    const int number = pcre2_substring_number_from_name_8(
        compiled_->utf8.get(), reinterpret_cast<PCRE2_SPTR8>(terminated.c_str()));
    return number > 0 ? number : -1;
}

std::size_t Pattern::MaxLookbehind() const {
    std::uint32_t most = 0;
    Pcre2<char>::Info(compiled_->utf8.get(), PCRE2_INFO_MAXLOOKBEHIND, &most);
    return most;
}
