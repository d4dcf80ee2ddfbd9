// The streaming replacer against the whole-content routine: same output, same counts, for
// every way of cutting the input into chunks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chunk_feed.h"
#include "run_state.h"
#include "stream_replace.h"
#include "text.h"
#include "text_encoding.h"

namespace {

struct Expected {
    std::string content;
    std::int64_t places;
};

Expected Reference(const std::string& input, const std::string& find, const std::string& with) {
    RunState state;
    Expected expected{ReplaceAllBytes(input, find, with, state), 0};
    expected.places = state.placesReplaced;
    return expected;
}

TEST(StreamReplacer, EqualsReplaceAllBytesForEveryChunking) {
    std::mt19937 random(7);
    auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::string alphabet = "ab\xE9\x5C";  // few letters: many matches, overlaps, edges
    auto text = [&](std::size_t length) {
        std::string s;
        for (std::size_t i = 0; i < length; ++i) s += alphabet[below(alphabet.size())];
        return s;
    };
    for (int trial = 0; trial < 20000; ++trial) {
        const std::size_t chunk = 1 + below(trial % 3 == 0 ? 4 : 40);
        const std::string input = text(below(200));
        // Find texts up to several chunks long, the empty one included.
        const std::string find = text(below(trial % 5 == 0 ? 3 * chunk + 2 : 4));
        const std::string with = text(below(6));
        const Expected expected = Reference(input, find, with);

        StreamReplacer replacer(find, with, chunk);
        CollectingOutput output(input);
        Feed(replacer, input, output, [&] { return 1 + below(chunk); });
        ASSERT_EQ(replacer.places(), expected.places)
            << "input " << input << " find " << find << " chunk " << chunk;
        if (expected.places == 0) {
            EXPECT_EQ(output.begins + output.writes, 0) << "no output without a match";
        } else {
            ASSERT_EQ(output.result, expected.content)
                << "input " << input << " find " << find << " chunk " << chunk;
        }
    }
}

TEST(StreamReplacer, LongStretchesAndOutputLargerThanItsBuffer) {
    // Unchanged runs longer than a chunk and replacements longer than the output buffer.
    std::string input(300000, 'x');
    for (std::size_t at : {0u, 70000u, 70003u, 299997u}) input.replace(at, 3, "foo");
    const std::string longer(5000, 'R');
    for (const std::string& with : {std::string(), std::string("bar"), longer}) {
        const Expected expected = Reference(input, "foo", with);
        StreamReplacer replacer("foo", with, 4096);
        CollectingOutput output(input);
        Feed(replacer, input, output, [] { return std::size_t(4096); });
        EXPECT_EQ(replacer.places(), 4);
        EXPECT_TRUE(output.result == expected.content) << "replacement of " << with.size();
    }
}

TEST(StreamReplacer, CountsOnWhenTheOutputRefuses) {
    const std::string input = "foo.foo.foo.foo.foo";
    for (int refuseAt : {0, 1, 2}) {
        StreamReplacer replacer("foo", "barbar", 4);
        CollectingOutput output(input, refuseAt);
        Feed(replacer, input, output, [] { return std::size_t(3); });
        EXPECT_EQ(replacer.places(), 5) << refuseAt;
        EXPECT_TRUE(replacer.outputRefused()) << refuseAt;
        EXPECT_EQ(output.begins, 1);
    }
}

TEST(StreamReplacer, KeepsTheLastWindowForTheWriteBack) {
    const std::string input = "0123456789abcdef";
    StreamReplacer replacer("zz", "y", 5);
    CollectingOutput output(input);
    Feed(replacer, input, output, [] { return std::size_t(5); });
    EXPECT_EQ(replacer.places(), 0);
    // The last window holds the carried byte and the last chunk: the stream's end.
    const std::string tail(replacer.lastWindow());
    EXPECT_EQ(input.substr(static_cast<std::size_t>(replacer.lastWindowOffset())), tail);
    EXPECT_FALSE(tail.empty());
}

}  // namespace

namespace {

// The plain reference of the character rules: the whole input is walked character by
// character from its first byte, and an occurrence counts only where it begins and ends at
// a character start (or the end).
std::vector<bool> CharacterStarts(const std::string& input, MatchBoundary boundary) {
    std::vector<bool> starts(input.size() + 1, boundary == MatchBoundary::AnyByte);
    if (boundary == MatchBoundary::EvenOffset) {
        for (std::size_t i = 0; i <= input.size(); i += 2) starts[i] = true;
    } else if (boundary == MatchBoundary::AnsiCharacter) {
        for (std::size_t i = 0; i < input.size(); i += AnsiCharacterLength(input, i)) {
            starts[i] = true;
        }
    }
    starts[input.size()] = true;
    return starts;
}

Expected ReferenceOnCharacters(const std::string& input, const std::string& find,
                               const std::string& with, MatchBoundary boundary) {
    const std::vector<bool> starts = CharacterStarts(input, boundary);
    Expected expected{std::string(), 0};
    std::size_t copied = 0;
    for (std::size_t at = 0; !find.empty() && at + find.size() <= input.size();) {
        if (input.compare(at, find.size(), find) == 0 && starts[at] && starts[at + find.size()]) {
            expected.content += input.substr(copied, at - copied) + with;
            ++expected.places;
            at += find.size();
            copied = at;
        } else {
            ++at;
        }
    }
    expected.content += input.substr(copied);
    return expected;
}

TEST(StreamReplacer, MatchesOnlyWholeCharactersForEveryChunking) {
    std::mt19937 random(11);
    auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // GBK lead and trail bytes, trail bytes in the ASCII range (說 is D5 66), a byte below
    // 0x40 that always stands alone, and 0xFF, which is neither.
    // Every fourth input is long runs of Chinese, as real text is between its line ends, with
    // now and then a byte that cannot lead (0xFF, 0x80).
    const std::string mixed = "\xD5\x66\xC4\xBF\xB5\xC9\x41\x0A\xFF";
    const std::string chinese =
        "\xD5\xC4\xBF\xB5\xC9\xD5\xC4\xBF\xB5\xC9\xD5\xC4\xBF\xB5\xC9\x0A\xFF\x80";
    // GB18030's four-byte characters (lead, digit, lead, digit) among digits and GBK pairs.
    const std::string fourBytes = "\x94\x39\xFC\x36\x81\x30\x32\xD5\x66\x0A";
    const std::string* alphabet = &mixed;
    auto text = [&](std::size_t length) {
        std::string s;
        for (std::size_t i = 0; i < length; ++i) s += (*alphabet)[below(alphabet->size())];
        return s;
    };
    for (const MatchBoundary boundary : {MatchBoundary::AnsiCharacter, MatchBoundary::EvenOffset}) {
        for (int trial = 0; trial < 20000; ++trial) {
            const std::size_t chunk = 1 + below(trial % 3 == 0 ? 4 : 40);
            alphabet = trial % 4 == 0 ? &chinese : trial % 4 == 1 ? &fourBytes : &mixed;
            const std::string input = text(below(160));
            std::string find = text(1 + below(trial % 5 == 0 ? 12 : 3));
            // UTF-16 texts are whole code units.
            if (boundary == MatchBoundary::EvenOffset && find.size() % 2) find += text(1);
            const std::string with = text(below(5));
            const Expected expected = ReferenceOnCharacters(input, find, with, boundary);
            StreamReplacer replacer(find, with, chunk, boundary);
            CollectingOutput output(input);
            Feed(replacer, input, output, [&] { return 1 + below(chunk); });
            const std::string produced = replacer.places() > 0 ? output.result : input;
            ASSERT_EQ(replacer.places(), expected.places)
                << "trial " << trial << " chunk " << chunk << " boundary "
                << static_cast<int>(boundary) << "\ninput " << ::testing::PrintToString(input)
                << "\nfind " << ::testing::PrintToString(find);
            ASSERT_EQ(produced, expected.content) << "trial " << trial;
        }
    }
}

// 中文😀测试 𠀀 as a Chinese system's GB18030 file holds it.
constexpr const char* kGb18030 =
    "\xD6\xD0\xCE\xC4\x94\x39\xFC\x36\xB2\xE2\xCA\xD4\x20\x95\x32\x82\x36";

TEST(StreamReplacer, TheMeasuredGbkFaultsAreGone) {
    const auto gbk = [](const char* bytes) { return std::string(bytes); };
    struct Case {
        std::string content, find, with, expected;
    } cases[] = {
        // 这是最有可能的可能性。 with 目 (C4 BF) sitting across 的可 (B5 C4 BF C9).
        {gbk("\xD5\xE2\xCA\xC7\xD7\xEE\xD3\xD0\xBF\xC9\xC4\xDC\xB5\xC4\xBF\xC9\xC4\xDC"),
         gbk("\xC4\xBF"), gbk("\xD1\xDB"),
         gbk("\xD5\xE2\xCA\xC7\xD7\xEE\xD3\xD0\xBF\xC9\xC4\xDC\xB5\xC4\xBF\xC9\xC4\xDC")},
        // 說f: the f of 說 (D5 66) stays, the f after it is replaced.
        {gbk("\xD5\x66\x66"), "f", "F", gbk("\xD5\x66\x46")},
        // 目 standing on its own is found.
        {gbk("\xC4\xBF\xB5\xC4"), gbk("\xC4\xBF"), gbk("\xD1\xDB"), gbk("\xD1\xDB\xB5\xC4")},
        // 中文😀测试 𠀀 in GB18030: the digits inside 😀 (94 39 FC 36) and 𠀀 (95 32 82 36)
        // are no digits, and no pair of bytes across their edges is a character.
        {gbk(kGb18030), "6", "X", gbk(kGb18030)},
        {gbk(kGb18030), "9", "X", gbk(kGb18030)},
        {gbk(kGb18030), gbk("\x36\xB2\xE2"), "X", gbk(kGb18030)},
        {gbk(kGb18030), gbk("\xFC\x36"), "X", gbk(kGb18030)},
        {gbk(kGb18030), gbk("\x39\xFC"), "X", gbk(kGb18030)},
        // A whole four-byte character, and a digit of its own after one, are found.
        {gbk(kGb18030), gbk("\x94\x39\xFC\x36"), "X",
         gbk("\xD6\xD0\xCE\xC4X\xB2\xE2\xCA\xD4\x20\x95\x32\x82\x36")},
        {gbk("\x94\x39\xFC\x36\x36"), "6", "X", gbk("\x94\x39\xFC\x36X")},
        // A lead byte alone at the find text's end does not take the digits after it.
        {gbk("A\x94\x39\xFC\x36"), gbk("A\x94"), "X", gbk("A\x94\x39\xFC\x36")},
        {gbk("A\x94\x39\xFC"), gbk("A\x94"), "X", gbk("X\x39\xFC")},
    };
    for (const Case& c : cases) {
        for (const std::size_t chunk : {1, 3, 4, 64}) {
            StreamReplacer replacer(c.find, c.with, chunk, MatchBoundary::AnsiCharacter);
            CollectingOutput output(c.content);
            Feed(replacer, c.content, output, [chunk] { return chunk; });
            EXPECT_EQ(replacer.places() > 0 ? output.result : c.content, c.expected)
                << ::testing::PrintToString(c.find) << " chunk " << chunk;
        }
    }
}

}  // namespace
