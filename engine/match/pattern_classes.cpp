// What character classes and escapes of a pattern may match, and reading a pattern's text.
#include "pattern_classes.h"

#include <cctype>

bool IsAsciiLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Only ASCII capitals change, e.g. 'K' (75) becomes 'k' (107); every other character, beyond ASCII
// too, is returned as it is.
char32_t Lower(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}
bool Caseless(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || c >= 0x20000;
}

bool PatternCursor::AtEnd() const {
    return at_ >= text_.size();
}
char PatternCursor::Peek(std::size_t ahead) const {
    return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
}
bool PatternCursor::Take(char c) {
    if (Peek() != c) return false;
    ++at_;
    return true;
}
// Needs a character at at_. The lead byte gives the length and the masks keep its payload bits: C3
// A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9. Continuation bytes are not checked, and text that
// ends early stops the loop with the bits read so far.
char32_t PatternCursor::TakeCharacter() {
    const auto lead = static_cast<unsigned char>(text_[at_++]);
    if (lead < 0x80) return lead;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t c = lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length && !AtEnd(); ++i) {
        c = c << 6 | (static_cast<unsigned char>(text_[at_++]) & 0x3F);
    }
    return c;
}

// With ignore case a character beyond ASCII may match an ASCII letter (the Kelvin sign
// a k, the long s an s).
void PatternCursor::AddFoldedLetters(CharacterSet& set) const {
    // Every one of the 52 ASCII letters is added, so the set stays a superset whichever letter the
    // character folds to.
    if (!ignoreCase_) return;
    for (char32_t c = 'a'; c <= 'z'; ++c) {
        set.ascii.set(c);
        set.ascii.set(c - 32);
    }
}

// The characters that c may match: itself, its other ASCII case, and with ignore case
// anything beyond ASCII.
CharacterSet PatternCursor::SetOf(char32_t c) const {
    CharacterSet set;
    if (c >= 128) {
        set.beyondAscii = true;
        // A caseless character cannot fold onto an ASCII letter, so only the beyond-ASCII flag is
        // set.
        if (!Caseless(c)) AddFoldedLetters(set);
    } else {
        set.ascii.set(c);
        // Both cases of the letter go in, plus everything beyond ASCII, since a character such as
        // the Kelvin sign may fold onto it.
        if (ignoreCase_ && IsAsciiLetter(c)) {
            set.ascii.set(Lower(c));
            set.ascii.set(Lower(c) - 32);
            set.beyondAscii = true;
        }
    }
    return set;
}

// The escapes a class may hold too: a class of characters, one character, or false.
bool PatternCursor::ReadClassEscape(char e, CharacterSet& set, char32_t& single, bool& isSingle) {
    isSingle = false;
    const auto range = [&set](char from, char to) {
        for (char c = from; c <= to; ++c) set.ascii.set(static_cast<unsigned char>(c));
    };
    switch (e) {
        case 'd':
            range('0', '9');
            set.beyondAscii = true;
            return true;
        case 'w':
            range('0', '9');
            range('a', 'z');
            range('A', 'Z');
            set.ascii.set('_');
            set.beyondAscii = true;
            return true;
        case 's':
            range('\t', '\r');
            set.ascii.set(' ');
            set.beyondAscii = true;
            return true;
        case 'h':
            set.ascii.set('\t');
            set.ascii.set(' ');
            set.beyondAscii = true;
            return true;
        case 'v':
            range('\n', '\r');
            set.beyondAscii = true;
            return true;
        case 'D':
        case 'W':
        case 'S':
        case 'H':
        case 'V': {
            // Everything but the ASCII part of the class of the lower-case letter.
            CharacterSet positive;
            char32_t unused = 0;
            bool one = false;
            // e + 32 turns 'D' into 'd'; the ASCII bits of that class are then complemented into
            // set.
            ReadClassEscape(static_cast<char>(e + 32), positive, unused, one);
            set.ascii |= ~positive.ascii;
            set.beyondAscii = true;
            return true;
        }
        case 'p':
        case 'P':
            // Both \p{Name} and a one-letter \pL are stepped over; the property is never read, so
            // the set takes every character.
            if (Take('{')) {
                while (!AtEnd() && Peek() != '}') ++at_;
                if (!Take('}')) return false;
            } else if (AtEnd()) {
                return false;
            } else {
                ++at_;
            }
            set.AddAll();
            return true;
        case 'x':
            // The code point is not decoded, so \x is a class of every character rather than a
            // single one, and cannot end a range.
            if (Take('{')) {
                while (!AtEnd() && Peek() != '}') ++at_;
                if (!Take('}')) return false;
            } else {
                for (int i = 0; i < 2 && std::isxdigit(static_cast<unsigned char>(Peek())); ++i) {
                    ++at_;
                }
            }
            set.AddAll();
            return true;
        case 't':
            single = '\t';
            break;
        case 'n':
            single = '\n';
            break;
        case 'r':
            single = '\r';
            break;
        case 'f':
            single = '\f';
            break;
        case 'e':
            single = 0x1B;
            break;
        case 'a':
            single = 0x07;
            break;
        default:
            // A letter or digit with no reading here (\k, \1, \Q...) makes the escape unread, so
            // the caller gives up.
            if (static_cast<unsigned char>(e) >= 0x80 ||
                std::isalnum(static_cast<unsigned char>(e))) {
                return false;
            }
            single = static_cast<unsigned char>(e);  // an escaped sign stands for itself
            break;
    }
    isSingle = true;
    return true;
}

// at_ is just past '['. Any failure returns false with set untouched and at_ left where reading
// stopped.
bool PatternCursor::ReadClass(CharacterSet& set) {
    const bool negated = Take('^');
    CharacterSet inside;
    // A ']' right after '[' or '[^' is a literal member, not the end of the class.
    bool first = true;
    bool hasPrevious = false;  // a single character a range may start from
    char32_t previous = 0;
    while (!AtEnd() && (first || Peek() != ']')) {
        first = false;
        if (Peek() == '[') {
            // Any '[' that does not open a [:name:] makes the whole class unread, even one meant
            // literally.
            if (Peek(1) != ':') return false;  // [. and [= are errors or doubts
            const std::size_t close = text_.find(":]", at_ + 2);
            if (close == std::string_view::npos) return false;
            at_ = close + 2;
            // A POSIX class is not looked up: it may hold every character.
            inside.AddAll();
            hasPrevious = false;
            continue;
        }
        char32_t c = 0;
        if (Take('\\')) {
            if (AtEnd()) return false;
            const char e = text_[at_++];
            bool isSingle = false;
            // Inside a class \b stands for backspace, not a word boundary.
            if (e == 'b') {
                c = 0x08;
            } else if (!ReadClassEscape(e, inside, c, isSingle)) {
                return false;
            } else if (!isSingle) {
                // A class escape such as \d cannot begin a range.
                hasPrevious = false;
                continue;
            }
        } else {
            c = TakeCharacter();
        }
        // A '-' right before ']' or at the end is a literal, and so is one that follows a class
        // escape or another range.
        if (c == '-' && hasPrevious && Peek() != ']' && !AtEnd()) {
            // A range from previous to the next character.
            char32_t to = 0;
            if (Take('\\')) {
                if (AtEnd()) return false;
                const char e = text_[at_++];
                CharacterSet ignored;
                bool isSingle = false;
                if (e == 'b') {
                    to = 0x08;
                } else if (!ReadClassEscape(e, ignored, to, isSingle) || !isSingle) {
                    return false;
                }
            } else if (Peek() == '[') {
                return false;
            } else {
                to = TakeCharacter();
            }
            // The r < 128 bound keeps the bitset in range: [a-é] sets 'a' to 127 and marks beyond
            // ASCII. A reversed range sets no ASCII bits.
            for (char32_t r = previous; r <= to && r < 128; ++r) inside.ascii.set(r);
            if (to >= 128) {
                inside.beyondAscii = true;
                AddFoldedLetters(inside);
            }
            hasPrevious = false;
            continue;
        }
        inside.Add(SetOf(c));
        previous = c;
        hasPrevious = true;
    }
    if (!Take(']')) return false;
    // Ranges bypass SetOf, so [A-Z] has only capitals so far; here every letter present gets its
    // other case and the beyond-ASCII flag.
    if (ignoreCase_) {
        for (char32_t c = 'a'; c <= 'z'; ++c) {
            if (inside.ascii.test(c) || inside.ascii.test(c - 32)) {
                inside.ascii.set(c);
                inside.ascii.set(c - 32);
                inside.beyondAscii = true;
            }
        }
    }
    // A negated class is taken to hold every character, which is always a superset of what it
    // excludes nothing from.
    if (negated) inside.AddAll();
    set = inside;
    return true;
}
