// The pattern replacer's way past text where no match can begin: the required literal is
// found with the byte finder in the window as PCRE2 reads it (UTF-8 bytes, or UTF-16 units for
// UTF-16 files, and for GBK files whose literal has no single spelling in the code page; the
// others are searched in their own bytes, ansi_skip.h), and what may stand before it in a
// match tells where a match around it can begin at the earliest. PCRE2 then runs from there
// to a little past the literal.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "byte_finder.h"
#include "required_literal.h"

// A literal spelled in some units (its bytes, and the finder's case bits by byte), found in
// a window of such units.
class SpelledLiteral {
  public:
    SpelledLiteral(std::string needle, std::string fold);
    SpelledLiteral(const SpelledLiteral&) = delete;
    SpelledLiteral& operator=(const SpelledLiteral&) = delete;

    // The first place at or after unit from in units[0, end) of unitSize bytes each; npos
    // when there is none.
    std::size_t Find(const char* units, std::size_t from, std::size_t end, std::size_t unitSize);
    std::size_t bytes() const { return needle_.size(); }

  private:
    std::string needle_, fold_;
    std::optional<Finder> exact_;
    std::optional<BasicFinder<true>> folding_;
};

template <typename Unit>
class LiteralPrefilter {
  public:
    explicit LiteralPrefilter(const RequiredLiteral& literal);

    struct Candidate {
        bool found = false;     // the literal stands in the window at or after from
        std::size_t from = 0;   // no match begins in [the search's from, this)
        std::size_t until = 0;  // found: a search to here meets every match around it
    };
    // For the units subject[0, end) (the text before the search's from is there for the look
    // back): where the search from from may skip to. Not found: no match lies wholly in the
    // window, and one that goes on past its end begins at from or later.
    Candidate Next(const Unit* subject, std::size_t from, std::size_t end);
    // The window's units moved: what Next learnt of them is no longer true.
    void Forget() { remembered_ = false; }

  private:
    std::size_t EarliestStart(const Unit* subject, std::size_t from, std::size_t at,
                              std::size_t end) const;

    RequiredLiteral literal_;
    SpelledLiteral spelled_;
    std::size_t needleUnits_ = 0;
    std::size_t tailUnits_ = 0;  // units a match may take after the literal, with a margin
    // The last answer: a search that goes on in the same window from a place between its
    // from and the literal gets it again without a second look.
    bool remembered_ = false;
    std::size_t rememberedFrom_ = 0, rememberedEnd_ = 0, rememberedAt_ = 0;
    Candidate rememberedCandidate_;
};
