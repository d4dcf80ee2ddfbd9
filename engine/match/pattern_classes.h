// What a character class or an escape of a pattern may match, read as a superset of what
// PCRE2 takes, and the cursor that reads a pattern's text: the parts of the reading of a
// required literal that are about single characters.
#pragma once

#include <bitset>
#include <cstddef>
#include <string_view>

// Characters that may stand in some part of a match: ASCII one by one, everything beyond ASCII
// as one. Always a superset of what PCRE2 would take there.
struct CharacterSet {
    std::bitset<128> ascii;
    bool beyondAscii = false;

    bool MayHold(char32_t c) const { return c < 128 ? ascii.test(c) : beyondAscii; }
    bool All() const { return beyondAscii && ascii.all(); }
    void AddAll() {
        ascii.set();
        beyondAscii = true;
    }
    void Add(const CharacterSet& other) {
        ascii |= other.ascii;
        beyondAscii = beyondAscii || other.beyondAscii;
    }
};

bool IsAsciiLetter(char32_t c);
char32_t Lower(char32_t c);
// Scripts without case, where ignoring case changes nothing: CJK, kana, Hangul.
bool Caseless(char32_t c);

// A pattern's text (UTF-8, as PCRE2 compiles it) read from at_ on; ignoreCase as
// PCRE2_CASELESS.
class PatternCursor {
  protected:
    PatternCursor(std::string_view text, bool ignoreCase) : text_(text), ignoreCase_(ignoreCase) {}

    bool AtEnd() const;
    char Peek(std::size_t ahead = 0) const;
    bool Take(char c);
    char32_t TakeCharacter();
    void AddFoldedLetters(CharacterSet& set) const;
    CharacterSet SetOf(char32_t c) const;
    // After a backslash and e: a class of characters (set), one character (single), or false
    // for an escape that is not read.
    bool ReadClassEscape(char e, CharacterSet& set, char32_t& single, bool& isSingle);
    // After '[', through its ']': every character the class may match.
    bool ReadClass(CharacterSet& set);

    std::string_view text_;
    bool ignoreCase_;
    std::size_t at_ = 0;
};
