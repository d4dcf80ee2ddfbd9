// Case forms on a file's own bytes: UTF-8, UTF-16 units (every letter with case is one unit),
// and GBK, where the full-width Latin, Greek and Cyrillic letters are double-byte characters
// whose small letters lie a fixed distance from the capitals.
#include "case_follow.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "case_forms.h"
#include "text_encoding.h"

namespace {

constexpr char32_t kAnsiPair = 0x110000;  // a GBK double-byte character: kAnsiPair + lead<<8|trail

char32_t AnsiLower(char32_t c) {
    if (c < kAnsiPair) return LowerOf(c);
    const char32_t code = c - kAnsiPair;
    if ((code >= 0xA3C1 && code <= 0xA3DA) || (code >= 0xA6A1 && code <= 0xA6B8)) return c + 0x20;
    if (code >= 0xA7A1 && code <= 0xA7C1) return c + 0x30;
    return c;
}

char32_t AnsiUpper(char32_t c) {
    if (c < kAnsiPair) return UpperOf(c);
    const char32_t code = c - kAnsiPair;
    if ((code >= 0xA3E1 && code <= 0xA3FA) || (code >= 0xA6C1 && code <= 0xA6D8)) return c - 0x20;
    if (code >= 0xA7D1 && code <= 0xA7F1) return c - 0x30;
    return c;
}

// A double-byte code page's letters with case, by code: the code of the other case of each
// (0 for none), found through the table once per table and kept.
struct CodeCases {
    std::vector<std::uint16_t> lower, upper;
};

const CodeCases& CasesOfCodes(const std::uint16_t* table) {
    static std::mutex lock;
    static std::map<const std::uint16_t*, std::unique_ptr<CodeCases>> made;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<CodeCases>& cases = made[table];
    if (!cases) {
        cases = std::make_unique<CodeCases>();
        cases->lower.assign(65536, 0);
        cases->upper.assign(65536, 0);
        std::map<char32_t, std::uint16_t> codeOf;  // a letter with case: its first code
        for (std::uint32_t code = 0x8140; code < 65536; ++code) {
            const char32_t c = table[code];
            if (c != 0 && (LowerOf(c) != c || UpperOf(c) != c)) {
                codeOf.emplace(c, static_cast<std::uint16_t>(code));
            }
        }
        for (const auto& [c, code] : codeOf) {
            const auto lower = codeOf.find(LowerOf(c));
            if (LowerOf(c) != c && lower != codeOf.end()) cases->lower[code] = lower->second;
            const auto upper = codeOf.find(UpperOf(c));
            if (UpperOf(c) != c && upper != codeOf.end()) cases->upper[code] = upper->second;
        }
    }
    return *cases;
}

// Calls map on each character of bytes and spells what it answers in their place.
template <typename Map>
std::string MapCharacters(TextUnits units, std::string_view bytes, Map map) {
    if (units == TextUnits::Utf8) {
        std::string out;
        for (std::size_t i = 0; i < bytes.size();) {
            const std::size_t from = i;
            bool ok = true;
            const char32_t c = NextCharacter(bytes, i, ok);
            const char32_t mapped = ok ? map(c) : c;
            if (mapped == c) {
                out.append(bytes.substr(from, i - from));
            } else {
                AppendUtf8(out, mapped);
            }
        }
        return out;
    }
    std::string out(bytes);
    if (units == TextUnits::Ansi) {
        for (std::size_t i = 0; i < out.size();) {
            const auto lead = static_cast<unsigned char>(out[i]);
            const std::size_t length = AnsiCharacterLength(out, i);
            if (length == 4) {  // GB18030's four bytes: kept as they are
                i += 4;
                continue;
            }
            if (lead < 0x81 || lead == 0xFF || i + 1 >= out.size()) {
                // 0x80 and 0xFF stand alone in code page 936 and are no letters.
                if (lead < 0x80) out[i] = static_cast<char>(map(lead));
                ++i;
                continue;
            }
            const char32_t pair = kAnsiPair + (lead << 8 | static_cast<unsigned char>(out[i + 1]));
            const char32_t mapped = map(pair) - kAnsiPair;
            out[i] = static_cast<char>(mapped >> 8);
            out[i + 1] = static_cast<char>(mapped & 0xFF);
            i += 2;
        }
        return out;
    }
    const bool big = units == TextUnits::Utf16Be;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
        auto& high = out[big ? i : i + 1];
        auto& low = out[big ? i + 1 : i];
        const char32_t unit =
            static_cast<unsigned char>(high) << 8 | static_cast<unsigned char>(low);
        const char32_t mapped = map(unit);
        high = static_cast<char>(mapped >> 8);
        low = static_cast<char>(mapped & 0xFF);
    }
    return out;
}

}  // namespace

std::string FollowCase(TextUnits units, std::string_view matched, std::string_view replacement,
                       const std::uint16_t* big5Table) {
    const bool ansi = units == TextUnits::Ansi;
    const CodeCases* big5 = ansi && big5Table ? &CasesOfCodes(big5Table) : nullptr;
    const auto other = [](const std::vector<std::uint16_t>& codes, char32_t c) -> char32_t {
        const std::uint16_t code = codes[c - kAnsiPair];
        return code != 0 ? kAnsiPair + code : c;
    };
    const auto lower = [&](char32_t c) -> char32_t {
        if (big5 && c >= kAnsiPair) return other(big5->lower, c);
        return ansi ? AnsiLower(c) : LowerOf(c);
    };
    const auto upper = [&](char32_t c) -> char32_t {
        if (big5 && c >= kAnsiPair) return other(big5->upper, c);
        return ansi ? AnsiUpper(c) : UpperOf(c);
    };
    bool seen = false, anyLower = false, anyUpper = false, firstUpper = false, laterUpper = false;
    MapCharacters(units, matched, [&](char32_t c) {
        const bool isUpper = lower(c) != c, isLower = upper(c) != c;
        if (isUpper || isLower) {
            if (!seen) firstUpper = isUpper;
            laterUpper = laterUpper || (seen && isUpper);
            seen = true;
            anyLower = anyLower || isLower;
            anyUpper = anyUpper || isUpper;
        }
        return c;
    });
    if (!seen || (anyLower && anyUpper && (!firstUpper || laterUpper))) {
        return std::string(replacement);  // no case, or a mix: as typed
    }
    if (!anyUpper) return MapCharacters(units, replacement, lower);
    if (!anyLower) return MapCharacters(units, replacement, upper);
    bool first = true;  // Capitalized: the first letter up, the rest as typed
    return MapCharacters(units, replacement, [&](char32_t c) {
        if (!first || (lower(c) == c && upper(c) == c)) return c;
        first = false;
        return upper(c);
    });
}
