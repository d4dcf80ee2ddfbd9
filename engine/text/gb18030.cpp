// GB18030's four-byte characters. Those of the Basic Multilingual Plane are numbered along
// the characters that one and two bytes do not spell, in runs; the others follow U+10000 on
// from 90 30 81 30, one after another.
#include "gb18030.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// kRuns holds one Run per stretch where consecutive four-byte indexes map to consecutive code
// points; both binary searches below need kRuns ascending by index and by code at the same time.
struct Run {
    std::uint32_t index;  // the four-byte index of the run's first character
    std::uint32_t code;   // its code point
};

// The runs of the four-byte codes 81 30 81 30 to 84 31 A4 39, as GB18030 (and Windows' code
// page 54936) number them: each run goes on until the next one begins.
// clang-format off
constexpr Run kRuns[] = {
    {0, 0x0080}, {36, 0x00A5}, {38, 0x00A9}, {45, 0x00B2}, {50, 0x00B8}, {81, 0x00D8}, {89, 0x00E2},
    {95, 0x00EB}, {96, 0x00EE}, {100, 0x00F4}, {103, 0x00F8}, {104, 0x00FB}, {105, 0x00FD},
    {109, 0x0102}, {126, 0x0114}, {133, 0x011C}, {148, 0x012C}, {172, 0x0145}, {175, 0x0149},
    {179, 0x014E}, {208, 0x016C}, {306, 0x01CF}, {307, 0x01D1}, {308, 0x01D3}, {309, 0x01D5},
    {310, 0x01D7}, {311, 0x01D9}, {312, 0x01DB}, {313, 0x01DD}, {341, 0x01FA}, {428, 0x0252},
    {443, 0x0262}, {544, 0x02C8}, {545, 0x02CC}, {558, 0x02DA}, {741, 0x03A2}, {742, 0x03AA},
    {749, 0x03C2}, {750, 0x03CA}, {805, 0x0402}, {819, 0x0450}, {820, 0x0452}, {7922, 0x2011},
    {7924, 0x2017}, {7925, 0x201A}, {7927, 0x201E}, {7934, 0x2027}, {7943, 0x2031}, {7944, 0x2034},
    {7945, 0x2036}, {7950, 0x203C}, {8062, 0x20AD}, {8148, 0x2104}, {8149, 0x2106}, {8152, 0x210A},
    {8164, 0x2117}, {8174, 0x2122}, {8236, 0x216C}, {8240, 0x217A}, {8262, 0x2194}, {8264, 0x219A},
    {8374, 0x2209}, {8380, 0x2210}, {8381, 0x2212}, {8384, 0x2216}, {8388, 0x221B}, {8390, 0x2221},
    {8392, 0x2224}, {8393, 0x2226}, {8394, 0x222C}, {8396, 0x222F}, {8401, 0x2238}, {8406, 0x223E},
    {8416, 0x2249}, {8419, 0x224D}, {8424, 0x2253}, {8437, 0x2262}, {8439, 0x2268}, {8445, 0x2270},
    {8482, 0x2296}, {8485, 0x229A}, {8496, 0x22A6}, {8521, 0x22C0}, {8603, 0x2313}, {8936, 0x246A},
    {8946, 0x249C}, {9046, 0x254C}, {9050, 0x2574}, {9063, 0x2590}, {9066, 0x2596}, {9076, 0x25A2},
    {9092, 0x25B4}, {9100, 0x25BE}, {9108, 0x25C8}, {9111, 0x25CC}, {9113, 0x25D0}, {9131, 0x25E6},
    {9162, 0x2607}, {9164, 0x260A}, {9218, 0x2641}, {9219, 0x2643}, {11329, 0x2E82},
    {11331, 0x2E85}, {11334, 0x2E89}, {11336, 0x2E8D}, {11346, 0x2E98}, {11361, 0x2EA8},
    {11363, 0x2EAB}, {11366, 0x2EAF}, {11370, 0x2EB4}, {11372, 0x2EB8}, {11375, 0x2EBC},
    {11389, 0x2ECB}, {11682, 0x2FFC}, {11686, 0x3004}, {11687, 0x3018}, {11692, 0x301F},
    {11694, 0x302A}, {11714, 0x303F}, {11716, 0x3094}, {11723, 0x309F}, {11725, 0x30F7},
    {11730, 0x30FF}, {11736, 0x312A}, {11982, 0x322A}, {11989, 0x3232}, {12102, 0x32A4},
    {12336, 0x3390}, {12348, 0x339F}, {12350, 0x33A2}, {12384, 0x33C5}, {12393, 0x33CF},
    {12395, 0x33D3}, {12397, 0x33D6}, {12510, 0x3448}, {12553, 0x3474}, {12851, 0x359F},
    {12962, 0x360F}, {12973, 0x361B}, {13738, 0x3919}, {13823, 0x396F}, {13919, 0x39D1},
    {13933, 0x39E0}, {14080, 0x3A74}, {14298, 0x3B4F}, {14585, 0x3C6F}, {14698, 0x3CE1},
    {15583, 0x4057}, {15847, 0x4160}, {16318, 0x4338}, {16434, 0x43AD}, {16438, 0x43B2},
    {16481, 0x43DE}, {16729, 0x44D7}, {17102, 0x464D}, {17122, 0x4662}, {17315, 0x4724},
    {17320, 0x472A}, {17402, 0x477D}, {17418, 0x478E}, {17859, 0x4948}, {17909, 0x497B},
    {17911, 0x497E}, {17915, 0x4984}, {17916, 0x4987}, {17936, 0x499C}, {17939, 0x49A0},
    {17961, 0x49B8}, {18664, 0x4C78}, {18703, 0x4CA4}, {18814, 0x4D1A}, {18962, 0x4DAF},
    {19043, 0x9FA6}, {33469, 0xE76C}, {33470, 0xE7C8}, {33471, 0xE7E7}, {33484, 0xE815},
    {33485, 0xE819}, {33490, 0xE81F}, {33497, 0xE827}, {33501, 0xE82D}, {33505, 0xE833},
    {33513, 0xE83C}, {33520, 0xE844}, {33536, 0xE856}, {33550, 0xE865}, {37845, 0xF92D},
    {37921, 0xF97A}, {37948, 0xF996}, {38029, 0xF9E8}, {38038, 0xF9F2}, {38064, 0xFA10},
    {38065, 0xFA12}, {38066, 0xFA15}, {38069, 0xFA19}, {38075, 0xFA22}, {38076, 0xFA25},
    {38078, 0xFA2A}, {39108, 0xFE32}, {39109, 0xFE45}, {39113, 0xFE53}, {39114, 0xFE58},
    {39115, 0xFE67}, {39116, 0xFE6C}, {39265, 0xFF5F}, {39394, 0xFFE6},
};
// clang-format on

constexpr std::uint32_t kBmpCodes = 39420;             // 81 30 81 30 to 84 31 A4 39
// Lead 0x90 is 15 past 0x81, and each lead byte spans 10 * 126 * 10 = 12600 indexes, so 15 * 12600
// = 189000.
constexpr std::uint32_t kSupplementaryFirst = 189000;  // the index of 90 30 81 30

// Mixed radix of 10, 126 and 10 over the four bytes, lead bytes counted from 0x81 and digits from
// 0x30: 81 30 81 30 is 0, and 84 31 A4 39 is ((3 * 10 + 1) * 126 + 35) * 10 + 9 = 39419, one below
// kBmpCodes. Expects bytes already shaped as IsGb18030FourByte checks.
std::uint32_t IndexOf(const unsigned char* p) {
    return (((p[0] - 0x81u) * 10 + (p[1] - 0x30u)) * 126 + (p[2] - 0x81u)) * 10 + (p[3] - 0x30u);
}

}  // namespace

// Indexes below kBmpCodes go to the run that holds them, and indexes from 189000 map straight onto
// U+10000 to U+10FFFF. The gap between these ranges, and anything past U+10FFFF's index, gives 0.
char32_t DecodeGb18030FourByte(const unsigned char* p) {
    const std::uint32_t index = IndexOf(p);
    if (index < kBmpCodes) {
        // upper_bound yields the first run that starts past index, so the one before it is the run
        // holding index; an index 5 past that run's start decodes to the run's code plus 5.
        const Run* run =
            std::upper_bound(std::begin(kRuns), std::end(kRuns), index,
                             [](std::uint32_t i, const Run& r) { return i < r.index; });
        --run;  // kRuns begins at index 0
        return static_cast<char32_t>(run->code + (index - run->index));
    }
    // Index 189000 (90 30 81 30) gives U+10000, and 189000 + 0xFFFFF, the last index accepted,
    // gives U+10FFFF.
    if (index >= kSupplementaryFirst && index - kSupplementaryFirst < 0x100000) {
        return static_cast<char32_t>(0x10000 + (index - kSupplementaryFirst));
    }
    return 0;
}

// Works the other way round from DecodeGb18030FourByte. A supplementary character's index is
// counted on from 189000. A BMP character's index comes from the run whose code range holds it.
// ASCII, surrogates and codes past U+10FFFF append nothing and answer false.
bool AppendGb18030FourByte(char32_t c, std::string& out) {
    std::uint32_t index;
    if (c >= 0x10000 && c <= 0x10FFFF) {
        index = kSupplementaryFirst + (c - 0x10000);
    } else if (c >= 0x80 && c <= 0xFFFF && (c < 0xD800 || c > 0xDFFF)) {
        // Searching by code finds the last run whose code is at most c; a c below the first run's
        // code has no run.
        const Run* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), c,
                                          [](char32_t v, const Run& r) { return v < r.code; });
        if (run == std::begin(kRuns)) return false;
        --run;
        // The last run ends at kBmpCodes and every other run where the next one begins; that
        // distance is how many codes the run covers.
        const std::uint32_t next = run + 1 == std::end(kRuns) ? kBmpCodes : (run + 1)->index;
        // Between two runs lie the characters of one and two bytes.
        if (c - run->code >= next - run->index) return false;
        index = run->index + (c - run->code);
    } else {
        return false;
    }
    // The divisions undo IndexOf: 12600 and 1260 are the spans of one lead byte and of one first
    // digit. Index 189000 spells 0x90 (0x81 + 15), 0x30 (150 % 10 = 0), 0x81 (18900 % 126 = 0) and
    // 0x30, giving 90 30 81 30.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(0x81 + index / 12600),
        static_cast<unsigned char>(0x30 + index / 1260 % 10),
        static_cast<unsigned char>(0x81 + index / 10 % 126),
        static_cast<unsigned char>(0x30 + index % 10),
    };
    out.append(reinterpret_cast<const char*>(bytes), 4);
    return true;
}
