// The find texts of many literal pairs as one automaton (Aho-Corasick, made a full table of
// transitions over classes of bytes), so that a stream is scanned once whatever the number of
// pairs: one table lookup per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text.h"

class PairAutomaton {
  public:
    // Pairs with an empty find text are left out: they occur nowhere. Of pairs with the same
    // find text the first is the one found.
    explicit PairAutomaton(const std::vector<TextPair>& pairs);

    // States are offsets into the table (state number times the number of byte classes), so
    // a step is one lookup. The start state is 0.
    using State = std::uint32_t;
    State Step(State state, unsigned char next) const { return table_[state + byteClass_[next]]; }
    // States at or past this one end at least one find text.
    bool EndsFind(State state) const { return state >= firstEnding_; }
    // The length of the longest text that may still become a find text: the text before the
    // current byte that a match may yet begin in.
    std::size_t Depth(State state) const { return depth_[state / classes_]; }

    // The find texts that end in this state, longest (so leftmost) first: call with the state
    // first, then with each answer, until it answers -1. The pair is in pairOf.
    int FirstEnding(State state) const { return ending_[state / classes_]; }
    int NextEnding(int node) const { return shorterEnding_[static_cast<std::size_t>(node)]; }
    std::size_t PairOf(int node) const { return pair_[static_cast<std::size_t>(node)]; }
    std::size_t LengthOf(int node) const { return depth_[static_cast<std::size_t>(node)]; }

    std::size_t longestFind() const { return longest_; }
    bool empty() const { return longest_ == 0; }

  private:
    std::size_t classes_ = 1;
    std::uint16_t byteClass_[256] = {};
    std::vector<State> table_;
    State firstEnding_ = 0;
    std::vector<std::uint32_t> depth_;  // by node
    std::vector<int> ending_;           // by node: the node of its longest ending find text
    std::vector<int> shorterEnding_;    // by ending node: the next shorter one, or -1
    std::vector<std::size_t> pair_;     // by ending node
    std::size_t longest_ = 0;
};
