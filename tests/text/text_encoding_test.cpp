// How a file spells text: its mark, the UTF-8 check fed in pieces, and the spellings of a
// Unicode text in UTF-16 and in the ANSI code page (the platform's own conversion).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chinese_evidence.h"
#include "platform.h"
#include "text_encoding.h"

namespace {

TEST(TextEncoding, TheFirstBytesTellBomsAndBinaryFiles) {
    const std::string nulLate = std::string(kHeadLength, 'a') + std::string(1, '\0');
    const struct {
        std::string head;
        FileMark mark;
    } cases[] = {
        {"\xEF\xBB\xBFtext", FileMark::Utf8Bom},
        {std::string("\xFF\xFEt\0", 4), FileMark::Utf16Le},
        {std::string("\xFE\xFF\0t", 4), FileMark::Utf16Be},
        {std::string("\xFF\xFE\0\0", 4), FileMark::Binary},  // UTF-32 LE
        {std::string("\0\0\xFE\xFF", 4), FileMark::Binary},  // UTF-32 BE
        {std::string("PK\3\4\0\0", 6), FileMark::Binary},
        {nulLate.substr(0, kHeadLength), FileMark::None},  // the NUL lies past the head
        {"\xD5\xE2\xCA\xC7", FileMark::None},
        {"", FileMark::None},
    };
    for (const auto& c : cases) EXPECT_EQ(MarkOf(c.head), c.mark) << c.head;
}

TEST(TextEncoding, Utf8CheckGivesTheSameAnswerForEveryCutIntoPieces) {
    const struct {
        std::string bytes;
        bool valid, ascii;
    } cases[] = {
        {"plain ascii", true, true},
        {"\xE4\xB8\xAD"
         "A",
         true, false},                      // 中A
        {"\xF0\x9F\x98\x80", true, false},  // an emoji
        {"\xCB\xB5\xCB\xB5", true, false},  // GBK 说说, valid UTF-8 by chance
        {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6\xE4\xB8\xB2", true,
         false},  // 中文字符串
        {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\xE7\xAC\xA6\xE4\xB8\xB2", false,
         false},  // one cut short
        {"\xE4\xB8\xAD\xE6\x96\x87\xED\xA0\x80\xE4\xB8\xAD", false,
         false},                                     // a surrogate among them
        {"\xC0\x80", false, false},                  // overlong
        {"\xED\xA0\x80", false, false},              // a surrogate
        {"\xF4\x90\x80\x80", false, false},          // past U+10FFFF
        {"\xE4\xB8", false, false},                  // cut short at the end
        {"\xD5\xE2\xCA\xC7\xD7\xEE", false, false},  // GBK 这是最
        {"abcdefgh\xB5\xC4", false, false},          // after a run of ASCII
    };
    for (const auto& c : cases) {
        const std::size_t n = c.bytes.size();
        for (std::size_t first = 0; first <= n; ++first) {
            for (std::size_t second = first; second <= n; ++second) {
                Utf8Check check;
                check.Feed(std::string_view(c.bytes).substr(0, first));
                check.Feed(std::string_view(c.bytes).substr(first, second - first));
                check.Feed(std::string_view(c.bytes).substr(second));
                EXPECT_EQ(check.Valid(), c.valid)
                    << c.bytes << " cut at " << first << ", " << second;
                if (c.valid) {
                    EXPECT_EQ(check.Ascii(), c.ascii) << c.bytes;
                }
            }
        }
    }
}

// The plain reading of Unicode's table of well-formed UTF-8, byte by byte.
bool ReferenceUtf8(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = [&](std::size_t k) -> unsigned {
            return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
        };
        const unsigned lead = b(i);
        int n = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (lead < 0x80) {
            n = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            n = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            n = 2;
            if (lead == 0xE0) lo = 0xA0;
            if (lead == 0xED) hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            n = 3;
            if (lead == 0xF0) lo = 0x90;
            if (lead == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        for (int k = 1; k <= n; ++k) {
            if (i + k >= bytes.size() || b(i + k) < (k == 1 ? lo : 0x80u) ||
                b(i + k) > (k == 1 ? hi : 0xBFu)) {
                return false;
            }
        }
        i += 1 + static_cast<std::size_t>(n);
    }
    return true;
}

TEST(TextEncoding, Utf8CheckAgreesWithThePlainReadingOnLongTexts) {
    std::mt19937 random(5);
    auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // Characters of every length, the leads with limits of their own (E0, ED, F0, F4), and
    // runs of CJK and of ASCII long enough for whole blocks.
    const std::vector<std::string> pieces = {
        "a",
        "z ",
        "\n",
        "\xC3\xA9",
        "\xDF\xBF",
        "\xE4\xB8\xAD",
        "\xE6\x97\xA7",
        "\xEF\xBC\x8C",
        "\xE0\xA0\x80",
        "\xED\x9F\xBF",
        "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF",
        "\xF1\x80\x80\x80",
        std::string(70, 'x'),
        "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6\xE4\xB8\xB2"};
    const std::string damage = "\x80\xBF\xC0\xC1\xE0\xED\xF5\xFF\xA0\x9F\x90\x8F";
    for (int trial = 0; trial < 4000; ++trial) {
        std::string text;
        while (text.size() < 300) text += pieces[below(pieces.size())];
        if (trial % 2) {  // one byte damaged, cut out or put in
            const std::size_t at = below(text.size());
            switch (below(3)) {
                case 0:
                    text[at] = damage[below(damage.size())];
                    break;
                case 1:
                    text.erase(at, 1);
                    break;
                default:
                    text.insert(at, 1, damage[below(damage.size())]);
            }
        }
        Utf8Check check;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t piece = 1 + below(trial % 3 ? 200 : 7);
            check.Feed(std::string_view(text).substr(at, piece));
            at += piece;
        }
        ASSERT_EQ(check.Valid(), ReferenceUtf8(text))
            << "trial " << trial << ": " << ::testing::PrintToString(text);
    }
}

TEST(TextEncoding, AUnicodeTextIsSpelledAsEachKindOfFileWritesIt) {
    std::string bytes;
    ASSERT_TRUE(SpellUtf16("A\xF0\x9F\x98\x80", false, bytes));  // A😀: a surrogate pair
    EXPECT_EQ(bytes, std::string("A\0\x3D\xD8\x00\xDE", 6));
    ASSERT_TRUE(SpellUtf16("\xE7\x9B\xAE", true, bytes));  // 目
    EXPECT_EQ(bytes, "\x76\xEE");
    EXPECT_FALSE(SpellUtf16("\xC0\x80", false, bytes));

    ASSERT_TRUE(SpellInAnsiCodePage("\xE7\x9B\xAE", bytes));  // 目 in GBK
    EXPECT_EQ(bytes, "\xC4\xBF");
    ASSERT_TRUE(
        SpellInAnsiCodePage("\xE8\xAA\xAA"
                            "f",
                            bytes));  // 說f
    EXPECT_EQ(bytes,
              "\xD5\x66"
              "f");
    // Korean and emoji have no spelling in GBK: they get GB18030's four bytes, never "?".
    ASSERT_TRUE(SpellInAnsiCodePage(u8"目한국😀", bytes));
    EXPECT_EQ(bytes, "\xC4\xBF\x83\x36\x84\x33\x82\x37\xF4\x30\x94\x39\xFC\x36");
    EXPECT_FALSE(SpellInAnsiCodePage("a\xED\xA0\x80", bytes));  // a surrogate is no text
}

}  // namespace

// GBK or Big5, told by which reading makes common characters, only where one is clearly ahead.
TEST(ChineseEvidence, TellsBig5FromGbkOnlyWhereTheTextSaysSo) {
    const std::string big5Sentence =  // 產品中文測試 / 臺灣繁體電腦軟體程式
        "\xB2\xA3\xAB\x7E\xA4\xA4\xA4\xE5\xB4\xFA\xB8\xD5\x0D\x0A\xBB\x4F\xC6\x57\xC1\x63\xC5"
        "\xE9\xB9\x71\xB8\xA3\xB3\x6E\xC5\xE9\xB5\x7B\xA6\xA1";
    const std::string big5Company = "\xA4\xBD\xA5\x71";  // 公司
    const struct {
        const char* what;
        std::string bytes;
        ChineseVerdict verdict;
    } cases[] = {
        {"a Big5 sentence", big5Sentence, ChineseVerdict::Big5},
        {"two Big5 characters", big5Company, ChineseVerdict::Big5},
        {"GBK, simplified (这是旧公司的网站)",
         "\xD5\xE2\xCA\xC7\xBE\xC9\xB9\xAB\xCB\xBE\xB5\xC4\xCD\xF8\xD5\xBE", ChineseVerdict::Gbk},
        {"GBK, traditional characters (這是舊公司的網站)",
         "\xDF\x40\xCA\xC7\xC5\x66\xB9\xAB\xCB\xBE\xB5\xC4\xBE\x57\xD5\xBE", ChineseVerdict::Gbk},
        {"GBK whose first character reads as a common Big5 one (旧公司)",
         "\xBE\xC9\xB9\xAB\xCB\xBE", ChineseVerdict::Gbk},
        {"one character tells nothing (Big5 中)", "\xA4\xA4", ChineseVerdict::GbkOrBig5},
        {"both read as common characters (GBK 地程, Big5 華最)", "\xB5\xD8\xB3\xCC",
         ChineseVerdict::GbkOrBig5},
        {"English with GBK quotes (“a” “b”)",
         "\xA1\xB0"
         "a\xA1\xB1 \xA1\xB0"
         "b\xA1\xB1",
         ChineseVerdict::Gbk},
        {"a code Big5 has no character for (GBK 丂 and 的)", "\x81\x40\xB5\xC4",
         ChineseVerdict::Gbk},
        {"a GB18030 four-byte character is no Big5 (😀 公司)", "\x94\x39\xFC\x36" + big5Company,
         ChineseVerdict::Gbk},
        {"ASCII", "plain text, no Chinese", ChineseVerdict::Gbk},
    };
    for (const auto& c : cases) {
        ChineseEvidence evidence(AnsiCodePageTable(), Big5Table());
        evidence.Feed(c.bytes);
        EXPECT_EQ(evidence.Verdict(), c.verdict)
            << c.what << ": GBK " << evidence.gbkWeight() << ", Big5 " << evidence.big5Weight();
    }
}
