// Replace-all of several literal pairs in one pass over a stream of chunks: at each place the
// leftmost match of any pair is replaced, the earlier pair where several begin at the same
// place, and replaced text is never searched again (so A->B, B->A swaps). One pair is
// StreamReplacer's job (stream_replace.h); this one scans through one automaton for all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chunk_replacer.h"
#include "gathered_output.h"
#include "pair_automaton.h"
#include "stream_replace.h"

class PairsReplacer : public ChunkReplacer {
  public:
    PairsReplacer(const std::vector<TextPair>& pairs, std::size_t chunk,
                  MatchBoundary boundary = MatchBoundary::AnyByte);
    PairsReplacer(const PairsReplacer&) = delete;
    PairsReplacer& operator=(const PairsReplacer&) = delete;

    void Start() override;
    char* ReadSpace() override;
    std::size_t ReadCapacity() const override { return chunk_; }
    void Consume(std::size_t got, bool last, ReplaceOutput& output) override;

    std::int64_t places() const override { return places_; }
    std::size_t pairCount() const override { return pairs_.size(); }
    std::int64_t placesOf(std::size_t pair) const override { return pairPlaces_[pair]; }
    std::int64_t passedOver() const override { return passedOver_; }
    std::string_view lastWindow() const override { return lastWindow_; }
    std::uint64_t lastWindowOffset() const override { return lastWindowOffset_; }
    std::uint64_t settled() const override { return windowOffset_; }
    bool readsAnsi() const override { return boundary_ == MatchBoundary::AnsiCharacter; }

  private:
    struct Match {
        std::size_t start = 0, length = 0, pair = 0;
    };
    // The leftmost match in window[from, end) that may be replaced; false when there is none
    // yet, with undecided set to where one may still begin once more bytes are in.
    bool FindNext(std::string_view window, std::size_t from, std::size_t end, bool last,
                  Match& match, std::size_t& undecided);
    // Whether a match of pair at start cuts no character of the file.
    bool Whole(std::string_view window, std::size_t start, std::size_t pair);

    const std::vector<TextPair> pairs_;
    const PairAutomaton automaton_;
    const std::size_t chunk_;
    const MatchBoundary boundary_;
    std::vector<char> findMayEndInside_;  // by pair: a lead byte alone near its end
    GatheredOutput out_;
    std::unique_ptr<char[]> window_;  // carried bytes, then up to chunk_ new ones
    std::size_t carried_ = 0;
    std::uint64_t windowOffset_ = 0;  // stream offset of window_[0]
    std::int64_t places_ = 0;
    std::vector<std::int64_t> pairPlaces_;
    std::int64_t passedOver_ = 0;
    // ANSI characters: a window position that begins one, at or before every later candidate;
    // and one found on the way, which may lie past a candidate.
    std::size_t characterStart_ = 0;
    std::size_t characterHint_ = 0;
    std::string_view lastWindow_;
    std::uint64_t lastWindowOffset_ = 0;
};
