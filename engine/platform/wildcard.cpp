// Wildcard matching as the Windows folder search does it.
#include "wildcard.h"

#include <cstddef>

namespace {

char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
}

// Classic greedy glob with one backtrack point for the last "*": linear in practice and never
// exponential.
bool Glob(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharacterLength(name, n);
        } else if (p < pattern.size() && Fold(pattern[p]) == Fold(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starN += CharacterLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

std::size_t CharacterLength(std::string_view text, std::size_t index) {
    const unsigned char lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 1;
    if (lead >= 0xF0) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    // Stop at a byte that does not continue the sequence, so broken UTF-8 still steps.
    std::size_t taken = 1;
    while (taken < length && index + taken < text.size() &&
           (static_cast<unsigned char>(text[index + taken]) & 0xC0) == 0x80) {
        ++taken;
    }
    return taken;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (Glob(pattern, name)) return true;
    const std::size_t size = pattern.size();
    if (size >= 2 && pattern.substr(size - 2) == ".*") {
        return Glob(pattern.substr(0, size - 2), name);
    }
    return false;
}
