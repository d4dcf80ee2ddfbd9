// The pattern replacer: streamed in chunks down to one byte, it must give what a plain Perl-style
// loop over the whole text gives, in UTF-8, UTF-16 and GBK; known answers for the rules of
// patterns and templates; runaway patterns and overlong matches give the file up.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pattern_replacer.h"
#include "pattern_rule.h"
#include "platform.h"
#include "text_encoding.h"

namespace {

// Collects the replaced stream; the prefix announced at Begin is taken from the input.
struct Collect : ReplaceOutput {
    explicit Collect(const std::string& input) : input_(input) {}
    bool Begin(std::uint64_t prefixLength) override {
        text.assign(input_, 0, static_cast<std::size_t>(prefixLength));
        begun = true;
        return true;
    }
    bool Write(std::string_view bytes) override {
        text.append(bytes.data(), bytes.size());
        return true;
    }
    const std::string& input_;
    std::string text;
    bool begun = false;
};

struct Result {
    std::string output;  // the input itself when nothing was replaced
    std::int64_t places = 0;
    StreamFailure failure = StreamFailure::None;
};

Result Stream(PatternReplacer& replacer, const std::string& input, std::mt19937* random,
              std::size_t most) {
    Collect collect(input);
    replacer.Start();
    std::size_t at = 0;
    do {
        std::size_t want = random ? 1 + (*random)() % most : most;
        want = std::min({want, input.size() - at, replacer.ReadCapacity()});
        std::memcpy(replacer.ReadSpace(), input.data() + at, want);
        at += want;
        replacer.Consume(want, at == input.size(), collect);
    } while (at < input.size());
    Result run;
    run.places = replacer.places();
    run.failure = replacer.failure();
    run.output = collect.begun ? collect.text : input;
    return run;
}

std::unique_ptr<Pattern> Compile(const std::string& find, PatternOptions options) {
    PatternError error;
    auto pattern = Pattern::Compile(find, options, error);
    EXPECT_TRUE(pattern) << find << ": " << error.message;
    return pattern;
}

ReplacementTemplate Template(const std::string& replacement, const Pattern& pattern,
                             const PatternOptions& options) {
    if (!options.regex) return ReplacementTemplate::Literal(replacement);
    ReplacementTemplate parsed;
    PatternError error;
    EXPECT_TRUE(ReplacementTemplate::Parse(replacement, pattern, parsed, error)) << error.message;
    return parsed;
}

bool SpellAs(TextUnits units, std::string_view utf8, std::string& bytes) {
    switch (units) {
        case TextUnits::Utf8:
            bytes.assign(utf8.data(), utf8.size());
            return true;
        case TextUnits::Utf16Le:
            return SpellUtf16(utf8, false, bytes);
        case TextUnits::Utf16Be:
            return SpellUtf16(utf8, true, bytes);
        case TextUnits::Ansi:
            break;
    }
    return SpellInAnsiCodePage(utf8, bytes);
}

PatternReplacer Replacer(const Pattern& pattern, const std::string& replacement,
                         const PatternOptions& options, TextUnits units, std::size_t skip,
                         std::size_t chunk) {
    ReplacementTemplate spelled;
    const bool ok = Template(replacement, pattern, options)
                        .Spell([units](std::string_view utf8,
                                       std::string& bytes) { return SpellAs(units, utf8, bytes); },
                               spelled);
    EXPECT_TRUE(ok);
    return PatternReplacer(pattern, {spelled}, units, skip, chunk, AnsiCodePageTable());
}

// The one-piece reference: the text decoded whole, searched in one subject with the loop of
// Perl's s///g, every byte outside a match copied.
template <typename Unit>
Result Reference(const Pattern& pattern, const ReplacementTemplate& spelled,
                 const std::vector<Unit>& units, const std::vector<std::size_t>& byteOf,
                 const std::string& input) {
    PatternSearch<Unit> search(pattern);
    Result run;
    run.output = input.substr(0, byteOf[0]);  // a BOM
    const std::size_t n = units.size();
    std::size_t from = 0, emitted = 0;
    bool retry = false;
    while (from <= n) {
        const SearchResult result =
            search.Find(units.data(), n, from, false,
                        retry ? SearchFlags::NonEmptyAnchored : SearchFlags::None);
        if (result != SearchResult::Found) {
            if (!retry || from >= n) break;
            retry = false;
            std::size_t step = 1;
            if (units[from] == '\r' && from + 1 < n && units[from + 1] == '\n') {
                step = 2;
            } else if (sizeof(Unit) == 1) {
                while (from + step < n &&
                       (static_cast<unsigned char>(units[from + step]) & 0xC0) == 0x80 &&
                       step < 4) {
                    ++step;
                }
            } else if ((units[from] & 0xFC00) == 0xD800 && from + 1 < n &&
                       (units[from + 1] & 0xFC00) == 0xDC00) {
                step = 2;
            }
            from += step;
            continue;
        }
        const std::size_t start = search.Start(0), stop = search.End(0);
        run.output += input.substr(byteOf[emitted], byteOf[start] - byteOf[emitted]);
        for (const ReplacementPiece& piece : spelled.pieces()) {
            if (piece.group < 0) {
                run.output += piece.literal;
            } else if (search.Start(piece.group) != PatternSearch<Unit>::kUnset) {
                const std::size_t a = byteOf[search.Start(piece.group)];
                run.output += input.substr(a, byteOf[search.End(piece.group)] - a);
            }
        }
        emitted = stop;
        ++run.places;
        retry = stop == start;
        from = stop;
    }
    run.output += input.substr(byteOf[emitted]);
    return run;
}

Result ReferenceFor(const Pattern& pattern, const std::string& replacement,
                    const PatternOptions& options, TextUnits kind, const std::string& input,
                    std::size_t skip) {
    ReplacementTemplate spelled;
    Template(replacement, pattern, options)
        .Spell([kind](std::string_view utf8,
                      std::string& bytes) { return SpellAs(kind, utf8, bytes); },
               spelled);
    std::vector<std::size_t> byteOf;
    if (kind == TextUnits::Utf8) {
        std::vector<char> units(input.begin() + static_cast<std::ptrdiff_t>(skip), input.end());
        for (std::size_t i = skip; i <= input.size(); ++i) byteOf.push_back(i);
        return Reference(pattern, spelled, units, byteOf, input);
    }
    std::vector<std::uint16_t> units;
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(input.data());
    std::size_t i = skip;
    if (kind == TextUnits::Ansi) {
        const std::uint16_t* table = AnsiCodePageTable();
        while (i < input.size()) {
            byteOf.push_back(i);
            const std::size_t length = AnsiCharacterLength(input, i);
            std::uint16_t unit = raw[i];
            if (length == 4) {  // GB18030's four bytes: beyond U+FFFF, a surrogate pair
                const char32_t c = DecodeGb18030FourByte(raw + i);
                if (c >= 0x10000) {
                    units.push_back(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
                    byteOf.push_back(i + 2);
                    unit = static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
                } else {
                    unit = c == 0 ? 0xDBFF : static_cast<std::uint16_t>(c);
                }
            } else if (raw[i] >= 0x80) {
                unit = length == 2 ? table[raw[i] << 8 | raw[i + 1]] : table[raw[i]];
                if (unit == 0) unit = 0xDBFF;  // a lone surrogate: matches nothing
            }
            units.push_back(unit);
            i += length;
        }
    } else {
        std::uint16_t previous = 0;
        for (; i + 2 <= input.size(); i += 2) {
            byteOf.push_back(i);
            const std::uint16_t unit = kind == TextUnits::Utf16Be
                                           ? static_cast<std::uint16_t>(raw[i] << 8 | raw[i + 1])
                                           : static_cast<std::uint16_t>(raw[i + 1] << 8 | raw[i]);
            // A lone low surrogate is read as a lone high one (see InvalidBytesMatchNothing).
            const bool loneLow = (unit & 0xFC00) == 0xDC00 && (previous & 0xFC00) != 0xD800;
            units.push_back(loneLow ? 0xDBFF : unit);
            previous = unit;
        }
    }
    byteOf.push_back(i);
    return Reference(pattern, spelled, units, byteOf, input);  // with an odd last byte
}

struct Case {
    std::string find;
    std::string replacement;
    PatternOptions options;
};

const Case kPatterns[] = {
    {"a", "X", {}},
    {"a+b", "P", {}},                       // literal: a plus sign
    {"(?<=a)b", "[$0]", {true}},            // lookbehind across a chunk edge
    {"\\bc\\w*", "<$0>", {true}},           // \b before a chunk's start
    {"^", "> ", {true}},                    // empty matches at every line start
    {"$", "|", {true}},                     // and at every line end, CR LF as one
    {"x*", "-", {true}},                    // empty and non-empty, as Perl
    {"(\\w)(\\w)", "$2$1", {true}},         // groups copied as the file spells them
    {"(?s)a.*?c", "#", {true}},             // across lines and many chunks
    {"\\p{Han}+", "{$0}", {true}},          // Unicode classes
    {"(.*)", "[$1]", {true}},               // a CR never lands in a group
    {"a(?=b)", "A", {true}},                // lookahead across a chunk edge
    {"\\s+", " ", {true}},                  // line ends inside a match
    {".", "$0$0", {true}},                  // every character whole
    {"σ", "S", {false, true}},              // ignore case: σ Σ ς
    {"ａb", "W", {false, true}},            // fullwidth folds with fullwidth only
    {"ab", "W", {false, false, true}},      // whole words
    {"公司", "W", {false, false, true}},    // Han letters are word characters
    {"(?i)é|x", "!", {true, false, true}},  // all three together
    // Patterns that hold a text every match must have: searched for that text first.
    {"旧(公司)", "新$1", {true}},          // the text across a group
    {"(\\p{Han})公司", "[$1]", {true}},    // one character of a class before it
    {"(\\w+) ab", "$1", {true}},           // any length of a class before it
    {"ab+", "<$0>", {true}},               // a quantifier on its last character
    {"a+bc?", "<$0>", {true}},             // and on its first
    {"(?<=a)bc", "[$0]", {true}},          // after a lookbehind
    {"(?<=[^a-c]{5})ab", "[$0]", {true}},  // that reads characters of two GBK bytes
    {"fx", "!", {}},                       // f is also the second byte of 說 in GBK
    {"\\bcab\\b", "W", {true}},            // between word breaks
    {"\\S*ab", "-", {true}},               // any length of anything but spaces
    {"\\sab\\s", "_", {true}},             // a line end may stand before and after
    {"x?ab\\d*", "<$0>", {true}},          // optional parts around it
    {"(?:a|b)cab", "!", {true}},           // an alternation before it
    {"ab", "W", {false, true}},            // ignore case, ASCII
    {"kab", "W", {false, true}},           // k also matches the Kelvin sign
    {"σab", "W", {false, true}},           // a cased letter beyond ASCII
    {"é司", "W", {false, true}},           // and a caseless one after it
    {"c?ab", "W", {true, true, true}},     // ignore case and whole words
    {"cab", "W", {false, false, true}},    // whole words
};

// Random text from characters that matter here, with bytes that begin no character mixed in.
std::string RandomText(std::mt19937& random, TextUnits kind, std::size_t characters) {
    static const char* const kPieces[] = {
        "a", "b", "c", "x", " ",  "\n", "\r\n", "\r", "_",   "1",  "公", "司", "旧",           "é",
        "É", "σ", "Σ", "ς", "Ａ", "ａ", "😀",    "ab", "cab", "AB", "K",  "k",  "\xE2\x84\xAA", "說",
        "f", "x"};
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) {
        if (random() % 40 == 0) {
            // Damage: a lone byte, a lone low surrogate. Kept away from line ends: there PCRE2
            // itself answers ^ and $ next to an invalid sequence differently depending on
            // where its search began, so no single answer exists to compare with.
            static const std::string kDamage[] = {"\xFF", std::string("\0\xDC", 2),
                                                  std::string("\xDC\0", 2), "\x81"};
            std::string b;
            SpellAs(kind, "b", b);
            text += b + kDamage[static_cast<int>(kind)] + b;
            continue;
        }
        std::string bytes;
        if (SpellAs(kind, kPieces[random() % (sizeof kPieces / sizeof kPieces[0])], bytes)) {
            text += bytes;
        }
    }
    return text;
}

TEST(PatternReplacer, StreamedEqualsOnePieceInEveryEncoding) {
    std::mt19937 random(20261212);
    const TextUnits kinds[] = {TextUnits::Utf8, TextUnits::Utf16Le, TextUnits::Utf16Be,
                               TextUnits::Ansi};
    for (const Case& c : kPatterns) {
        const auto pattern = Compile(c.find, c.options);
        ASSERT_TRUE(pattern);
        for (const TextUnits kind : kinds) {
            for (int round = 0; round < 12; ++round) {
                // Short texts for chunk edges everywhere, long ones for many places a
                // required text is found and skipped to.
                std::string text = RandomText(random, kind, 1 + random() % (round < 8 ? 60 : 600));
                std::size_t skip = 0;
                if (kind == TextUnits::Utf16Le) text.insert(0, "\xFF\xFE"), skip = 2;
                if (kind == TextUnits::Utf16Be) text.insert(0, "\xFE\xFF"), skip = 2;
                if (kind == TextUnits::Utf8 && round % 2) text.insert(0, "\xEF\xBB\xBF"), skip = 3;
                if (round == 5 && kind != TextUnits::Utf8) text += '\x01';  // an odd last byte
                const Result expected =
                    ReferenceFor(*pattern, c.replacement, c.options, kind, text, skip);
                for (const std::size_t chunk : {std::size_t(1), std::size_t(3), std::size_t(64)}) {
                    for (const bool literalFirst : {true, false}) {
                        PatternReplacer replacer =
                            Replacer(*pattern, c.replacement, c.options, kind, skip, chunk);
                        replacer.UseRequiredLiteral(literalFirst);
                        const Result got = Stream(replacer, text, &random, chunk);
                        ASSERT_EQ(got.output, expected.output)
                            << c.find << " kind " << static_cast<int>(kind) << " chunk " << chunk
                            << " literal first " << literalFirst;
                        ASSERT_EQ(got.places, expected.places) << c.find;
                    }
                }
            }
        }
    }
}

// Files of megabytes in chunks of the real size: lines of words with the required text now
// and then, and one line of 2 MiB without a line end, where the text a match may begin in
// before the required one is longer than a chunk. Searched with and without it first.
TEST(PatternReplacer, RequiredLiteralInLargeFilesGivesTheSameResult) {
    std::mt19937 random(29);
    const char* const words[] = {"alpha", "beta", "gamma", "公司", "needle", "x1"};
    std::string text;
    for (int line = 0; line < 20000; ++line) {
        for (int w = 0; w < 8; ++w) text += std::string(words[random() % 6]) + " ";
        text += "\n";
    }
    for (int w = 0; w < 300000; ++w) text += words[random() % 3];  // no space, no needle
    text += " needle\n";
    const Case cases[] = {{"(\\w+) needle", "<$1>", {true}},
                          {"ne+dle", "N", {true}},
                          {"NEEDLE", "N", {false, true}},
                          {"(\\p{Han})司 ", "[$1]", {true}}};
    for (const Case& c : cases) {
        const auto pattern = Compile(c.find, c.options);
        ASSERT_TRUE(pattern && pattern->requiredLiteral()) << c.find;
        Result results[2];
        for (const bool literalFirst : {true, false}) {
            PatternReplacer replacer = Replacer(*pattern, c.replacement, c.options, TextUnits::Utf8,
                                                0, PatternReplacer::kDefaultChunk);
            replacer.UseRequiredLiteral(literalFirst);
            results[literalFirst] = Stream(replacer, text, nullptr, PatternReplacer::kDefaultChunk);
            EXPECT_EQ(results[literalFirst].failure, StreamFailure::None)
                << c.find << " literal first " << literalFirst;
        }
        EXPECT_GT(results[0].places, 0) << c.find;
        EXPECT_EQ(results[1].places, results[0].places) << c.find;
        EXPECT_TRUE(results[1].output == results[0].output) << c.find;
    }
    // Without a place to skip to, PCRE2 tries (\w+)needle at every letter of the long line, to
    // its end: more than the file's time. From the required text, no match can begin there.
    const auto glued = Compile("(\\w+)needle", {true});
    PatternReplacer replacer =
        Replacer(*glued, "x", {true}, TextUnits::Utf8, 0, PatternReplacer::kDefaultChunk);
    const Result ended = Stream(replacer, text, nullptr, PatternReplacer::kDefaultChunk);
    EXPECT_EQ(ended.failure, StreamFailure::None);
    EXPECT_EQ(ended.places, 0);
}

// Several pairs as one pattern of alternatives (grouped by first character once there are
// eight or more) against a loop that tries each pair alone at each place, in pair order.
TEST(PatternReplacer, SeveralPairsTheEarlierWinsAtEachPlace) {
    std::mt19937 random(19);
    // Case partners in and out of ASCII, the Kelvin sign (folds to k), Chinese, word breaks.
    const char* const tokens[] = {"a", "A",  "b",    "k", "K", "\xE2\x84\xAA", "é", "É", "σ",
                                  "Σ", "旧", "公司", " ", "_"};
    const auto draw = [&](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += tokens[random() % 14];
        return text;
    };
    const PatternOptions optionSets[] = {
        {false, true, false}, {false, false, true}, {false, true, true}, {true, true, false}};
    for (int round = 0; round < 1000; ++round) {
        const PatternOptions options = optionSets[round % 4];
        std::vector<TextPair> pairs(round % 3 == 0 ? 1 + random() % 7 : 8 + random() % 12);
        for (TextPair& pair : pairs) {
            pair.find = draw(1 + random() % 3);
            if (options.regex) pair.find += "+";  // a non-empty pattern of its own
            pair.replacement = "<" + std::to_string(&pair - pairs.data()) + ">";
        }
        PatternRule rule;
        PatternError error;
        ASSERT_TRUE(PatternRule::Prepare(pairs, options, rule, error)) << error.message;
        const std::string text = draw(random() % 60);

        std::vector<std::unique_ptr<Pattern>> alone;
        for (const TextPair& pair : pairs) alone.push_back(Compile(pair.find, options));
        std::string expected;
        std::int64_t places = 0;
        for (std::size_t at = 0; at < text.size();) {
            bool replaced = false;
            for (std::size_t p = 0; p < pairs.size() && !replaced; ++p) {
                PatternSearch<char> search(*alone[p]);
                if (search.Find(text.data(), text.size(), at, false, SearchFlags::Anchored) ==
                    SearchResult::Found) {
                    expected += pairs[p].replacement;
                    at = search.End(0);
                    replaced = true;
                    ++places;
                }
            }
            if (!replaced) {
                const auto lead = static_cast<unsigned char>(text[at]);
                const std::size_t length = lead >= 0xF0   ? 4
                                           : lead >= 0xE0 ? 3
                                           : lead >= 0xC0 ? 2
                                                          : 1;
                expected.append(text, at, length);
                at += length;
            }
        }
        PatternReplacer replacer(*rule.pattern, rule.replacements, TextUnits::Utf8, 0, 5);
        const Result got = Stream(replacer, text, &random, 5);
        ASSERT_EQ(got.output, places > 0 ? expected : text) << "round " << round;
        ASSERT_EQ(got.places, places) << "round " << round;
    }
}

// Known answers, worked out by hand (and for the Perl rules, checked against perl).
TEST(PatternReplacer, KnownAnswers) {
    struct Known {
        std::string find, replacement;
        PatternOptions options;
        std::string input, output;
    };
    const Known known[] = {
        {"x*", "-", {true}, "ax", "-a--"},
        {"^", "> ", {true}, "a\r\nb\n", "> a\r\n> b\n"},  // not after the final line end
        {"(.*)", "[$1]", {true}, "ab\r\ncd", "[ab][]\r\n[cd][]"},
        {"(\\d+)-(\\d+)", "${2}..$1", {true}, "2019-2024", "2024..2019"},
        {"(?<y>20\\d\\d)", "'${y}'", {true}, "in 2019.", "in '2019'."},
        {"a", "$$1\\n\\t\\\\", {true}, "a", "$1\n\t\\"},
        {"a.c", "X", {}, "abc a.c", "abc X"},
        {"HELLO", "hi", {false, true}, "Hello HELLO hello", "hi hi hi"},
        {"Σ", "s", {false, true}, "σΣς", "sss"},
        {"ａ", "b", {false, true}, "ＡａAa", "bbAa"},
        {"cat", "dog", {false, false, true}, "cat concat cat_ cat.", "dog concat cat_ dog."},
        {".net", "NET", {false, false, true}, ".net a.net .netx", "NET a.net .netx"},
        {"公司", "X", {false, false, true}, "旧公司 公司。", "旧公司 X。"},
        {".", "<$0>", {true}, "a😀", "<a><😀>"},
    };
    for (const Known& k : known) {
        const auto pattern = Compile(k.find, k.options);
        ASSERT_TRUE(pattern);
        PatternReplacer replacer =
            Replacer(*pattern, k.replacement, k.options, TextUnits::Utf8, 0, 2);
        EXPECT_EQ(Stream(replacer, k.input, nullptr, 2).output, k.output) << k.find;
    }
}

TEST(PatternReplacer, InvalidBytesMatchNothingAndStay) {
    const auto pattern = Compile("[^a]", {true});
    // UTF-8: a lone continuation byte and a cut sequence; GBK: a lead byte without trail.
    PatternReplacer utf8 = Replacer(*pattern, "-", {true}, TextUnits::Utf8, 0, 1);
    EXPECT_EQ(Stream(utf8,
                     "a\x80"
                     "b\xE4\xB8",
                     nullptr, 1)
                  .output,
              "a\x80-\xE4\xB8");
    PatternReplacer ansi = Replacer(*pattern, "-", {true}, TextUnits::Ansi, 0, 1);
    EXPECT_EQ(Stream(ansi,
                     "a\x81\x20"
                     "\xB9\xAB",
                     nullptr, 1)
                  .output,
              "a\x81--");
    // UTF-16: a lone low surrogate right after a line end, where PCRE2 10.42 would misplace ^.
    const auto lineStart = Compile("^", {true});
    PatternReplacer utf16 = Replacer(*lineStart, ">", {true}, TextUnits::Utf16Le, 0, 2);
    const std::string text("c\0\n\0x\0\r\0\x01\xDCy\0", 12);
    EXPECT_EQ(Stream(utf16, text, nullptr, 2).output,
              std::string(">\0c\0\n\0>\0x\0\r\0>\0\x01\xDCy\0", 18));
}

TEST(PatternReplacer, RunawayAndOverlongGiveTheStreamUp) {
    const auto runaway = Compile("(a+)+$", {true});
    PatternReplacer slow = Replacer(*runaway, "x", {true}, TextUnits::Utf8, 0, 1 << 20);
    const Result gaveUp = Stream(slow, std::string(4000, 'a') + "b\n", nullptr, 1 << 20);
    EXPECT_EQ(gaveUp.failure, StreamFailure::PatternTooSlow);

    const auto everything = Compile("(?s).*", {true});
    PatternReplacer greedy = Replacer(*everything, "x", {true}, TextUnits::Utf8, 0, 1 << 20);
    const Result tooLong = Stream(
        greedy, std::string(PatternReplacer::kLongestMatch + (2 << 20), 'z'), nullptr, 1 << 20);
    EXPECT_EQ(tooLong.failure, StreamFailure::MatchTooLong);

    // Just under the limit, the same pattern takes it whole.
    PatternReplacer fits = Replacer(*everything, "x", {true}, TextUnits::Utf8, 0, 1 << 20);
    const Result whole = Stream(fits, std::string(8 << 20, 'z'), nullptr, 1 << 20);
    EXPECT_EQ(whole.failure, StreamFailure::None);
    EXPECT_EQ(whole.output, "xx");  // the match, then the empty one at the end, as Perl
}

}  // namespace
