// The linear byte finder under ReplaceAllBytes and the streaming replacer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

// Finds one needle again and again in the same haystack. The quick path is memchr on the
// needle's least common byte (the anchor) and a compare of the whole needle, fast for sparse
// and dense matches alike. Inputs that make many false starts (long runs of the anchor) switch
// it to Boyer-Moore for good, which keeps the whole search linear.
class Finder {
  public:
    explicit Finder(std::string_view needle) : needle_(needle), anchor_(AnchorOf(needle)) {}

    // Next occurrence at or after from; npos when there is none.
    std::size_t Find(std::string_view haystack, std::size_t from) {
        if (needle_.empty() || from > haystack.size() || haystack.size() - from < needle_.size()) {
            return std::string_view::npos;
        }
        const char* base = haystack.data();
        const char* last = base + (haystack.size() - needle_.size());
        const char* p = base + from;
        if (!slowInput_) {
            const char anchor = needle_[anchor_];
            for (int falseStarts = 0; p <= last; ++p) {
                const char* hit = static_cast<const char*>(
                    std::memchr(p + anchor_, anchor, static_cast<std::size_t>(last - p) + 1));
                if (!hit) return std::string_view::npos;
                p = hit - anchor_;
                if (std::memcmp(p, needle_.data(), needle_.size()) == 0) {
                    return static_cast<std::size_t>(p - base);
                }
                if (++falseStarts > kFalseStartsBeforeSwitch) {
                    slowInput_ = true;
                    break;
                }
            }
            if (!slowInput_) return std::string_view::npos;
        }
        if (!searcher_) searcher_.emplace(needle_.begin(), needle_.end());
        const char* end = base + haystack.size();
        const char* hit = std::search(p, end, *searcher_);
        return hit == end ? std::string_view::npos : static_cast<std::size_t>(hit - base);
    }

  private:
    // How common a byte is in the text people replace in: letters and spaces, the lead bytes
    // of Chinese in UTF-8 (E4 to E9) and the bytes of Chinese in GBK are met most; UTF-8
    // continuation bytes spread over 64 values; control bytes are rare.
    static int Commonness(unsigned char b) {
        if (b == ' ' || (b >= 'a' && b <= 'z')) return 6;
        if (b >= 0xE4 && b <= 0xE9) return 5;
        if (b >= 0xA1 && b <= 0xFE) return 4;
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || b == '\n' || b == '\r') return 3;
        if (b >= 0x21) return 2;  // punctuation, other bytes of multibyte text
        return 0;
    }
    static std::size_t AnchorOf(std::string_view needle) {
        std::size_t anchor = 0;
        for (std::size_t i = 1; i < needle.size(); ++i) {
            if (Commonness(static_cast<unsigned char>(needle[i])) <
                Commonness(static_cast<unsigned char>(needle[anchor]))) {
                anchor = i;
            }
        }
        return anchor;
    }

    static constexpr int kFalseStartsBeforeSwitch = 256;
    std::string_view needle_;
    std::size_t anchor_;
    bool slowInput_ = false;
    std::optional<std::boyer_moore_searcher<std::string_view::const_iterator>> searcher_;
};
