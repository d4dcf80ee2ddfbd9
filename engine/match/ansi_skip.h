// GBK files with a required literal: the literal is found in the file's own bytes, and only
// the text around each place it stands needs decoding to UTF-16 for PCRE2. What lies between
// is passed on as it stands, never decoded. The skip says where; the pattern replacer decodes,
// searches and passes the bytes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "decoded_window.h"
#include "literal_prefilter.h"
#include "required_literal.h"

class AnsiSkip {
  public:
    // A skip for literal in the code page of table, or nullptr where one of its characters has
    // more than one spelling there (a place spelled another way would be missed).
    // contextUnits: the characters a search reads before its start (lookbehind, \b, ^).
    static std::unique_ptr<AnsiSkip> For(const RequiredLiteral& literal, const std::uint16_t* table,
                                         std::size_t contextUnits);

    AnsiSkip(const RequiredLiteral& literal, std::string needle, std::string fold,
             std::size_t contextUnits);
    AnsiSkip(const AnsiSkip&) = delete;
    AnsiSkip& operator=(const AnsiSkip&) = delete;

    void Restart() { pendingStep_ = kFirstPendingStep; }

    // Every decoded unit is settled: where the next match may be. The bytes before keep can
    // begin no match and need no decoding (keep is the decoded end when there are none); the
    // search begins at start, and the window is decoded up to limit.
    struct Candidate {
        std::size_t keep;
        std::size_t start;
        std::size_t limit;
    };
    Candidate NextCandidate(const DecodedWindow& window);

    // A match may have begun at the unit searchFrom (where the search waits) and go on past
    // the decoded units. How far to decode so that the search can tell; 0 when no match can
    // begin among the decoded units at all (they are settled).
    std::size_t PendingReach(const DecodedWindow& window, std::size_t searchFrom);

  private:
    std::size_t FindLiteral(std::string_view bytes, std::size_t known, std::size_t from,
                            std::size_t& runStart);
    std::size_t EarliestStart(std::string_view bytes, std::size_t place, std::size_t floor) const;
    std::size_t Tail() const;

    const RequiredLiteral& literal_;
    SpelledLiteral spelled_;  // the literal in the file's bytes
    const std::size_t contextUnits_;
    // How much more to decode for a match still open at the decoded text's end. Doubles while
    // it stays open, across chunks too, so a long match is searched again only a few times in
    // all.
    static constexpr std::size_t kFirstPendingStep = 256;
    // No step past the longest match the replacer follows (PatternReplacer::kLongestMatch).
    static constexpr std::size_t kLastPendingStep = 16u << 20;
    std::size_t pendingStep_ = kFirstPendingStep;
};
