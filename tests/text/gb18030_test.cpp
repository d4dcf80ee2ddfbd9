// GB18030's four-byte characters: the spellings a Chinese system writes, every one of them
// read back as the character it was written for.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gb18030.h"
#include "text_encoding.h"

namespace {

std::string Bytes(const char* bytes) {
    return std::string(bytes);
}

TEST(Gb18030, KnownSpellingsBothWays) {
    // As Python's and glibc's gb18030 codecs write them.
    const struct {
        char32_t c;
        std::string bytes;
    } cases[] = {
        {0x1F600, Bytes("\x94\x39\xFC\x36")},   // 😀
        {0x20000, Bytes("\x95\x32\x82\x36")},   // 𠀀, the first of CJK Extension B
        {0x0F40, Bytes("\x81\x32\xEE\x38")},    // ཀ Tibetan
        {0x0626, Bytes("\x81\x31\x83\x38")},    // ئ Uyghur
        {0x182E, Bytes("\x81\x34\xD7\x34")},    // ᠮ Mongolian
        {0xD55C, Bytes("\x83\x36\x84\x33")},    // 한
        {0x00E4, Bytes("\x81\x30\x8A\x31")},    // ä
        {0x0080, Bytes("\x81\x30\x81\x30")},    // the first
        {0xFFFF, Bytes("\x84\x31\xA4\x39")},    // the last of the first plane
        {0x10FFFF, Bytes("\xE3\x32\x9A\x35")},  // the last of all
    };
    for (const auto& c : cases) {
        std::string spelled;
        ASSERT_TRUE(AppendGb18030FourByte(c.c, spelled)) << std::hex << c.c;
        EXPECT_EQ(spelled, c.bytes) << std::hex << c.c;
        EXPECT_EQ(DecodeGb18030FourByte(reinterpret_cast<const unsigned char*>(c.bytes.data())),
                  c.c);
    }
    std::string none;
    EXPECT_FALSE(AppendGb18030FourByte(0x4E2D, none));  // 中 has two bytes
    EXPECT_FALSE(AppendGb18030FourByte(0xD800, none));  // a surrogate is no character
    EXPECT_FALSE(AppendGb18030FourByte(0x110000, none));
    EXPECT_TRUE(none.empty());
    // Codes of the shape that stand for nothing.
    for (const char* unassigned :
         {"\x84\x31\xA5\x30", "\x8F\x39\xFE\x39", "\xE3\x32\x9A\x36", "\xFE\x39\xFE\x39"}) {
        EXPECT_EQ(DecodeGb18030FourByte(reinterpret_cast<const unsigned char*>(unassigned)), 0u);
    }
}

TEST(Gb18030, EveryFourByteCodeOfTheFirstPlaneIsOneCharacterSpelledBack) {
    std::set<char32_t> seen;
    for (unsigned index = 0; index < 39420; ++index) {
        const unsigned char code[4] = {
            static_cast<unsigned char>(0x81 + index / 12600),
            static_cast<unsigned char>(0x30 + index / 1260 % 10),
            static_cast<unsigned char>(0x81 + index / 10 % 126),
            static_cast<unsigned char>(0x30 + index % 10),
        };
        ASSERT_TRUE(IsGb18030FourByte(code));
        const char32_t c = DecodeGb18030FourByte(code);
        ASSERT_TRUE(c >= 0x80 && c <= 0xFFFF && (c < 0xD800 || c > 0xDFFF)) << index;
        ASSERT_TRUE(seen.insert(c).second) << "two codes for U+" << std::hex << c;
        std::string back;
        ASSERT_TRUE(AppendGb18030FourByte(c, back));
        ASSERT_EQ(back, std::string(reinterpret_cast<const char*>(code), 4)) << index;
    }
}

TEST(Gb18030, TheCharacterWalkTakesFourBytesWhole) {
    // 中😀6 ཀ: a digit after a four-byte character is one of its own.
    const std::string text = "\xD6\xD0\x94\x39\xFC\x36\x36\x20\x81\x32\xEE\x38";
    std::string walked;
    for (std::size_t i = 0; i < text.size(); i += AnsiCharacterLength(text, i)) {
        walked += std::to_string(AnsiCharacterLength(text, i));
    }
    EXPECT_EQ(walked, "24114");
    // The first character start at or after each byte, walked from the start.
    const std::size_t expected[] = {0, 2, 2, 6, 6, 6, 6, 7, 8, 12, 12, 12, 12};
    for (std::size_t target = 0; target <= text.size(); ++target) {
        EXPECT_EQ(AnsiCharacterStartFrom(text, 0, target), expected[target]) << target;
    }
    // Cut short, the shape is no character: the lead byte stands alone.
    EXPECT_EQ(AnsiCharacterLength(std::string_view(text).substr(0, 5), 2), 1u);
}

TEST(Gb18030, FourByteCheckSeesACharacterCutByEveryChunkEdge) {
    const std::string gb18030 = "ab\xD6\xD0\x94\x39\xFC\x36";
    const std::string gbk = "ab\xD6\xD0\x36\x94\x39";  // a lead and a digit at the end: GBK
    for (std::size_t chunk = 1; chunk <= gb18030.size(); ++chunk) {
        for (const auto& [text, four] : {std::pair{gb18030, true}, std::pair{gbk, false}}) {
            FourByteCheck check;
            for (std::size_t at = 0; at < text.size(); at += chunk) {
                check.Feed(std::string_view(text).substr(at, chunk), at + chunk >= text.size());
            }
            EXPECT_EQ(check.Seen(), four) << "chunk " << chunk;
        }
    }
}

}  // namespace
