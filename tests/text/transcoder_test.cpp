// The transcoder: every pair of encodings, fed whole and a byte at a time (a character cut by
// every possible chunk edge), and the two refusals with their line.
#include "transcoder.h"

#include "character_decoding.h"

#include <gtest/gtest.h>

#include <string>

#include "platform.h"
#include "spelled.h"
#include "text_encoding.h"

namespace {

// The encodings paired with each other below; Convert gives its transcoder the ANSI table only.
const Encoding kAll[] = {Encoding::Utf8, Encoding::Utf8Bom, Encoding::Ansi, Encoding::Utf16Le,
                         Encoding::Utf16Be};

// Feeds the bytes in chunks of piece bytes, marks the chunk that reaches the end as last, and
// stops at the first Feed that refuses. The transcoder is told the length of the source's mark,
// and problem and line are read once feeding ends.
std::string Convert(Encoding from, Encoding to, const std::string& bytes, std::size_t piece,
                    Transcoder::Problem& problem, std::uint64_t& line) {
    Transcoder transcoder(from, to, BomOf(from).size(), AnsiCodePageTable());
    std::string out;
    // The at == 0 term gives empty input one Feed with an empty last chunk, and the break below
    // ends the loop there.
    for (std::size_t at = 0; at < bytes.size() || at == 0; at += piece) {
        const std::string_view chunk = std::string_view(bytes).substr(at, piece);
        if (!transcoder.Feed(chunk, at + piece >= bytes.size(), out)) break;
        if (bytes.empty()) break;
    }
    problem = transcoder.problem();
    line = transcoder.line();
    return out;
}

}  // namespace

TEST(Transcoder, EveryPairWholeAndAByteAtATime) {
    const std::string text = u8"旧公司 ABC\r\n第二行：€ é\n";
    for (const Encoding from : kAll) {
        for (const Encoding to : kAll) {
            for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
                Transcoder::Problem problem;
                std::uint64_t line = 0;
                EXPECT_EQ(Convert(from, to, Spelled(from, text), piece, problem, line),
                          Spelled(to, text))
                    << static_cast<int>(from) << " -> " << static_cast<int>(to) << " by " << piece;
                EXPECT_EQ(problem, Transcoder::Problem::None);
                EXPECT_EQ(line, 3u);
            }
        }
    }
}

// The line of the offending bytes, counted from 1, must be the same whether the input is fed a
// byte at a time or whole. Unlike SpellInAnsiCodePage, which writes GB18030's four bytes, the
// transcoder to Ansi refuses 😀 and 한국 as Unwritable. The UTF-16 inputs begin with FF FE, the mark
// whose length Convert passes on.
TEST(Transcoder, ABadByteOrAnUnwritableCharacterStopsItAtItsLine) {
    const struct {
        Encoding from, to;
        std::string bytes;
        Transcoder::Problem problem;
        std::uint64_t line;
    } cases[] = {
        {Encoding::Ansi, Encoding::Utf8, "ok\n\xBE\xC9\n\xFF\xFF", Transcoder::Problem::NotText, 3},
        {Encoding::Ansi, Encoding::Utf8, "ok\n\xBE", Transcoder::Problem::NotText, 2},  // cut
        {Encoding::Utf8, Encoding::Ansi, u8"a\nb\n😀", Transcoder::Problem::Unwritable, 3},
        {Encoding::Utf8, Encoding::Ansi, u8"한국", Transcoder::Problem::Unwritable, 1},
        {Encoding::Utf8, Encoding::Utf16Le, "\xC0\x80", Transcoder::Problem::NotText, 1},
        {Encoding::Utf8, Encoding::Utf16Le, "\xED\xA0\x80", Transcoder::Problem::NotText, 1},
        {Encoding::Utf16Le, Encoding::Utf8, std::string("\xFF\xFE\x00\xDC", 4),
         Transcoder::Problem::NotText, 1},  // a lone low surrogate
        {Encoding::Utf16Le, Encoding::Utf8, std::string("\xFF\xFE\x61", 3),
         Transcoder::Problem::NotText, 1},  // half a unit at the end
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{100}}) {
            Transcoder::Problem problem;
            std::uint64_t line = 0;
            Convert(c.from, c.to, c.bytes, piece, problem, line);
            EXPECT_EQ(problem, c.problem) << c.bytes << " by " << piece;
            EXPECT_EQ(line, c.line) << c.bytes << " by " << piece;
        }
    }
}

// A line of a diff as it is shown: what is no text becomes \xNN, byte by byte, and never takes
// the text after it along (a GBK lead byte before a space escapes alone).
TEST(ShownAsUtf8, WhatIsNoTextIsEscapedAndTheTextAroundItKept) {
    // Escapes use capital hex, one per byte: the cut UTF-8 character E6 97 gives two escapes. In
    // UTF-16 the lone high surrogate 00 D8 gives its two bytes before E7 65 decodes as 旧. No mark
    // is passed here, so the UTF-16 bytes begin with text.
    const struct {
        const char* what;
        Encoding from;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"a GBK lead byte before a space", Encoding::Ansi, "bad \x81 x \xB5\xC4",
         u8"bad \\x81 x 的"},
        {"a GBK lead byte at the end", Encoding::Ansi, "\xB5\xC4\xB5", u8"的\\xB5"},
        {"half a UTF-8 character before a space", Encoding::Utf8, "a \xE6\x97 \xE6\x97\xA7",
         u8"a \\xE6\\x97 旧"},
        {"a stray UTF-8 continuation byte", Encoding::Utf8,
         "\x80"
         "abc",
         "\\x80abc"},
        {"half a UTF-16 surrogate pair", Encoding::Utf16Le, std::string("\x00\xD8\xE7\x65", 4),
         u8"\\x00\\xD8旧"},
        {"an odd last UTF-16 byte", Encoding::Utf16Le, std::string("\xE7\x65\x41", 3), u8"旧\\x41"},
    };
    for (const auto& c : cases) {
        std::string shown;
        AppendShownAsUtf8(c.from, AnsiCodePageTable(), c.bytes, shown);
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}
