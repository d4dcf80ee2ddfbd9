// The pattern replacer's window: the file's bytes not yet settled and, for UTF-16 and GBK text,
// the UTF-16 units PCRE2 searches, with the way back from a unit to the byte it came from.
// UTF-8 text is searched in its own bytes, so there a unit is a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text_spelling.h"

class DecodedWindow {
  public:
    // ansiTable (for Ansi): the code page's table of UTF-16 values, as PatternReplacer takes it.
    DecodedWindow(TextUnits units, const std::uint16_t* ansiTable)
        : units_(units), ansiTable_(ansiTable) {}

    // An empty window at the stream's start, whose first skip bytes are no text (a BOM).
    void Start(std::size_t skip);
    // Room for chunk bytes more, and then how many of them the stream filled.
    char* ReadSpace(std::size_t chunk);
    void Add(std::size_t got) { used_ += got; }

    const char* bytes() const { return raw_.data(); }
    std::size_t size() const { return used_; }
    std::string_view view() const { return std::string_view(raw_.data(), used_); }
    std::size_t textStart() const { return textStart_; }
    std::uint64_t offset() const { return offset_; }  // the stream offset of bytes()[0]

    // UTF-8: where the text that can be searched ends (a sequence cut by the window's end
    // waits for the next chunk).
    std::size_t Utf8End(bool last) const;

    // Decodes the bytes after decoded() up to limit into units: GBK stops before a lead byte
    // whose character the bytes up to limit cannot tell yet; UTF-16 takes all it has.
    void Decode(bool last, std::size_t limit);
    const std::uint16_t* units() const { return wide_.get(); }
    std::size_t unitCount() const { return wideUnits_; }
    std::size_t decoded() const { return decoded_; }  // the bytes before this are decoded

    std::size_t ByteOf(std::size_t unit) const;
    // GBK: the unit that a character start among the decoded bytes became.
    std::size_t UnitOf(std::size_t byte) const;
    // GBK: forgets the units and decodes afresh from byte, a character start at or after the
    // decoded bytes (the bytes before it were passed on without being decoded).
    void RestartUnitsAt(std::size_t byte);

    // The front that may be dropped when no search looks before unit: the unit rounded down
    // to where the way back can start again, and its byte.
    struct Front {
        std::size_t unit;
        std::size_t byte;
    };
    Front FrontBefore(std::size_t unit) const;
    void DropFront(Front front);

  private:
    void ReserveWide(std::size_t more);

    const TextUnits units_;
    const std::uint16_t* const ansiTable_;

    std::string raw_;            // the file's own bytes
    std::size_t used_ = 0;       // bytes of raw_ that hold the stream
    std::size_t textStart_ = 0;  // where the text begins in raw_ (after a BOM)
    std::uint64_t offset_ = 0;
    // The window's text as UTF-16 units (room that is never zero-filled).
    std::unique_ptr<std::uint16_t[]> wide_;
    std::size_t wideUnits_ = 0;
    std::size_t wideCapacity_ = 0;
    // GBK: where each block of 64 units begins in raw_, and which of its units took two bytes
    // and which four (a bit each, a unit of four bytes in both), so that a unit's byte offset
    // costs no memory per unit.
    std::vector<std::uint32_t> blockAt_;
    std::vector<std::uint64_t> twoBytes_;
    std::vector<std::uint64_t> fourBytes_;
    std::size_t decoded_ = 0;
    std::uint16_t previousUnit_ = 0;  // UTF-16: the last unit decoded, as the file has it
};
