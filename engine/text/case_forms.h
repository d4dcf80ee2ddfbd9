// Case forms of a text: lower, UPPER, Capitalized, and the word forms of a name made of
// several words (foo bar, foo_bar, foo-bar, fooBar, FooBar, FOO_BAR, Foo Bar), so that a
// replacement can take the form of the text it replaces.
//
// Case is Unicode's simple case mapping (case_table.cpp): Latin with its accents, Greek with
// its tonos, Cyrillic, full-width Latin and every other script with case; a character without
// case stays as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class CaseForm {
    NoCase,       // no letter with case (Chinese, digits)
    Lower,        // every letter lower
    Upper,        // every letter upper
    Capitalized,  // the first letter upper, the others lower
    Mixed,        // any other mix
};

// Decodes the UTF-8 character at i and moves i past it; a byte that begins no valid character
// comes back as itself, with ok false.
char32_t NextCharacter(std::string_view utf8, std::size_t& i, bool& ok);

// Unicode's simple lower and upper case of c (c itself where it has none).
char32_t LowerOf(char32_t c);
char32_t UpperOf(char32_t c);

// Texts are UTF-8; bytes that begin no valid character are kept as they are.
CaseForm CaseFormOf(std::string_view utf8);
std::string ToLowerCase(std::string_view utf8);
std::string ToUpperCase(std::string_view utf8);
// The first letter upper, the rest as it is.
std::string CapitalizeFirst(std::string_view utf8);
// text in form: lower, UPPER or Capitalized; as it is for NoCase and Mixed.
std::string InCaseForm(std::string_view utf8, CaseForm form);

// The words of a name: split at spaces, "_" and "-", and where camelCase begins a word
// ("fooBar", "HTTPServer" -> HTTP, Server).
std::vector<std::string> SplitWords(std::string_view utf8);

// One spelling of find and the same spelling of its replacement.
struct CaseVariant {
    std::string find;
    std::string replacement;
};
// Every case form of find, each with the replacement in the same form, without two of one
// spelling: lower, UPPER and Capitalized; with several words, each of them joined by a space,
// "_", "-" or nothing, in lower, UPPER, Title (Foo Bar), camel (fooBar) and first-capital
// (Foo bar) case. find as typed is one of them when it is in such a form.
std::vector<CaseVariant> CaseVariants(std::string_view find, std::string_view replacement);
