// Decoding, encoding and the check of each character's new spelling.
#include "transcoder.h"

#include <map>
#include <memory>
#include <mutex>

#include "character_decoding.h"
#include "text_encoding.h"

namespace {

// A code page's table the other way round, made once per table and kept: transcoders of
// several workers, of GBK and of Big5, use theirs at once.
const std::uint16_t* ReverseOf(const std::uint16_t* table) {
    // One lock serves every table, so a transcoder made while another worker is building the same
    // table waits here and then finds that table already built.
    static std::mutex lock;
    // Keyed by the table's address, so each distinct table gets its own reverse. Nothing here
    // erases an entry, so a returned pointer stays valid for the program's life.
    static std::map<const std::uint16_t*, std::unique_ptr<std::uint16_t[]>> made;
    std::lock_guard<std::mutex> guard(lock);
    // On the first call for a table, operator[] inserts an empty pointer, and the lines below fill
    // it.
    std::unique_ptr<std::uint16_t[]>& reverse = made[table];
    if (!reverse) {
        // The array is value-initialised, so every UTF-16 unit starts at 0, the mark for a
        // character with no spelling.
        reverse.reset(new std::uint16_t[65536]());
        // Codes rise from 1, so where several codes spell one unit, the lowest code that passes
        // the test below is kept. Code 0 maps to unit 0 and needs no entry.
        for (std::uint32_t code = 1; code < 65536; ++code) {
            const std::uint16_t unit = table[code];
            // The first spelling of a character is its own: a lead byte alone has none.
            if (unit != 0 && reverse[unit] == 0 &&
                (code < 0x100 || IsAnsiLeadByte(static_cast<unsigned char>(code >> 8)))) {
                // A double-byte code, lead << 8 | trail, is stored as one 16-bit value, and Encode
                // splits it back into its two bytes. A single byte is stored as a value below
                // 0x100.
                reverse[unit] = static_cast<std::uint16_t>(code);
            }
        }
    }
    return reverse.get();
}

}  // namespace

std::string_view BomOf(Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf8Bom:
            return "\xEF\xBB\xBF";
        case Encoding::Utf16Le:
            return "\xFF\xFE";
        case Encoding::Utf16Be:
            return "\xFE\xFF";
        case Encoding::Utf8:
        case Encoding::Ansi:
        case Encoding::Gb18030:
        case Encoding::Big5:
            break;
    }
    return "";
}

Transcoder::Transcoder(Encoding from, Encoding to, std::size_t skip, const std::uint16_t* ansiTable,
                       const std::uint16_t* big5Table)
    : from_(from), to_(to), ansiTable_(ansiTable), big5Table_(big5Table), skip_(skip) {
    // Only a target with a code page table (Ansi, Gb18030, Big5) gets a reverse table. The
    // source's table is handed to DecodeCharacter as it is.
    if (const std::uint16_t* table = TableOf(to_)) reverse_ = ReverseOf(table);
}

// Ansi and Gb18030 share ansiTable_. Encode writes the four-byte GB18030 characters outside the
// table.
const std::uint16_t* Transcoder::TableOf(Encoding encoding) const {
    switch (encoding) {
        case Encoding::Ansi:
        case Encoding::Gb18030:
            return ansiTable_;
        case Encoding::Big5:
            return big5Table_;
        case Encoding::Utf8:
        case Encoding::Utf8Bom:
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            break;
    }
    return nullptr;
}

bool Transcoder::Fail(Problem problem, char32_t c) {
    // This is the problem Feed checks first on every later call, so nothing more is taken once it
    // is set. The character is kept, as UTF-8, only for Unwritable; NotText passes none. Returning
    // false lets a caller return this result directly.
    problem_ = problem;
    if (problem == Problem::Unwritable) AppendUtf8(character_, c);
    return false;
}

std::size_t Transcoder::Encode(char32_t c, char* w) {
    std::size_t length = 0;
    switch (to_) {
        case Encoding::Utf8:
        case Encoding::Utf8Bom:
            // Standard UTF-8. For example, U+20AC takes the three-byte branch: 0xE0 | 0x2 = E2,
            // 0x80 | (0x20AC >> 6 & 0x3F) = 82, and 0x80 | 0x2C = AC.
            if (c < 0x80) {
                w[length++] = static_cast<char>(c);
            } else if (c < 0x800) {
                w[length++] = static_cast<char>(0xC0 | (c >> 6));
                w[length++] = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                w[length++] = static_cast<char>(0xE0 | (c >> 12));
                w[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                w[length++] = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                w[length++] = static_cast<char>(0xF0 | (c >> 18));
                w[length++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                w[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                w[length++] = static_cast<char>(0x80 | (c & 0x3F));
            }
            break;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be: {
            const bool big = to_ == Encoding::Utf16Be;
            // put writes one 16-bit unit: high byte first for Utf16Be, low byte first for Utf16Le.
            const auto put = [&](char32_t unit) {
                const char high = static_cast<char>(unit >> 8),
                           low = static_cast<char>(unit & 0xFF);
                w[length++] = big ? high : low;
                w[length++] = big ? low : high;
            };
            // Above U+FFFF the character becomes a surrogate pair. For U+1F600, c - 0x10000 =
            // 0xF600; its top ten bits 0x3D give D83D and its low ten bits 0x200 give DE00.
            if (c >= 0x10000) {
                put(0xD800 + ((c - 0x10000) >> 10));
                put(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                put(c);
            }
            break;
        }
        case Encoding::Ansi:
        case Encoding::Gb18030:
        case Encoding::Big5: {
            // ASCII stands for itself, and a BMP character is looked up in the reverse table.
            // Anything above U+FFFF, or any non-ASCII character when there is no reverse table,
            // gets 0, meaning no spelling. NUL also maps to 0 and is written below as a single
            // zero byte.
            const std::uint16_t code = c < 0x80                  ? static_cast<std::uint16_t>(c)
                                       : c < 0x10000 && reverse_ ? reverse_[c]
                                                                 : 0;
            // Only Gb18030 gets a second chance. A character the table cannot spell is written in
            // GB18030's four-byte form, and it fails only when that form has none either.
            if (code == 0 && c != 0 && to_ == Encoding::Gb18030) {
                std::string four;
                if (!AppendGb18030FourByte(c, four)) {
                    Fail(Problem::Unwritable, c);
                    return 0;
                }
                four.copy(w, 4);
                length = 4;
                break;
            }
            // For Ansi and Big5, a character with no code cannot be written.
            if (code == 0 && c != 0) {
                Fail(Problem::Unwritable, c);
                return 0;
            }
            // A code of 0x100 or more is a double-byte character: the high byte is the lead and
            // goes first, then the low byte as the trail.
            if (code >= 0x100) w[length++] = static_cast<char>(code >> 8);
            w[length++] = static_cast<char>(code & 0xFF);
            break;
        }
    }
    // The new spelling, read back as the target reads it, must be the same character.
    std::size_t at = 0;
    char32_t back = kCharacterGoesOn;
    const std::string_view written(w, length);
    // Utf8Bom is read as plain UTF-8 because Feed writes the BOM once and Encode never does. last
    // is true because these bytes hold the whole character. A spelling that reads back as another
    // character, or as more or fewer bytes than were written, ends the run as Unwritable instead
    // of changing the text.
    const bool read = DecodeCharacter(to_ == Encoding::Utf8Bom ? Encoding::Utf8 : to_, TableOf(to_),
                                      written, at, true, back);
    if (!read || back != c || at != length) {
        Fail(Problem::Unwritable, c);
        return 0;
    }
    return length;
}

bool Transcoder::Take(char32_t c, std::size_t read, char*& w) {
    const std::size_t length = Encode(c, w);
    if (length == 0) return false;
    // A four-byte character read from an ANSI source means the file is GB18030 rather than GBK,
    // and from() reports that afterwards. read includes bytes carried over from the last chunk, so
    // a character cut across two chunks counts too.
    if (read == 4 && from_ == Encoding::Ansi) fourByteSeen_ = true;
    w += length;
    // line_ starts at 1 and counts each newline taken, so a failure reports the line that the
    // failing character is on.
    if (c == '\n') ++line_;
    if (c >= 0x80) asciiOnly_ = false;
    // Until head_ holds kHeadCharacters characters, each one is kept: 'A' to 'Z' raised by 32 to
    // lower case, other ASCII as it is, and anything else as '?'. A search of the head therefore
    // needs no care for case.
    if (head_.size() < kHeadCharacters) {
        head_ += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32)
                 : c < 0x80           ? static_cast<char>(c)
                                      : '?';
    }
    return true;
}

bool Transcoder::Feed(std::string_view bytes, bool last, std::string& out) {
    // Once a problem is set, nothing more is taken and out is left as it was.
    if (problem_ != Problem::None) return false;
    // The target's BOM goes out on the first call, even one that carries no bytes, and never
    // again.
    if (!bomWritten_) {
        out += BomOf(to_);
        bomWritten_ = true;
    }
    // skip_ can span chunks. With a 3-byte BOM and a first chunk of 2 bytes, both bytes are
    // dropped and skip_ keeps 1 for the next chunk.
    const std::size_t skipped = skip_ < bytes.size() ? skip_ : bytes.size();
    bytes.remove_prefix(skipped);
    skip_ -= skipped;
    const Encoding from = from_ == Encoding::Utf8Bom ? Encoding::Utf8 : from_;
    // Written in place: no character takes more than twice its bytes in another encoding
    // (an ASCII or GBK byte in UTF-16), a carried one at most 4 + 4.
    const std::size_t base = out.size();
    // For example, a 100-byte chunk reserves 208 bytes after what out already held. Every return
    // goes through done, which cuts out back to the last byte actually written.
    out.resize(base + 2 * bytes.size() + 8);
    char* w = &out[base];
    const auto done = [&](bool ok) {
        out.resize(static_cast<std::size_t>(w - out.data()));
        return ok;
    };
    std::size_t at = 0;
    // A character cut by the last chunk's end: completed from the first bytes of this one.
    while (!carry_.empty()) {
        // At most 3 more bytes are taken, since carry_ holds at least one byte and a carried
        // character is at most 4.
        const std::size_t more = bytes.size() - at < 3 ? bytes.size() - at : 3;
        const std::string joined = carry_ + std::string(bytes.substr(at, more));
        std::size_t used = 0;
        char32_t c = 0;
        // last is passed only when joined reaches the final byte of the final chunk, so a cut
        // character is not judged incomplete while more bytes may follow.
        if (!DecodeCharacter(from, TableOf(from), joined, used, last && at + more == bytes.size(),
                             c)) {
            return done(Fail(Problem::NotText));
        }
        if (c == kCharacterGoesOn) {  // still cut: this chunk was shorter than the rest of it
            // joined already holds every byte left in this chunk, so keeping it whole loses none.
            carry_ = joined;
            return done(true);
        }
        // Example: a 3-byte UTF-8 character with 1 byte carried joins to 4 bytes; DecodeCharacter
        // uses 3, and at moves 3 - 1 = 2 into this chunk.
        at += used - carry_.size();
        carry_.clear();
        // used counts the carried bytes too, so Take sees the character's full length.
        if (!Take(c, used, w)) return done(false);
    }
    // ASCII goes through as it is between the encodings that spell it alike.
    const bool eightBit =
        from != Encoding::Utf16Le && from != Encoding::Utf16Be &&
        (to_ == Encoding::Utf8 || to_ == Encoding::Utf8Bom || IsAnsi(to_) || IsDoubleByteOnly(to_));
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // at always stands on a character's first byte, since each decoded character is consumed
        // whole, so a byte below 0x80 here is ASCII, never the trail of a double-byte character.
        // Such bytes are copied straight through only once the head is full; before that, each
        // goes through Take to join head_. This path skips Encode's read-back and leaves
        // asciiOnly_ as it was, which is right for ASCII.
        if (eightBit && lead < 0x80 && head_.size() >= kHeadCharacters) {
            *w++ = static_cast<char>(lead);
            // Lines are counted on this path too, so line() stays right after the head is full.
            if (lead == '\n') ++line_;
            ++at;
            continue;
        }
        char32_t c = 0;
        const std::size_t before = at;
        // DecodeCharacter moves at past the character it reads. A byte that begins no character
        // fails the whole feed as NotText.
        if (!DecodeCharacter(from, TableOf(from), bytes, at, last, c)) {
            return done(Fail(Problem::NotText));
        }
        if (c == kCharacterGoesOn) {
            // The start of a character cut by the chunk's end is kept, and the next call's first
            // loop completes it.
            carry_.assign(bytes.substr(at));
            break;
        }
        // at - before is the character's length in source bytes, which Take needs to spot a
        // four-byte GB18030 character.
        if (!Take(c, at - before, w)) return done(false);
    }
    return done(true);
}
