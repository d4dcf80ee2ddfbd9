// Finding the required literal in the pattern replacer's window, and how far before it a
// match may begin.
#include "literal_prefilter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text_encoding.h"
#include "utf16_units.h"

namespace {

constexpr std::size_t kUnbounded = RequiredLiteral::kUnbounded;
// Units searched past the literal when a match may go on without end: a match longer than
// that shows as partial and is tried again against the whole window.
constexpr std::size_t kUnboundedTail = 1024;

void AppendUnits(std::string& bytes, std::string& fold, char32_t c, bool eitherCase, char*) {
    const std::size_t before = bytes.size();
    AppendUtf8(bytes, c);
    fold.append(bytes.size() - before, '\0');
    if (eitherCase) fold.back() = 0x20;  // an ASCII letter: one byte
}

void AppendUnits(std::string& bytes, std::string& fold, char32_t c, bool eitherCase,
                 std::uint16_t*) {
    std::uint16_t units[2];
    std::size_t count = 1;
    if (c >= 0x10000) {
        units[0] = static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10));
        units[1] = static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        count = 2;
    } else {
        units[0] = static_cast<std::uint16_t>(c);
    }
    for (std::size_t i = 0; i < count; ++i) {
        char unit[2], mask[2];
        const std::uint16_t bit = eitherCase ? 0x20 : 0;
        std::memcpy(unit, &units[i], 2);  // as the window holds it: in the machine's order
        std::memcpy(mask, &bit, 2);
        bytes.append(unit, 2);
        fold.append(mask, 2);
    }
}

constexpr std::size_t UnitsPerCharacter(char*) {
    return 4;
}
constexpr std::size_t UnitsPerCharacter(std::uint16_t*) {
    return 2;
}

// Back over one character from at (never before from).
std::size_t CharacterBefore(const char* subject, std::size_t from, std::size_t at) {
    --at;
    for (int k = 0; k < 3 && at > from && (static_cast<unsigned char>(subject[at]) & 0xC0) == 0x80;
         ++k) {
        --at;
    }
    return at;
}
std::size_t CharacterBefore(const std::uint16_t* subject, std::size_t from, std::size_t at) {
    --at;
    return at > from && IsLowSurrogate(subject[at]) && IsHighSurrogate(subject[at - 1]) ? at - 1
                                                                                        : at;
}

bool MayHoldUnit(const CharacterSet& set, char unit) {
    const auto u = static_cast<unsigned char>(unit);
    return u < 128 ? set.ascii.test(u) : set.beyondAscii;
}
bool MayHoldUnit(const CharacterSet& set, std::uint16_t unit) {
    return unit < 128 ? set.ascii.test(unit) : set.beyondAscii;
}

}  // namespace

SpelledLiteral::SpelledLiteral(std::string needle, std::string fold)
    : needle_(std::move(needle)), fold_(std::move(fold)) {
    if (fold_.find_first_not_of('\0') != std::string::npos) {
        folding_.emplace(needle_, fold_);
    } else {
        exact_.emplace(needle_);
    }
}

std::size_t SpelledLiteral::Find(const char* units, std::size_t from, std::size_t end,
                                 std::size_t unitSize) {
    const std::string_view haystack(units, end * unitSize);
    for (std::size_t at = from * unitSize;;) {
        const std::size_t hit = exact_ ? exact_->Find(haystack, at) : folding_->Find(haystack, at);
        if (hit == std::string_view::npos) return hit;
        if (hit % unitSize == 0) return hit / unitSize;
        at = hit + 1;  // across two units
    }
}

namespace {

template <typename Unit>
SpelledLiteral Spell(const RequiredLiteral& literal) {
    std::string needle, fold;
    for (std::size_t i = 0; i < literal.characters.size(); ++i) {
        AppendUnits(needle, fold, literal.characters[i], literal.eitherCase[i],
                    static_cast<Unit*>(nullptr));
    }
    return SpelledLiteral(std::move(needle), std::move(fold));
}

}  // namespace

template <typename Unit>
LiteralPrefilter<Unit>::LiteralPrefilter(const RequiredLiteral& literal)
    : literal_(literal), spelled_(Spell<Unit>(literal)) {
    needleUnits_ = spelled_.bytes() / sizeof(Unit);
    const std::size_t perCharacter = UnitsPerCharacter(static_cast<Unit*>(nullptr));
    // Two characters more: what an assertion at the match's end looks at ($, \b, (?!…)).
    tailUnits_ = literal_.mostAfter == kUnbounded || literal_.mostAfter > kUnboundedTail
                     ? kUnboundedTail
                     : (literal_.mostAfter + 2) * perCharacter;
}

// A match that holds the literal at at (or later) begins at or after this.
template <typename Unit>
std::size_t LiteralPrefilter<Unit>::EarliestStart(const Unit* subject, std::size_t from,
                                                  std::size_t at, std::size_t end) const {
    std::size_t start = from;
    if (literal_.mostBefore != kUnbounded) {
        std::size_t back = at;
        for (std::size_t n = 0; n < literal_.mostBefore && back > from; ++n) {
            back = CharacterBefore(subject, from, back);
        }
        start = std::max(start, back);
    }
    if (!literal_.before.All()) {
        // Everything between the match's start and the literal is of the set: the match
        // begins after the last unit before it that is not.
        std::size_t back = at;
        while (back > start && MayHoldUnit(literal_.before, subject[back - 1])) --back;
        start = std::max(start, back);
    }
    // Never between CR and LF: a search from the CR steps over the pair as one that began
    // earlier would.
    if (start > from && start < end && subject[start] == '\n' && subject[start - 1] == '\r')
        --start;
    return start;
}

template <typename Unit>
typename LiteralPrefilter<Unit>::Candidate LiteralPrefilter<Unit>::Next(const Unit* subject,
                                                                        std::size_t from,
                                                                        std::size_t end) {
    if (remembered_ && end == rememberedEnd_ && from >= rememberedFrom_ && from <= rememberedAt_) {
        Candidate candidate = rememberedCandidate_;
        candidate.from = std::max(candidate.from, from);
        return candidate;
    }
    Candidate candidate;
    const std::size_t at =
        spelled_.Find(reinterpret_cast<const char*>(subject), from, end, sizeof(Unit));
    if (at == std::string_view::npos) {
        // The literal may yet begin in its length's last units, cut by the window's end.
        const std::size_t cut = end - from >= needleUnits_ ? end - (needleUnits_ - 1) : from;
        candidate.from = EarliestStart(subject, from, cut, end);
        candidate.until = end;
        rememberedAt_ = end;
    } else {
        candidate.found = true;
        candidate.from = EarliestStart(subject, from, at, end);
        candidate.until = std::min(end, at + needleUnits_ + tailUnits_);
        rememberedAt_ = at;
    }
    remembered_ = true;
    rememberedFrom_ = from;
    rememberedEnd_ = end;
    rememberedCandidate_ = candidate;
    return candidate;
}

template class LiteralPrefilter<char>;
template class LiteralPrefilter<std::uint16_t>;
