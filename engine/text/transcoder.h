// A text moved from one encoding to another, a chunk at a time: every character decoded from
// the source's bytes, written in the target's, and that spelling decoded again and compared
// before it is handed out. A byte that begins no character of the source, or a character the
// target cannot write, ends it, with the line and the character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text_spelling.h"

class Transcoder {
  public:
    enum class Problem {
        None,
        NotText,     // a byte that begins no character of the source encoding
        Unwritable,  // a character the target encoding has no spelling for
    };
    // ansiTable (for Ansi on either side): 65536 UTF-16 values, [byte] for a single byte,
    // [lead << 8 | trail] for a double-byte character, 0 where the code page has none;
    // big5Table the same for Big5 (needed only where it is one of the two).
    // skip: bytes at the stream's start that are no text (the source's BOM).
    Transcoder(Encoding from, Encoding to, std::size_t skip, const std::uint16_t* ansiTable,
               const std::uint16_t* big5Table = nullptr);

    // Takes the next bytes of the source stream and appends the target's bytes to out (its
    // BOM first). last: the stream ends with them. False, with problem() set, once the text
    // cannot be carried over; nothing more is taken then.
    bool Feed(std::string_view bytes, bool last, std::string& out);

    Problem problem() const { return problem_; }
    // Where: the line (from 1) and, for Unwritable, the character (UTF-8).
    std::uint64_t line() const { return line_; }
    const std::string& character() const { return character_; }
    // The first characters of the text (kHeadCharacters), ASCII letters in lower case and
    // every other character as '?': where a web page or an XML file declares its encoding.
    static constexpr std::size_t kHeadCharacters = 4096;
    const std::string& head() const { return head_; }
    // Every character so far was ASCII, which several encodings spell alike.
    bool asciiOnly() const { return asciiOnly_; }
    // The source's encoding: Gb18030 for an ANSI source that held a four-byte character.
    Encoding from() const {
        return from_ == Encoding::Ansi && fourByteSeen_ ? Encoding::Gb18030 : from_;
    }
    Encoding to() const { return to_; }

  private:
    // Writes c at w, and reads it back: its length, 0 when it cannot be written.
    std::size_t Encode(char32_t c, char* w);
    // One character decoded from read bytes: written (w moves past it), counted, and kept for
    // the head.
    bool Take(char32_t c, std::size_t read, char*& w);
    bool Fail(Problem problem, char32_t c = 0);

    const Encoding from_, to_;
    // The table of a double-byte encoding, null for the others.
    const std::uint16_t* TableOf(Encoding encoding) const;

    const std::uint16_t* const ansiTable_;
    const std::uint16_t* const big5Table_;
    const std::uint16_t* reverse_ = nullptr;  // Ansi target: UTF-16 unit -> code, 0 for none
    std::size_t skip_;
    bool bomWritten_ = false;
    bool asciiOnly_ = true;
    bool fourByteSeen_ = false;
    std::string carry_;  // the start of a character cut by the chunk's end
    Problem problem_ = Problem::None;
    std::uint64_t line_ = 1;
    std::string character_;
    std::string head_;
};

// The encoding's BOM: EF BB BF for Utf8Bom, FF FE and FE FF for UTF-16, none for the others.
std::string_view BomOf(Encoding encoding);
