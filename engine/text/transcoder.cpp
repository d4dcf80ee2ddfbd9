// Decoding, encoding and the check of each character's new spelling.
#include "transcoder.h"

#include <cctype>
#include <memory>
#include <mutex>

#include "text_encoding.h"

namespace {

constexpr char32_t kNone = 0xFFFFFFFF;

// The ANSI code page the other way round, made once per table.
const std::uint16_t* ReverseOf(const std::uint16_t* table) {
    static std::mutex lock;
    static const std::uint16_t* madeFor = nullptr;
    static std::unique_ptr<std::uint16_t[]> reverse;
    std::lock_guard<std::mutex> guard(lock);
    if (madeFor != table) {
        reverse.reset(new std::uint16_t[65536]());
        for (std::uint32_t code = 1; code < 65536; ++code) {
            const std::uint16_t unit = table[code];
            // The first spelling of a character is its own: a lead byte alone has none.
            if (unit != 0 && reverse[unit] == 0 &&
                (code < 0x100 || IsAnsiLeadByte(static_cast<unsigned char>(code >> 8)))) {
                reverse[unit] = static_cast<std::uint16_t>(code);
            }
        }
        madeFor = table;
    }
    return reverse.get();
}

bool IsUtf16(Encoding e) {
    return e == Encoding::Utf16Le || e == Encoding::Utf16Be;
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
            break;
    }
    return "";
}

Transcoder::Transcoder(Encoding from, Encoding to, std::size_t skip, const std::uint16_t* ansiTable)
    : from_(from), to_(to), ansiTable_(ansiTable), skip_(skip) {
    if (to_ == Encoding::Ansi && ansiTable_) reverse_ = ReverseOf(ansiTable_);
}

bool Transcoder::Fail(Problem problem, char32_t c) {
    problem_ = problem;
    if (problem == Problem::Unwritable) AppendUtf8(character_, c);
    return false;
}

namespace {

// One character at bytes[at], moving at past it; kNone when the bytes end inside it (the
// caller carries them to the next chunk). False: no character begins there.
bool DecodeCharacter(Encoding from, const std::uint16_t* ansiTable, std::string_view bytes,
                     std::size_t& at, bool last, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t left = bytes.size() - at;
    if (IsUtf16(from)) {
        const bool big = from == Encoding::Utf16Be;
        const auto unitAt = [&](std::size_t i) {
            return static_cast<char32_t>(big ? byte(i) << 8 | byte(i + 1)
                                             : byte(i + 1) << 8 | byte(i));
        };
        if (left < 2) {
            c = kNone;
            return !last;
        }
        const char32_t unit = unitAt(at);
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (left < 4) {
                c = kNone;
                return !last;
            }
            const char32_t low = unitAt(at + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            c = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            at += 4;
            return true;
        }
        c = unit;
        at += 2;
        return true;
    }
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        c = lead;
        ++at;
        return true;
    }
    if (from == Encoding::Ansi) {
        if (!IsAnsiLeadByte(lead)) {  // 0x80 (the euro sign in code page 936) and 0xFF
            c = ansiTable[lead];
            ++at;
            return c != 0;
        }
        if (left < 2) {
            c = kNone;
            return !last;
        }
        c = ansiTable[lead << 8 | byte(at + 1)];
        at += 2;
        return c != 0;
    }
    // UTF-8: the shortest form only, no surrogates, nothing past U+10FFFF.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4) return false;
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= left) {
            c = kNone;
            return !last;
        }
        const unsigned char next = byte(at + k);
        if ((next & 0xC0) != 0x80) return false;
        value = value << 6 | (next & 0x3F);
    }
    const char32_t lowest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    c = value;
    at += length;
    return true;
}

}  // namespace

bool Transcoder::Encode(char32_t c, std::string& out) {
    const std::size_t from = out.size();
    switch (to_) {
        case Encoding::Utf8:
        case Encoding::Utf8Bom:
            AppendUtf8(out, c);
            break;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be: {
            const bool big = to_ == Encoding::Utf16Be;
            const auto put = [&](char32_t unit) {
                const char high = static_cast<char>(unit >> 8),
                           low = static_cast<char>(unit & 0xFF);
                out += big ? high : low;
                out += big ? low : high;
            };
            if (c >= 0x10000) {
                put(0xD800 + ((c - 0x10000) >> 10));
                put(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                put(c);
            }
            break;
        }
        case Encoding::Ansi: {
            const std::uint16_t code = c < 0x80                  ? static_cast<std::uint16_t>(c)
                                       : c < 0x10000 && reverse_ ? reverse_[c]
                                                                 : 0;
            if (code == 0 && c != 0) return Fail(Problem::Unwritable, c);
            if (code >= 0x100) out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
            break;
        }
    }
    // The new spelling, read back as the target reads it, must be the same character.
    std::size_t at = 0;
    char32_t back = kNone;
    const std::string_view written(out.data() + from, out.size() - from);
    const bool read = DecodeCharacter(to_ == Encoding::Utf8Bom ? Encoding::Utf8 : to_, ansiTable_,
                                      written, at, true, back);
    if (!read || back != c || at != written.size()) return Fail(Problem::Unwritable, c);
    return true;
}

bool Transcoder::Feed(std::string_view bytes, bool last, std::string& out) {
    if (problem_ != Problem::None) return false;
    if (!bomWritten_) {
        out += BomOf(to_);
        bomWritten_ = true;
    }
    const std::size_t skipped = skip_ < bytes.size() ? skip_ : bytes.size();
    bytes.remove_prefix(skipped);
    skip_ -= skipped;
    std::string joined;
    if (!carry_.empty()) {
        joined = carry_ + std::string(bytes);
        carry_.clear();
        bytes = joined;
    }
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t c = 0;
        if (!DecodeCharacter(from_ == Encoding::Utf8Bom ? Encoding::Utf8 : from_, ansiTable_, bytes,
                             at, last, c)) {
            return Fail(Problem::NotText);
        }
        if (c == kNone) {
            carry_.assign(bytes.substr(at));
            break;
        }
        if (!Encode(c, out)) return false;
        if (c == '\n') ++line_;
        if (c >= 0x80) asciiOnly_ = false;
        if (head_.size() < kHeadCharacters) {
            head_ += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32)
                     : c < 0x80           ? static_cast<char>(c)
                                          : '?';
        }
    }
    return true;
}

std::string DeclaredEncoding(std::string_view head) {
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
            if (!name.empty()) return name;
        }
    }
    return std::string();
}

bool DeclaresEncoding(std::string_view name, Encoding encoding) {
    const auto any = [&](std::initializer_list<std::string_view> names) {
        for (const std::string_view known : names) {
            if (name == known) return true;
        }
        return false;
    };
    switch (encoding) {
        case Encoding::Utf8:
        case Encoding::Utf8Bom:
            return any({"utf-8", "utf8"});
        case Encoding::Ansi:
            return any({"gbk", "gb2312", "gb18030", "cp936", "x-gbk", "windows-936", "euc-cn"});
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            return any({"utf-16", "utf-16le", "utf-16be", "unicode", "ucs-2"});
    }
    return false;
}
