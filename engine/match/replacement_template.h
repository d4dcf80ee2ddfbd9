// A replacement text, parsed once per run into literal pieces and group numbers, and spelled
// once per kind of file; each match then only copies pieces and captured bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pattern.h"

struct ReplacementPiece {
    std::string literal;  // UTF-8 when parsed; the file's bytes once spelled
    int group = -1;       // >= 0: the text of that group, as the file spells it
};

class ReplacementTemplate {
  public:
    // The whole text as it stands (no regular expression: `$1` is a dollar sign and a one).
    static ReplacementTemplate Literal(std::string_view utf8);
    // The syntax of a regular expression's replacement: $0 to $99, ${n} and ${name} for a
    // group, $$ for a dollar sign, \n \r \t \\ for a line feed, carriage return, tab and
    // backslash. Any other $ or \ stands for itself. False, with error, when it names a group
    // that pattern lacks or a ${ is not closed.
    static bool Parse(std::string_view utf8, const Pattern& pattern, ReplacementTemplate& parsed,
                      PatternError& error);

    // The literal pieces as one kind of file writes them; false when spell cannot write one.
    using Speller = std::function<bool(std::string_view utf8, std::string& bytes)>;
    bool Spell(const Speller& spell, ReplacementTemplate& spelled) const;

    const std::vector<ReplacementPiece>& pieces() const { return pieces_; }

  private:
    void AddLiteral(std::string_view text);
    std::vector<ReplacementPiece> pieces_;
};
