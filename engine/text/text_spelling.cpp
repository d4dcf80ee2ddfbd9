// The names of the encodings: ours, the labels users type, and what a text declares.
#include "text_spelling.h"

#include <cctype>

// Names a detected text kind for display. For Ansi, code page 936 shows as "GBK" and any other
// page as "ANSI " plus its number, so 1252 gives "ANSI 1252". Unknown, and any value outside the
// cases, falls through to an empty Text.
Text TextKindName(TextKind kind, unsigned ansiCodePage) {
    switch (kind) {
        case TextKind::Ascii:
            return "ASCII";
        case TextKind::Utf8:
            return "UTF-8";
        case TextKind::Ansi:
            return ansiCodePage == 936 ? Text("GBK") : "ANSI " + std::to_string(ansiCodePage);
        case TextKind::Gb18030:
            return "GB18030";
        case TextKind::Big5:
            return "Big5";
        case TextKind::GbkOrBig5:
            return "GBK?";
        case TextKind::Utf16Le:
            return "UTF-16 LE";
        case TextKind::Utf16Be:
            return "UTF-16 BE";
        case TextKind::Binary:
            return u8"二进制";
        case TextKind::Unknown:
            break;
    }
    return Text();
}

// Names an encoding for display. Ansi shows code page 936 as "GBK" and any other page through
// TextJoin, so 1252 gives "code page 1252". A value outside the cases gives an empty Text.
Text EncodingName(Encoding encoding, unsigned ansiCodePage) {
    switch (encoding) {
        case Encoding::Utf8:
            return "UTF-8";
        case Encoding::Utf8Bom:
            return "UTF-8 (BOM)";
        case Encoding::Ansi:
            return ansiCodePage == 936
                       ? Text("GBK")
                       : TextJoin(
                             {"code page ", IntToText(static_cast<std::int64_t>(ansiCodePage))});
        case Encoding::Utf16Le:
            return "UTF-16 LE";
        case Encoding::Utf16Be:
            return "UTF-16 BE";
        case Encoding::Gb18030:
            return "GB18030";
        case Encoding::Big5:
            return "Big5";
    }
    return Text();
}

// Finds the encoding a text names in its own head. The keys are tried in the order listed, and
// every occurrence of one key is tried before the next key. The first non-empty name wins, and an
// empty string means no name was found.
std::string DeclaredEncoding(std::string_view head) {
    // Skips spaces and quotes, then takes a run of letters, digits, '-', '_' and '.'. For example,
    // in `<meta charset="utf-8">` the name starts after the quote and stops at the closing quote,
    // giving "utf-8".
    const auto nameAt = [&](std::size_t at) {
        while (at < head.size() && (head[at] == ' ' || head[at] == '"' || head[at] == '\'')) ++at;
        std::size_t end = at;
        while (end < head.size() && (std::isalnum(static_cast<unsigned char>(head[end])) ||
                                     head[end] == '-' || head[end] == '_' || head[end] == '.')) {
            ++end;
        }
        return std::string(head.substr(at, end - at));
    };
    for (const std::string_view key : {"charset=", "@charset ", "encoding="}) {
        for (std::size_t at = head.find(key); at != std::string_view::npos;
             at = head.find(key, at + 1)) {
            // encoding= counts only in an XML declaration.
            if (key == "encoding=" && head.rfind("<?xml", at) == std::string_view::npos) break;
            const std::string name = nameAt(at + key.size());
            // An empty name, as in "charset=;", does not end the search; the next occurrence is
            // tried.
            if (!name.empty()) return name;
        }
    }
    return std::string();
}

namespace {

struct Label {
    std::string_view label;
    Encoding encoding;
};

// The names people and files give each encoding, lower case (the WHATWG Encoding Standard's
// labels where it has them: gb2312, x-gbk and cp936 are GBK).
constexpr Label kLabels[] = {
    {"utf-8", Encoding::Utf8},
    {"utf8", Encoding::Utf8},
    {"unicode-1-1-utf-8", Encoding::Utf8},
    {"cp65001", Encoding::Utf8},
    {"utf-8-bom", Encoding::Utf8Bom},
    {"utf8-bom", Encoding::Utf8Bom},
    {"gbk", Encoding::Ansi},
    {"gb2312", Encoding::Ansi},
    {"cp936", Encoding::Ansi},
    {"x-gbk", Encoding::Ansi},
    {"windows-936", Encoding::Ansi},
    {"ms936", Encoding::Ansi},
    {"euc-cn", Encoding::Ansi},
    {"chinese", Encoding::Ansi},
    {"csgb2312", Encoding::Ansi},
    {"gb_2312", Encoding::Ansi},
    {"gb_2312-80", Encoding::Ansi},
    {"gb18030", Encoding::Gb18030},
    {"cp54936", Encoding::Gb18030},
    {"windows-54936", Encoding::Gb18030},
    {"big5", Encoding::Big5},
    {"big-5", Encoding::Big5},
    {"cn-big5", Encoding::Big5},
    {"csbig5", Encoding::Big5},
    {"x-x-big5", Encoding::Big5},
    {"cp950", Encoding::Big5},
    {"windows-950", Encoding::Big5},
    {"utf-16le", Encoding::Utf16Le},
    {"utf16le", Encoding::Utf16Le},
    {"utf-16", Encoding::Utf16Le},
    {"utf16", Encoding::Utf16Le},
    {"unicode", Encoding::Utf16Le},
    {"ucs-2", Encoding::Utf16Le},
    {"utf-16be", Encoding::Utf16Be},
    {"utf16be", Encoding::Utf16Be},
    {"unicodefffe", Encoding::Utf16Be},
};

}  // namespace

// Maps a user-typed or declared label to an Encoding. Case is ignored and only the space character
// is trimmed, not tabs. So " UTF8 " becomes "utf8" and gives Utf8. On no match the answer is false
// and encoding is left unchanged.
bool EncodingFromLabel(std::string_view label, Encoding& encoding) {
    std::string lower;
    for (const char c : label) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    while (!lower.empty() && lower.back() == ' ') lower.pop_back();
    // On an all-space label the back trim has already emptied the string, so find_first_not_of
    // gives npos and the erase removes nothing.
    lower.erase(0, lower.find_first_not_of(' '));
    for (const Label& known : kLabels) {
        if (lower == known.label) {
            encoding = known.encoding;
            return true;
        }
    }
    return false;
}

// Answers whether a declared name agrees with the encoding the bytes were found in. A label with
// no table entry never agrees.
bool DeclaresEncoding(std::string_view name, Encoding encoding) {
    Encoding declared;
    if (!EncodingFromLabel(name, declared)) return false;
    const auto utf16 = [](Encoding e) { return e == Encoding::Utf16Le || e == Encoding::Utf16Be; };
    const auto utf8 = [](Encoding e) { return e == Encoding::Utf8 || e == Encoding::Utf8Bom; };
    // UTF-8 with and without a BOM count as the same, as do both UTF-16 byte orders. A GB18030
    // file does not accept a GBK label, though a GBK file accepts a GB18030 one.
    switch (encoding) {
        case Encoding::Utf8:
        case Encoding::Utf8Bom:
            return utf8(declared);
        case Encoding::Ansi:  // GBK text is GB18030 text too
            return declared == Encoding::Ansi || declared == Encoding::Gb18030;
        case Encoding::Gb18030:
            return declared == Encoding::Gb18030;
        case Encoding::Big5:
            return declared == Encoding::Big5;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            return utf16(declared);
    }
    // Reached only for a value outside the enumerators handled above.
    return false;
}
