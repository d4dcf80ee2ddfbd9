// Reading a pattern for the text every match holds: what is read, what is refused, and the
// one fact about PCRE2's case folding that the reading leans on.
#include <gtest/gtest.h>

#include <string>

#include "pattern.h"
#include "text_encoding.h"

namespace {

constexpr std::size_t kAny = RequiredLiteral::kUnbounded;

std::string Utf8(const std::u32string& characters) {
    std::string bytes;
    for (const char32_t c : characters) AppendUtf8(bytes, c);
    return bytes;
}

std::u32string Characters(const std::string& utf8) {
    std::u32string characters;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        characters += c;
        i += length;
    }
    return characters;
}

std::unique_ptr<Pattern> Compile(const std::string& find, const PatternOptions& options) {
    PatternError error;
    auto pattern = Pattern::Compile(find, options, error);
    EXPECT_TRUE(pattern) << find << ": " << error.message;
    return pattern;
}

TEST(RequiredLiteral, ReadFromPatternsAndTexts) {
    const PatternOptions regex{true}, ignoreCase{false, true}, words{false, false, true};
    struct Read {
        std::string find;
        PatternOptions options;
        std::string literal;  // empty: none
        std::size_t mostBefore, mostAfter;
        std::string mayPrecede, mayNotPrecede;  // characters in and out of the set before it
    };
    const Read cases[] = {
        {"旧(公司)", regex, "旧公司", 0, 0, "", ""},
        {"(\\p{Han})公司", regex, "公司", 1, 0, "", ""},
        {"(\\w+) needle", regex, " needle", kAny, 0, "a_9é", " .\n"},
        {"ne+dle", regex, "edle", kAny, 0, "ne", "d \n"},
        {"ab+", regex, "ab", 0, kAny, "", ""},
        {"a{2}b", regex, "aab", 0, 0, "", ""},
        {"(?:foo)+bar", regex, "bar", kAny, 0, "fo", "bar"},
        {"(foo|quux)bar", regex, "bar", 4, 0, "", ""},
        {"(?<=abc)de", regex, "de", 0, 0, "", ""},
        {"\\bneedle\\b", regex, "needle", 0, 0, "", ""},
        {"\\S*needle", regex, "needle", kAny, 0, "a.", " \r\n"},
        {"[a-c]\\d*xyz", regex, "xyz", kAny, 0, "ab1", "dx"},
        {"NEEDLE", ignoreCase, "needle", 0, 0, "", ""},
        {"a.b", words, "a.b", 0, 0, "", ""},
        // Case variants beyond ASCII: k and s also match the Kelvin sign and the long s, σ
        // has three forms; they stand before the text, never in it.
        {"skate", ignoreCase, "ate", 2, 0, "", ""},
        {"σ公司", ignoreCase, "公司", 1, 0, "", ""},
        // None: an alternation at the top, doubts, or a text that cannot narrow the search.
        {"needle|haystack", regex, "", 0, 0, "", ""},
        {"(?i)needle", regex, "", 0, 0, "", ""},
        {"\\Qneedle\\E", regex, "", 0, 0, "", ""},
        {"(a)\\1needle", regex, "", 0, 0, "", ""},
        {"ab\\Kcd", regex, "", 0, 0, "", ""},
        {"(*UCP)needle", regex, "", 0, 0, "", ""},
        {"(a)?(?(1)b|c)needle", regex, "", 0, 0, "", ""},
        {".*needle", regex, "", 0, 0, "", ""},  // tried at line starts only: left to PCRE2
        {"needle{,2}", regex, "", 0, 0, "", ""},
        {"[^x]*needle", regex, "", 0, 0, "", ""},
        {"\\d{4}-\\d{2}", regex, "", 0, 0, "", ""},
        {"(?=needle)", regex, "", 0, 0, "", ""},
        {"ks", ignoreCase, "", 0, 0, "", ""},
    };
    for (const Read& c : cases) {
        const auto pattern = Compile(c.find, c.options);
        ASSERT_TRUE(pattern);
        const auto& literal = pattern->requiredLiteral();
        if (c.literal.empty()) {
            EXPECT_FALSE(literal) << c.find << " read as " << Utf8(literal->characters);
            continue;
        }
        ASSERT_TRUE(literal) << c.find;
        EXPECT_EQ(Utf8(literal->characters), c.literal) << c.find;
        EXPECT_EQ(literal->mostBefore, c.mostBefore) << c.find;
        EXPECT_EQ(literal->mostAfter, c.mostAfter) << c.find;
        for (const char32_t ch : Characters(c.mayPrecede)) {
            EXPECT_TRUE(literal->before.MayHold(ch)) << c.find << " " << static_cast<int>(ch);
        }
        for (const char32_t ch : Characters(c.mayNotPrecede)) {
            EXPECT_FALSE(literal->before.MayHold(ch)) << c.find << " " << static_cast<int>(ch);
        }
    }
}

// The reading takes an ASCII letter under ignore case as its two ASCII forms only, except k
// and s. That is PCRE2's case folding, asked here of every character beyond ASCII.
TEST(RequiredLiteral, OnlyKAndSFoldBeyondAscii) {
    std::string everything;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF) AppendUtf8(everything, c);
    }
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const auto pattern = Compile(std::string(1, letter), {false, true});
        ASSERT_TRUE(pattern);
        PatternSearch<char> search(*pattern);
        const SearchResult result =
            search.Find(everything.data(), everything.size(), 0, false, SearchFlags::None);
        EXPECT_EQ(result == SearchResult::Found, letter == 'k' || letter == 's') << letter;
    }
}

}  // namespace
