#include "decoded_window.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text_encoding.h"
#include "utf16_units.h"

namespace {

// The population count without a call into the compiler's library (no POPCNT instruction is
// assumed of the machine).
std::size_t BitsSet(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555ull;
    bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<std::size_t>((bits * 0x0101010101010101ull) >> 56);
}

}  // namespace

void DecodedWindow::Start(std::size_t skip) {
    used_ = 0;
    textStart_ = skip;
    offset_ = 0;
    previousUnit_ = 0;
    RestartUnitsAt(skip);
}

char* DecodedWindow::ReadSpace(std::size_t chunk) {
    if (raw_.size() < used_ + chunk) raw_.resize(used_ + chunk);
    return &raw_[used_];
}

std::size_t DecodedWindow::Utf8End(bool last) const {
    if (last) return used_;
    for (std::size_t back = 1; back <= 3 && back <= used_ - textStart_; ++back) {
        const unsigned char byte = static_cast<unsigned char>(raw_[used_ - back]);
        if ((byte & 0xC0) == 0x80) continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? used_ - back : used_;
    }
    return used_;
}

void DecodedWindow::ReserveWide(std::size_t more) {
    if (wideUnits_ + more <= wideCapacity_) return;
    const std::size_t capacity = std::max(wideCapacity_ * 2, wideUnits_ + more);
    std::unique_ptr<std::uint16_t[]> grown(new std::uint16_t[capacity]);
    if (wideUnits_ > 0) std::memcpy(grown.get(), wide_.get(), wideUnits_ * sizeof(std::uint16_t));
    wide_ = std::move(grown);
    wideCapacity_ = capacity;
}

void DecodedWindow::Decode(bool last, std::size_t limit) {
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(raw_.data());
    ReserveWide(used_ - decoded_);  // at most one unit per byte
    std::uint16_t* wide = wide_.get();
    std::size_t units = wideUnits_;
    std::size_t i = decoded_;
    if (units_ == TextUnits::Ansi) {
        const bool atEnd = last && limit == used_;
        // One unit more, taking bytes bytes of the window from i.
        const auto put = [&](std::uint16_t unit, std::size_t bytes) {
            if ((units & 63) == 0) {
                blockAt_.push_back(static_cast<std::uint32_t>(i));
                twoBytes_.push_back(0);
                fourBytes_.push_back(0);
            }
            const std::uint64_t bit = std::uint64_t{1} << (units & 63);
            if (bytes >= 2) twoBytes_.back() |= bit;
            if (bytes == 4) fourBytes_.back() |= bit;
            wide[units++] = unit;
            i += bytes;
        };
        while (i < limit) {
            const unsigned char byte = raw[i];
            if (byte < 0x80) {  // most text: one byte, one unit
#if defined(__SSE2__)
                // Sixteen ASCII bytes at once, within one block of 64 units.
                if (i + 16 <= limit && (units & 63) <= 48 && (units & 63) != 0) {
                    const __m128i bytes =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i));
                    if (_mm_movemask_epi8(bytes) == 0) {
                        const __m128i zero = _mm_setzero_si128();
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + units),
                                         _mm_unpacklo_epi8(bytes, zero));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + units + 8),
                                         _mm_unpackhi_epi8(bytes, zero));
                        units += 16;
                        i += 16;
                        continue;
                    }
                }
#endif
                put(byte, 1);
                continue;
            }
            if (!IsAnsiLeadByte(byte)) {
                put(ansiTable_[byte] == 0 ? kInvalidUnit : ansiTable_[byte], 1);
                continue;
            }
            // A lead byte near the window's end waits for the bytes that tell its character.
            const std::size_t left = limit - i;
            if (!atEnd && (left < 2 || (IsAnsiDigit(raw[i + 1]) && left < 4))) break;
            if (left >= 2 && IsAnsiTrailByte(raw[i + 1])) {
                const std::uint16_t unit = ansiTable_[byte << 8 | raw[i + 1]];
                put(unit == 0 ? kInvalidUnit : unit, 2);
            } else if (left >= 4 && IsGb18030FourByte(raw + i)) {
                const char32_t c = DecodeGb18030FourByte(raw + i);
                if (c >= 0x10000) {  // a surrogate pair, two bytes to each unit
                    put(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)), 2);
                    put(static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)), 2);
                } else {
                    put(c == 0 ? kInvalidUnit : static_cast<std::uint16_t>(c), 4);
                }
            } else {
                put(ansiTable_[byte] == 0 ? kInvalidUnit : ansiTable_[byte], 1);
            }
        }
    } else {
        const bool bigEndian = units_ == TextUnits::Utf16Be;
        for (; i + 2 <= used_; i += 2) {
            const std::uint16_t unit = bigEndian
                                           ? static_cast<std::uint16_t>(raw[i] << 8 | raw[i + 1])
                                           : static_cast<std::uint16_t>(raw[i + 1] << 8 | raw[i]);
            // A pair cut by the window's end waits whole, so that `.` takes it whole.
            if (!last && IsHighSurrogate(unit) && i + 4 > used_) break;
            const bool loneLow = IsLowSurrogate(unit) && !IsHighSurrogate(previousUnit_);
            previousUnit_ = unit;
            wide[units++] = loneLow ? kInvalidUnit : unit;
        }
    }
    decoded_ = i;
    wideUnits_ = units;
}

std::size_t DecodedWindow::ByteOf(std::size_t unit) const {
    switch (units_) {
        case TextUnits::Utf8:
            return textStart_ + unit;
        case TextUnits::Utf16Le:
        case TextUnits::Utf16Be:
            return textStart_ + 2 * unit;
        case TextUnits::Ansi:
            break;
    }
    const std::size_t block = unit >> 6;
    if (block >= blockAt_.size()) return decoded_;  // the end, at a block's edge
    const std::uint64_t mask = (std::uint64_t{1} << (unit & 63)) - 1;
    // A unit of two bytes has its bit in twoBytes_, one of four in both.
    return blockAt_[block] + (unit & 63) + BitsSet(twoBytes_[block] & mask) +
           2 * BitsSet(fourBytes_[block] & mask);
}

std::size_t DecodedWindow::UnitOf(std::size_t byte) const {
    if (byte >= decoded_ || blockAt_.empty()) return wideUnits_;
    const auto block = static_cast<std::size_t>(
        std::upper_bound(blockAt_.begin(), blockAt_.end(), byte) - blockAt_.begin() - 1);
    std::size_t at = blockAt_[block];
    std::size_t unit = block << 6;
    while (at < byte) {
        at += 1 + ((twoBytes_[block] >> (unit & 63)) & 1) +
              2 * ((fourBytes_[block] >> (unit & 63)) & 1);
        ++unit;
    }
    return unit;
}

void DecodedWindow::RestartUnitsAt(std::size_t byte) {
    wideUnits_ = 0;
    blockAt_.clear();
    twoBytes_.clear();
    fourBytes_.clear();
    decoded_ = byte;
}

DecodedWindow::Front DecodedWindow::FrontBefore(std::size_t unit) const {
    if (units_ == TextUnits::Ansi) unit &= ~std::size_t{63};  // whole blocks
    return {unit, std::min(ByteOf(unit), used_)};
}

// The bytes are moved down rather than kept in a ring: PCRE2 wants the text in one piece.
void DecodedWindow::DropFront(Front front) {
    if (front.byte == 0) return;
    std::memmove(&raw_[0], raw_.data() + front.byte, used_ - front.byte);
    used_ -= front.byte;
    offset_ += front.byte;
    textStart_ = 0;
    if (units_ == TextUnits::Utf8) return;
    std::memmove(wide_.get(), wide_.get() + front.unit,
                 (wideUnits_ - front.unit) * sizeof(std::uint16_t));
    wideUnits_ -= front.unit;
    decoded_ -= front.byte;
    if (units_ == TextUnits::Ansi) {
        const auto blocks = static_cast<std::ptrdiff_t>(front.unit >> 6);
        blockAt_.erase(blockAt_.begin(), blockAt_.begin() + blocks);
        twoBytes_.erase(twoBytes_.begin(), twoBytes_.begin() + blocks);
        fourBytes_.erase(fourBytes_.begin(), fourBytes_.begin() + blocks);
        for (std::uint32_t& at : blockAt_) at -= static_cast<std::uint32_t>(front.byte);
    }
}
