// Which replacer reads a file of one kind, and the spellings it is made from: in text mode and
// with a pattern the find and replacement texts are Unicode, and a UTF-8, GBK, UTF-16 or Big5
// file gets them in its own bytes. The replacers are made at the first file that needs them
// and kept, with their buffers, for the files after it.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "pairs_replace.h"
#include "pattern_replacer.h"
#include "pattern_rule.h"
#include "stream_replace.h"
#include "text_spelling.h"

enum class MatchMode { AnsiBytes, Unicode };

class ReplacerChoice {
  public:
    // The pairs as one kind of file spells them. A find text the file cannot spell is left
    // empty (it occurs nowhere); a replacement it cannot spell marks its pair unspellable.
    struct Spelling {
        std::vector<TextPair> pairs;
        std::vector<char> unspellable;  // by pair
        bool anyFind = false;
    };

    ReplacerChoice(std::vector<TextPair> pairs, MatchMode mode, std::size_t chunk);
    // rule is ready (prepared without error) and outlives the choice.
    ReplacerChoice(const PatternRule& rule, std::size_t chunk);
    ReplacerChoice(const ReplacerChoice&) = delete;
    ReplacerChoice& operator=(const ReplacerChoice&) = delete;

    MatchMode mode() const { return mode_; }
    const PatternRule* rule() const { return rule_; }
    std::size_t chunk() const { return chunk_; }
    const std::vector<TextPair>& pairs() const { return pairs_; }  // as given

    // Text mode's spellings (empty in bytes mode).
    const Spelling& utf8() const { return utf8_; }
    const Spelling& ansi() const { return ansi_; }
    const Spelling& utf16(bool bigEndian) const { return bigEndian ? utf16be_ : utf16le_; }
    // Big5's, made at the first Big5 file (its table is made only then).
    const Spelling& big5();
    // Text mode: the GBK spellings of the find texts that are valid UTF-8 as well, where they
    // differ from the UTF-8 spelling (empty for the others); anyAnsiLikeUtf8: one of them is.
    const std::vector<TextPair>& ansiLikeUtf8() const { return ansiLikeUtf8_; }
    bool anyAnsiLikeUtf8() const { return anyAnsiLikeUtf8_; }

    // One pair's StreamReplacer, or a PairsReplacer for several (pairs outlives it: one of the
    // spellings above, or pairs()).
    ChunkReplacer& Literal(const std::vector<TextPair>& pairs, MatchBoundary boundary);
    // The rule's pattern replacer for one kind of file (big5: its ANSI bytes are Big5's), and
    // by pair whether its replacement's literal text could not be written in its encoding.
    PatternReplacer& Pattern(TextUnits units, std::size_t skip, bool big5,
                             const std::vector<char>*& unspellable);

    // A text (UTF-8) in Big5's bytes; false where Big5 cannot write it.
    static bool SpellBig5(std::string_view utf8, std::string& bytes);

  private:
    const std::vector<TextPair> pairs_;
    const MatchMode mode_;
    const std::size_t chunk_;
    const PatternRule* const rule_ = nullptr;
    Spelling utf8_, ansi_, utf16le_, utf16be_;
    std::unique_ptr<Spelling> big5_;
    std::vector<TextPair> ansiLikeUtf8_;
    bool anyAnsiLikeUtf8_ = false;
    std::map<std::tuple<std::string, std::string, MatchBoundary>, std::unique_ptr<StreamReplacer>>
        replacers_;
    std::map<std::pair<const std::vector<TextPair>*, MatchBoundary>, std::unique_ptr<PairsReplacer>>
        pairsReplacers_;
    struct SpelledPattern {
        std::vector<char> unspellable;  // by pair
        std::unique_ptr<PatternReplacer> replacer;
    };
    std::map<std::tuple<TextUnits, std::size_t, bool>, SpelledPattern> patternReplacers_;
};
