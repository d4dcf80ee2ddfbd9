// How a file spells text: which encoding its own bytes show, where its characters begin, and
// how a Unicode text is written in that encoding. The rewrite of one file asks here; nothing
// else in the engine knows about encodings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "gb18030.h"
#include "text_spelling.h"

// How many leading bytes decide binary: git's rule.
constexpr std::size_t kHeadLength = 8000;

// head: the file's first bytes, up to kHeadLength (all of a shorter file).
FileMark MarkOf(std::string_view head);
// Bytes of the BOM that a mark stands for (0 for Binary and None).
std::size_t BomLength(FileMark mark);

// The ANSI code page's characters (GBK, and GB18030's four-byte ones): a lead byte 0x81 to
// 0xFE followed by a trail byte 0x40 to 0xFE other than 0x7F forms one character; a lead byte,
// a digit, a lead byte and a digit form one too. A lead byte followed by anything else stands
// alone, as does every other byte. A byte below 0x81 that is no digit (or 0xFF) ends whatever
// character it belongs to, so a character always begins right after one; a digit may be the
// second byte of a four-byte character.
inline bool IsAnsiLeadByte(unsigned char value) {
    return value >= 0x81 && value != 0xFF;
}
inline bool IsAnsiTrailByte(unsigned char value) {
    return value >= 0x40 && value != 0x7F && value != 0xFF;
}
inline bool EndsAnsiCharacter(unsigned char value) {
    return value < 0x30 || (value > 0x39 && value < 0x81) || value == 0xFF;
}
// How many bytes after a place must be in view to tell where the character before it ends: a
// four-byte character may begin one byte before it.
constexpr std::size_t kAnsiLookAhead = 3;
// The most bytes one character takes.
constexpr std::size_t kAnsiLongestCharacter = 4;
// Bytes taken by the ANSI character that begins at index: 4 or 2 for a character whose bytes
// all lie within text, else 1.
inline std::size_t AnsiCharacterLength(std::string_view text, std::size_t index) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + index;
    if (!IsAnsiLeadByte(p[0]) || index + 1 >= text.size()) return 1;
    if (IsAnsiTrailByte(p[1])) return 2;
    return index + 3 < text.size() && IsGb18030FourByte(p) ? 4 : 1;
}
// Whether the find text, walked as ANSI characters, has a lead byte standing alone in its last
// kAnsiLookAhead bytes: a place where it matches may then end inside a character of the file,
// which the bytes after the place tell.
bool AnsiTextMayEndInside(std::string_view text);
// Whether the ANSI characters walked from start (a character start) reach end exactly; the
// bytes after end are looked at, up to kAnsiLookAhead of them.
bool AnsiCharacterEndsAt(std::string_view text, std::size_t start, std::size_t end);

// The first ANSI character start at or after target in bytes[0, size), given a position
// knownStart <= target known to begin a character. The scan goes back from target to the last
// byte that ends every character (a character begins right after it), never past knownStart,
// and walks the characters forward from there; in text that is a line end, a space, an ASCII
// letter or trail byte, or the last match, close by.
std::size_t AnsiCharacterStartFrom(std::string_view bytes, std::size_t knownStart,
                                   std::size_t target);
// The two halves of it: where the walk to target can begin (right after the last byte before
// target that ends every character, never before knownStart); and the first character start
// at or after a target, walked from such a place (runStart <= target).
std::size_t AnsiLeadRunStart(std::string_view bytes, std::size_t knownStart, std::size_t target);
std::size_t AnsiCharacterStartIn(std::string_view bytes, std::size_t runStart, std::size_t target);

// Tells, chunk by chunk, whether a stream is valid UTF-8 and whether it is plain ASCII. A
// sequence cut by a chunk edge is completed by the next chunk.
class Utf8Check {
  public:
    void Feed(std::string_view chunk);
    // After the last chunk: a sequence left open at the end makes the stream invalid.
    bool Valid() const { return valid_ && pending_ == 0; }
    // Nothing invalid so far (a sequence may still be open at the end of what was fed).
    bool ValidSoFar() const { return valid_; }
    bool Ascii() const { return ascii_; }

  private:
    bool valid_ = true;
    bool ascii_ = true;
    int pending_ = 0;              // continuation bytes still due
    unsigned char lowest_ = 0x80;  // the range the next continuation byte must lie in
    unsigned char highest_ = 0xBF;
};

// Tells, chunk by chunk, whether ANSI text holds one of GB18030's four-byte characters (a
// GB18030 file, not a GBK one). A character cut by a chunk edge is completed by the next one.
class FourByteCheck {
  public:
    void Feed(std::string_view chunk, bool last);
    bool Seen() const { return seen_; }

  private:
    bool seen_ = false;
    std::string carry_;  // the start of a character the next chunk tells
};

// A Unicode text (UTF-8) as a file of each kind writes it. False when the encoding has no
// spelling for one of its characters (Korean in GBK); the ANSI code page is asked of the
// platform, with no best-fit substitutes.
bool SpellUtf16(std::string_view utf8, bool bigEndian, std::string& bytes);
bool IsAscii(std::string_view bytes);
// The code point of the valid UTF-8 sequence that begins character.
char32_t CodePointOf(std::string_view character);
// Appends one Unicode character (a code point below 0x110000) as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
bool IsValidUtf8(std::string_view bytes);
