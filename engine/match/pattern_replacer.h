// Replace-all with a pattern over a stream of chunks, on the characters of the file's own
// encoding. Every byte outside a match stays as it was: unchanged text and captured groups are
// copied from the file's bytes, only the template's literal pieces are written anew.
//
// The window (decoded_window.h) holds the text not yet settled, plus enough text before it
// for lookbehind, \b and ^. A search that runs into the window's end (a partial match) waits for
// the next chunk, so a match split by a chunk edge is found exactly as in one piece, up to
// kLongestMatch bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ansi_skip.h"
#include "chunk_replacer.h"
#include "decoded_window.h"
#include "gathered_output.h"
#include "literal_prefilter.h"
#include "pattern.h"
#include "replacement_template.h"
#include "text_spelling.h"

class PatternReplacer : public ChunkReplacer {
  public:
    static constexpr std::size_t kDefaultChunk = 1u << 20;
    // A match may span at least this many bytes; a file where one would run longer is given up.
    static constexpr std::size_t kLongestMatch = 16u << 20;

    // replacements: by pair (of the pattern's alternatives), spelled for this kind of file. skip:
    // bytes at the stream's start that are no text (a BOM). ansiTable (for Ansi): 65536 UTF-16
    // values, [byte] for a single byte and [lead << 8 | trail] for a pair, 0 where the code page
    // has no character.
    PatternReplacer(const Pattern& pattern, std::vector<ReplacementTemplate> replacements,
                    TextUnits units, std::size_t skip, std::size_t chunk = kDefaultChunk,
                    const std::uint16_t* ansiTable = nullptr);
    ~PatternReplacer() override;
    PatternReplacer(const PatternReplacer&) = delete;
    PatternReplacer& operator=(const PatternReplacer&) = delete;

    void Start() override;
    char* ReadSpace() override;
    std::size_t ReadCapacity() const override { return chunk_; }
    void Consume(std::size_t got, bool last, ReplaceOutput& output) override;

    std::int64_t places() const override { return places_; }
    std::size_t pairCount() const override { return pairPlaces_.size(); }
    std::int64_t placesOf(std::size_t pair) const override { return pairPlaces_[pair]; }
    std::string_view lastWindow() const override { return lastWindow_; }
    std::uint64_t lastWindowOffset() const override { return lastWindowOffset_; }
    StreamFailure failure() const override { return failure_; }
    std::uint64_t settled() const override { return window_.offset(); }
    bool readsAnsi() const override { return units_ == TextUnits::Ansi; }

    // Whether a pattern's required literal is searched for first (on unless turned off): the
    // results are the same either way, only the time differs.
    void UseRequiredLiteral(bool use);
    // Each replacement takes the case form of the text it replaces (case_follow.h).
    // big5Table: the table of a Big5 file, whose letters with case lie at other codes.
    void SetCaseFollowsMatch(bool follows, const std::uint16_t* big5Table = nullptr) {
        caseFollowsMatch_ = follows;
        caseBig5Table_ = big5Table;
    }

    // How long a file may take: this much, and one second more per kBytesPerSecond read.
    static constexpr std::chrono::seconds kTimeBase{3};
    static constexpr std::uint64_t kBytesPerSecond = 4u << 20;

  private:
    template <typename Unit>
    void Search(PatternSearch<Unit>& search, LiteralPrefilter<Unit>* prefilter, const Unit* subject,
                std::size_t end, bool last);
    template <typename Unit>
    void Replace(const PatternSearch<Unit>& search);
    void ConsumeAnsi(bool last);
    void EmitUnchangedTo(std::size_t rawIndex);
    template <typename Unit, typename Piece>
    void ForEachReplacementPiece(const PatternSearch<Unit>& search, std::size_t pair,
                                 Piece piece) const;
    void Trim();
    bool TimeIsUp();
    void GiveUp(StreamFailure failure);

    const Pattern& pattern_;
    const std::vector<ReplacementTemplate> replacements_;
    const TextUnits units_;
    const std::size_t skip_;
    const std::size_t chunk_;
    const std::uint16_t* const ansiTable_;
    const std::size_t context_;  // units kept before the search's start
    std::unique_ptr<PatternSearch<char>> search8_;
    std::unique_ptr<PatternSearch<std::uint16_t>> search16_;
    std::unique_ptr<LiteralPrefilter<char>> prefilter8_;
    std::unique_ptr<LiteralPrefilter<std::uint16_t>> prefilter16_;
    std::unique_ptr<AnsiSkip> ansiSkip_;  // GBK: the literal found in the file's own bytes

    DecodedWindow window_;
    std::size_t emitted_ = 0;     // window bytes before this are dealt with
    std::size_t searchFrom_ = 0;  // the unit where the search goes on
    bool retryNonEmpty_ = false;  // an empty match was replaced at searchFrom_

    ReplaceOutput* output_ = nullptr;  // of the chunk in hand
    std::int64_t places_ = 0;
    std::vector<std::int64_t> pairPlaces_;
    GatheredOutput out_;
    std::string observed_;  // a replacement as it is told to the observer
    StreamFailure failure_ = StreamFailure::None;
    std::string_view lastWindow_;
    std::uint64_t lastWindowOffset_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::uint64_t consumed_ = 0;
    unsigned searches_ = 0;
    bool caseFollowsMatch_ = false;
    const std::uint16_t* caseBig5Table_ = nullptr;
};
