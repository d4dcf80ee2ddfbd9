// Case forms: a small case table for the scripts with case that a user's names and text
// use, and the word forms of a name.
#include "case_forms.h"

#include <algorithm>

#include "text_encoding.h"

// Reads UTF-8 text one character at a time and builds case forms on top of it: lower, upper and
// first-capital spellings, a text's case form, a name's words, and the spellings of a find text
// paired with its replacement. NextCharacter decodes; MapCharacters turns each decoded character
// into a new one and copies everything else byte for byte, so a byte that is not valid UTF-8
// always comes out unchanged. CaseVariants splits both texts into words with SplitWords and joins
// them again with JoinWords, which in turn uses ToLowerCase, ToUpperCase and CapitalizeFirst.
// Whether a character has case at all is judged only by LowerOf and UpperOf.
char32_t NextCharacter(std::string_view text, std::size_t& i, bool& ok) {
    const auto lead = static_cast<unsigned char>(text[i]);
    ok = true;
    std::size_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
    // A continuation byte or an unknown lead gives length 0; a sequence cut off by the end of the
    // text is also refused. Either way only the lead is taken, and it is returned as it stands, so
    // callers pass it through.
    if (length == 0 || i + length > text.size()) {
        ok = false;
        ++i;
        return lead;
    }
    // The lead keeps the bits under its length marker, and each later byte adds six. For example,
    // C3 A9 has length 2, so the mask is 0x1F: 0xC3 gives 3, and (3 << 6) | 0x29 gives U+00E9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        // A byte that is not a continuation consumes only the lead, so that byte is read again as
        // the start of the next character.
        if ((next & 0xC0) != 0x80) {
            ok = false;
            ++i;
            return lead;
        }
        c = c << 6 | (next & 0x3F);
    }
    i += length;
    return c;
}

namespace {

// map(c, after): c's new character; after, where the text goes on behind c.
template <typename Map>
std::string MapCharacters(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t from = i;
        bool ok = true;
        const char32_t c = NextCharacter(text, i, ok);
        if (!ok) {
            out += text[from];
            continue;
        }
        const char32_t mapped = map(c, i);
        // An unchanged character is copied from its own bytes instead of being encoded again.
        if (mapped == c) {
            out.append(text.substr(from, i - from));
        } else {
            AppendUtf8(out, mapped);
        }
    }
    return out;
}

// A character counts as lower only when it has a different upper form; a character without case is
// neither lower nor upper.
bool IsLower(char32_t c) {
    return UpperOf(c) != c;
}
bool IsUpper(char32_t c) {
    return LowerOf(c) != c;
}

std::string JoinWords(const std::vector<std::string>& words, std::string_view separator,
                      int casing) {
    // casing: 0 lower, 1 UPPER, 2 Title, 3 camel, 4 first capital only
    std::string joined;
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (w > 0) joined += separator;
        const std::string lower = ToLowerCase(words[w]);
        // For example, the words foo and bar give fooBar with casing 3 and no separator, and Foo
        // bar with casing 4 and a space.
        const bool capital = casing == 2 || (casing == 3 && w > 0) || (casing == 4 && w == 0);
        joined += casing == 1 ? ToUpperCase(words[w]) : capital ? CapitalizeFirst(lower) : lower;
    }
    return joined;
}

}  // namespace

CaseForm CaseFormOf(std::string_view text) {
    bool anyLower = false, anyUpper = false, firstUpper = false, seenLetter = false,
         upperAfterFirst = false;
    for (std::size_t i = 0; i < text.size();) {
        bool ok = true;
        const char32_t c = NextCharacter(text, i, ok);
        if (!ok) continue;
        const bool lower = IsLower(c), upper = IsUpper(c);
        if (!lower && !upper) continue;
        if (!seenLetter) {
            firstUpper = upper;
        } else if (upper) {
            upperAfterFirst = true;
        }
        seenLetter = true;
        anyLower = anyLower || lower;
        anyUpper = anyUpper || upper;
    }
    // For example: 123 is NoCase, foo is Lower, FOO is Upper, Foo is Capitalized, and fooBar or
    // FOo is Mixed.
    if (!seenLetter) return CaseForm::NoCase;
    if (!anyUpper) return CaseForm::Lower;
    if (!anyLower) return CaseForm::Upper;
    return firstUpper && !upperAfterFirst ? CaseForm::Capitalized : CaseForm::Mixed;
}

std::string ToLowerCase(std::string_view text) {
    char32_t previous = 0;  // the character before
    return MapCharacters(text, [&](char32_t c, std::size_t after) {
        char32_t mapped = LowerOf(c);
        // previous starts at 0, which is not a letter, so a Σ at the start of the text stays σ.
        if (c == 0x3A3 && (IsLower(previous) || IsUpper(previous))) {
            // Σ at the end of a word (a letter before it, none after it) is the final sigma ς.
            bool ok = true;
            // after is the lambda's own copy, so reading ahead here does not move MapCharacters'
            // place in the text.
            const char32_t next = after < text.size() ? NextCharacter(text, after, ok) : 0;
            if (!(ok && (IsLower(next) || IsUpper(next)))) mapped = 0x3C2;
        }
        previous = c;
        return mapped;
    });
}

std::string ToUpperCase(std::string_view text) {
    return MapCharacters(text, [](char32_t c, std::size_t) { return UpperOf(c); });
}

std::string CapitalizeFirst(std::string_view text) {
    bool done = false;
    return MapCharacters(text, [&done](char32_t c, std::size_t) {
        if (done || (!IsLower(c) && !IsUpper(c))) return c;
        done = true;
        return UpperOf(c);
    });
}

std::string InCaseForm(std::string_view text, CaseForm form) {
    switch (form) {
        case CaseForm::Lower:
            return ToLowerCase(text);
        case CaseForm::Upper:
            return ToUpperCase(text);
        case CaseForm::Capitalized:
            return CapitalizeFirst(text);
        case CaseForm::NoCase:
        case CaseForm::Mixed:
            break;
    }
    return std::string(text);
}

std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    char32_t previous = 0;
    const auto finish = [&]() {
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t from = i;
        bool ok = true;
        const char32_t c = NextCharacter(text, i, ok);
        if (ok && (c == ' ' || c == '_' || c == '-')) {
            finish();
            previous = 0;
            continue;
        }
        // In HTTPServer, the S follows the capital P and comes before the small e, so the word
        // ends there and gives HTTP and Server; the first T follows H but comes before another
        // capital, so it does not split.
        if (ok && IsUpper(c) && !word.empty()) {
            // fooBar: a capital after a small letter; HTTPServer: the last capital of a run
            // that a small letter follows.
            std::size_t next = i;
            bool nextOk = true;
            const char32_t following = i < text.size() ? NextCharacter(text, next, nextOk) : 0;
            if (IsLower(previous) || (IsUpper(previous) && nextOk && IsLower(following))) finish();
        }
        word.append(text.substr(from, i - from));
        // After an invalid byte, previous is reset, so no word break is decided from that byte.
        previous = ok ? c : 0;
    }
    finish();
    return words;
}

std::vector<CaseVariant> CaseVariants(std::string_view find, std::string_view replacement) {
    std::vector<CaseVariant> variants;
    // An empty find is dropped; for a find that is already listed, the first replacement stays.
    const auto add = [&variants](std::string f, std::string r) {
        if (f.empty()) return;
        for (const CaseVariant& known : variants) {
            if (known.find == f) return;
        }
        variants.push_back({std::move(f), std::move(r)});
    };
    const std::vector<std::string> findWords = SplitWords(find);
    // For a single word the capitalized form starts from the lowered find, because CapitalizeFirst
    // only raises one letter. For example, find fOO with replacement bar gives foo to bar, FOO to
    // BAR and Foo to Bar.
    if (findWords.size() < 2) {
        // One word: its three forms, the replacement as typed put in each.
        for (const CaseForm form : {CaseForm::Lower, CaseForm::Upper, CaseForm::Capitalized}) {
            add(InCaseForm(form == CaseForm::Capitalized ? ToLowerCase(find) : find, form),
                InCaseForm(replacement, form));
        }
        return variants;
    }
    std::vector<std::string> replacementWords = SplitWords(replacement);
    // With no replacement words, one empty word makes every spelling of the find map to an empty
    // text.
    if (replacementWords.empty()) replacementWords.push_back(std::string());
    for (const int casing : {0, 1, 2, 3, 4}) {
        for (const std::string_view separator : {" ", "_", "-", ""}) {
            // Without a separator only the forms that still show where a word begins.
            if (separator.empty() && casing == 4) continue;
            add(JoinWords(findWords, separator, casing),
                JoinWords(replacementWords, separator, casing));
        }
    }
    return variants;
}
