// The linear byte finder under ReplaceAllBytes and the streaming replacer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Finds one needle again and again in the same haystack. Sixteen places are tested at once for
// two of the needle's least common bytes at their distance apart (a packed pair), and only a
// place where both stand is compared whole: few false starts in text, and no call into the C
// library per match, which keeps dense matches cheap. Inputs that still make many false starts
// (long runs of the same bytes) switch it to Boyer-Moore for good, which keeps the search
// linear.
//
// kFoldCase: fold holds, for each needle byte, 0x20 where the byte is an ASCII letter that may
// stand in either case (the needle has it in lower case) and 0 elsewhere; a haystack byte then
// matches when it equals the needle's byte after that bit is set. The UTF-16 spelling of a
// text folds the same way, at the low byte of each letter's unit. A folding finder compares
// every start whole and never switches to Boyer-Moore: its needles are a few dozen bytes.
template <bool kFoldCase>
class BasicFinder {
  public:
    explicit BasicFinder(std::string_view needle, std::string_view fold = {})
        : needle_(needle), fold_(fold) {
        ChoosePair();
#if defined(__SSE2__)
        first_ = _mm_set1_epi8(needle_.empty() ? 0 : needle_[firstAt_]);
        second_ = _mm_set1_epi8(needle_.empty() ? 0 : needle_[secondAt_]);
        if constexpr (kFoldCase) {
            firstFold_ = _mm_set1_epi8(needle_.empty() ? 0 : fold_[firstAt_]);
            secondFold_ = _mm_set1_epi8(needle_.empty() ? 0 : fold_[secondAt_]);
        }
#endif
    }

    // Next occurrence at or after from; npos when there is none. Inlined into the loops that
    // call it once per match: with a match every few bytes the call itself would cost more
    // than the search.
#if defined(__GNUC__)
    __attribute__((always_inline))
#endif
    std::size_t
    Find(std::string_view haystack, std::size_t from) {
        const std::size_t n = needle_.size();
        if (n == 0 || from > haystack.size() || haystack.size() - from < n) {
            return std::string_view::npos;
        }
        const char* base = haystack.data();
        const char* last = base + (haystack.size() - n);  // the last place a match may begin
        const char* p = base + from;
        if (n == 1 && !kFoldCase) {
            const void* hit = std::memchr(p, needle_[0], static_cast<std::size_t>(last - p) + 1);
            return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base)
                       : std::string_view::npos;
        }
        if (!slowInput_) {
            int falseStarts = 0;
#if defined(__SSE2__)
            // Sixteen places p .. p + 15, all at or before last, so every load stays inside.
            for (; last - p >= 15; p += 16) {
                __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + firstAt_));
                __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + secondAt_));
                if constexpr (kFoldCase) {
                    a = _mm_or_si128(a, firstFold_);
                    b = _mm_or_si128(b, secondFold_);
                }
                auto both = static_cast<unsigned>(_mm_movemask_epi8(
                    _mm_and_si128(_mm_cmpeq_epi8(a, first_), _mm_cmpeq_epi8(b, second_))));
                while (both != 0) {
                    const char* at = p + __builtin_ctz(both);
                    if (Equal(at)) return static_cast<std::size_t>(at - base);
                    if (!kFoldCase && ++falseStarts > kFalseStartsBeforeSwitch) {
                        slowInput_ = true;
                        p = at;
                        return FindSlowly(base, haystack.size(), p);
                    }
                    both &= both - 1;
                }
            }
#endif
            for (; p <= last; ++p) {
                if (ByteAt(p, firstAt_) == needle_[firstAt_] &&
                    ByteAt(p, secondAt_) == needle_[secondAt_] && Equal(p)) {
                    return static_cast<std::size_t>(p - base);
                }
            }
            return std::string_view::npos;
        }
        return FindSlowly(base, haystack.size(), p);
    }

    // Copies a short piece (a replacement) without a call into the C library: two overlapping
    // word moves up to 16 bytes.
    static void CopyShort(char* to, const char* from, std::size_t n) {
        if (n >= 8 && n <= 16) {
            const auto head = Load<std::uint64_t>(from), tail = Load<std::uint64_t>(from + n - 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        } else if (n >= 4 && n < 8) {
            const auto head = Load<std::uint32_t>(from), tail = Load<std::uint32_t>(from + n - 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else {
            std::memmove(to, from, n);
        }
    }

  private:
    std::size_t FindSlowly(const char* base, std::size_t size, const char* p) {
        if (!searcher_) searcher_.emplace(needle_.begin(), needle_.end());
        const char* end = base + size;
        const char* hit = std::search(p, end, *searcher_);
        return hit == end ? std::string_view::npos : static_cast<std::size_t>(hit - base);
    }

    char ByteAt(const char* at, std::size_t i) const {
        if constexpr (kFoldCase) return static_cast<char>(at[i] | fold_[i]);
        return at[i];
    }

    // The whole needle at at. Short needles by a few overlapping word compares, inline.
    bool Equal(const char* at) const {
        const char* needle = needle_.data();
        const std::size_t n = needle_.size();
        if constexpr (kFoldCase) {
            for (std::size_t i = 0; i < n; ++i) {
                if (ByteAt(at, i) != needle[i]) return false;
            }
            return true;
        }
        if (n >= 8 && n <= 16) {
            return Load<std::uint64_t>(at) == Load<std::uint64_t>(needle) &&
                   Load<std::uint64_t>(at + n - 8) == Load<std::uint64_t>(needle + n - 8);
        }
        if (n >= 4 && n < 8) {
            return Load<std::uint32_t>(at) == Load<std::uint32_t>(needle) &&
                   Load<std::uint32_t>(at + n - 4) == Load<std::uint32_t>(needle + n - 4);
        }
        if (n >= 2 && n < 4) {
            return Load<std::uint16_t>(at) == Load<std::uint16_t>(needle) &&
                   Load<std::uint16_t>(at + n - 2) == Load<std::uint16_t>(needle + n - 2);
        }
        return std::memcmp(at, needle, n) == 0;
    }
    template <typename Word>
    static Word Load(const char* bytes) {
        Word word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }

    // How common a byte is in the text people replace in: letters and spaces, the lead bytes
    // of Chinese in UTF-8 (E4 to E9) and the bytes of Chinese in GBK are met most; UTF-8
    // continuation bytes spread over 64 values; other control bytes are rare.
    static int Commonness(unsigned char b) {
        if (b == 0) return 7;  // a needle with NULs is UTF-16, and so is the text: half NULs
        if (b == ' ' || (b >= 'a' && b <= 'z')) return 6;
        if (b >= 0xE4 && b <= 0xE9) return 5;
        if (b >= 0xA1 && b <= 0xFE) return 4;
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || b == '\n' || b == '\r') return 3;
        if (b >= 0x21) return 2;  // punctuation, other bytes of multibyte text
        return 0;
    }
    // The least common byte, then the least common other byte value (another place where
    // there is none), in the order they stand.
    void ChoosePair() {
        const std::size_t n = needle_.size();
        if (n < 2) return;
        const auto rank = [this](std::size_t i) {
            return Commonness(static_cast<unsigned char>(needle_[i]));
        };
        std::size_t rarest = 0;
        for (std::size_t i = 1; i < n; ++i) {
            if (rank(i) < rank(rarest)) rarest = i;
        }
        std::size_t other = rarest == 0 ? n - 1 : 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (i == rarest) continue;
            const bool distinct = needle_[i] != needle_[rarest];
            const bool otherDistinct = needle_[other] != needle_[rarest];
            if ((distinct && !otherDistinct) ||
                (distinct == otherDistinct && rank(i) < rank(other))) {
                other = i;
            }
        }
        firstAt_ = std::min(rarest, other);
        secondAt_ = std::max(rarest, other);
    }

    static constexpr int kFalseStartsBeforeSwitch = 256;
    std::string_view needle_;
    std::string_view fold_;
    std::size_t firstAt_ = 0, secondAt_ = 0;
#if defined(__SSE2__)
    __m128i first_, second_;
    __m128i firstFold_, secondFold_;
#endif
    bool slowInput_ = false;
    std::optional<std::boyer_moore_searcher<std::string_view::const_iterator>> searcher_;
};

using Finder = BasicFinder<false>;
