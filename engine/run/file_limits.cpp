// A moment and a size as a user types them.
#include "file_limits.h"

#include <limits>

#include "user_store.h"

namespace {

// Digits from at, at least one: false on none or on a number too large for value.
bool TakeNumber(const Text& text, std::size_t& at, std::uint64_t& value) {
    const std::size_t begin = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        // value * 10 + digit stays within 64 bits only while value is at most (max - digit) / 10,
        // so "18446744073709551616" (2^64) fails at its last digit.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
        ++at;
    }
    return at > begin;
}

// Exactly count digits at at.
bool TakeDigits(const Text& text, std::size_t& at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = 0; i < count; ++i, ++at) {
        if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
        value = value * 10 + (text[at] - '0');
    }
    return true;
}

bool ParseSpan(const Text& text, std::int64_t now, std::int64_t& seconds) {
    std::size_t at = 0;
    std::uint64_t count = 0;
    // The number must be followed by exactly one unit letter: "7d" passes, "7" and "7dd" fail.
    if (!TakeNumber(text, at, count) || at + 1 != text.size()) return false;
    std::uint64_t unit = 0;
    switch (text[at]) {
        case 'm':
            unit = 60;
            break;
        case 'h':
            unit = 3600;
            break;
        case 'd':
            unit = 86400;
            break;
        case 'w':
            unit = 7 * 86400;
            break;
        default:
            return false;
    }
    // Back to 1970 at most: a span longer than that chooses every file anyway.
    const auto back = static_cast<std::uint64_t>(now > 0 ? now : 0);
    // Example: now 1,000,000 and "2h" give 992,800. A count past now / unit gives 0, which also
    // keeps count * unit from overflowing; with a negative now, only a count of 0 gives now
    // itself.
    seconds = count > back / unit ? 0 : now - static_cast<std::int64_t>(count * unit);
    return true;
}

bool ParseLocalDate(const Text& text, std::int64_t& seconds) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // Fixed widths: four digits, '-', two, '-', two; hour and minute stay 0 (midnight) when no
    // time follows.
    if (!TakeDigits(text, at, 4, year) || at >= text.size() || text[at++] != '-' ||
        !TakeDigits(text, at, 2, month) || at >= text.size() || text[at++] != '-' ||
        !TakeDigits(text, at, 2, day)) {
        return false;
    }
    if (at < text.size()) {
        // A time needs a space or 'T' and then exactly "HH:MM" up to the text's end.
        if (text[at] != ' ' && text[at] != 'T') return false;
        ++at;
        if (!TakeDigits(text, at, 2, hour) || at >= text.size() || text[at++] != ':' ||
            !TakeDigits(text, at, 2, minute) || at != text.size()) {
            return false;
        }
    }
    // Only these ranges are checked here, before SecondsOfLocalTime is given the fields.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) return false;
    return SecondsOfLocalTime(year, month, day, hour, minute, seconds);
}

}  // namespace

bool ParseMoment(const Text& text, std::int64_t now, std::int64_t& seconds) {
    // A date never parses as a span: after its four digits comes '-', not a unit letter at the
    // end.
    return ParseSpan(text, now, seconds) || ParseLocalDate(text, seconds);
}

bool ParseSize(const Text& text, std::uint64_t& bytes) {
    std::size_t at = 0;
    std::uint64_t count = 0;
    if (!TakeNumber(text, at, count)) return false;
    int shift = 0;
    if (at < text.size()) {
        switch (text[at]) {
            case 'k':
            case 'K':
                shift = 10;
                break;
            case 'm':
            case 'M':
                shift = 20;
                break;
            case 'g':
            case 'G':
                shift = 30;
                break;
            case 't':
            case 'T':
                shift = 40;
                break;
            case 'b':
            case 'B':
                break;
            default:
                return false;
        }
        // Only a multiplier letter is consumed; a lone 'B' stays to be checked as the rest.
        if (shift > 0) ++at;
        const Text rest = text.substr(at);
        // What may follow: nothing, "B" or "b", or "iB" or "ib" after a multiplier; "5iB" and
        // "5Bx" fail.
        if (!rest.empty() && rest != "B" && rest != "b" &&
            !(shift > 0 && (rest == "iB" || rest == "ib"))) {
            return false;
        }
    }
    // Example: "2GiB" gives 2 << 30 = 2147483648; "16777216T" is 2^64 and fails.
    if (shift > 0 && count > (std::numeric_limits<std::uint64_t>::max() >> shift)) return false;
    bytes = count << shift;
    return true;
}
