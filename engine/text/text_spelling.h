// How a file spells text, in the words every layer shares: the encodings a run reads and
// writes, what a file's first bytes say, how its bytes make characters for matching and for
// lines, and what a dry run tells of a file, with the names the user reads for them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text.h"

// Ansi: the ANSI code page, GBK on a Chinese system. Every ANSI file is read with GB18030's
// four-byte characters too; written as Ansi a text keeps to GBK's own characters, written as
// Gb18030 it may take four-byte ones.
enum class Encoding { Utf8, Utf8Bom, Ansi, Utf16Le, Utf16Be, Gb18030, Big5 };

// What the first bytes of a file say about it.
enum class FileMark {
    Binary,   // a NUL byte in the first kHeadLength bytes and no BOM, or a UTF-32 BOM
    Utf8Bom,  // EF BB BF
    Utf16Le,  // FF FE
    Utf16Be,  // FE FF
    None,     // no BOM: ASCII, UTF-8 or the ANSI code page, which only the whole file tells
};

// How the file's bytes make characters: which PCRE2 width reads them, and how a diff's lines
// are decoded.
enum class TextUnits {
    Utf8,     // searched as it is
    Utf16Le,  // searched as UTF-16 units
    Utf16Be,  // swapped to UTF-16 units
    Ansi,     // GBK: each character decoded to one UTF-16 unit through a table (GB18030's
              // four-byte ones to one or two)
};

// How a file spells text, as a run reads it: for a list of what a dry run found.
// Gb18030: ANSI text with a four-byte character (not GBK).
// Big5: the file is no UTF-8 and reads as Big5 rather than GBK; GbkOrBig5: it may be either
// (chinese_evidence.h).
enum class TextKind {
    Unknown,
    Ascii,
    Utf8,
    Ansi,
    Utf16Le,
    Utf16Be,
    Binary,
    Gb18030,
    Big5,
    GbkOrBig5
};

// "UTF-8", "UTF-8 (BOM)", "GBK" (or "code page N" for another ANSI code page), "UTF-16 LE",
// "UTF-16 BE", "GB18030".
Text EncodingName(Encoding encoding, unsigned ansiCodePage);
// A file's kind as the lists show it: "ASCII", "UTF-8", "GBK" (or "ANSI N"), "GB18030", "Big5",
// "GBK?" (the verdict the user may have to give), "UTF-16 LE", "UTF-16 BE", "二进制"; empty for
// Unknown.
Text TextKindName(TextKind kind, unsigned ansiCodePage);

// The encoding a text declares in its head (Transcoder::head: its first characters, ASCII letters
// in lower case): charset=NAME (a meta tag, an HTTP header), encoding="NAME" (an XML declaration),
// @charset "NAME" (CSS); empty for none.
std::string DeclaredEncoding(std::string_view head);
// The encoding a name stands for, in any case: utf-8, utf8, utf-8-bom, gbk (gb2312, cp936),
// gb18030 (cp54936), utf-16le (utf-16, unicode), utf-16be. False for a name not known.
bool EncodingFromLabel(std::string_view label, Encoding& encoding);
// Whether a declared name stands for encoding ("utf-8", "utf8"; "gbk", "gb2312", "cp936";
// "utf-16", "utf-16le", "unicode").
bool DeclaresEncoding(std::string_view name, Encoding encoding);
