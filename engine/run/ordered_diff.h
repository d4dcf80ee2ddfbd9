// A file's diff in the walk's order, while files are treated side by side: straight to the
// output where the file's turn has come already, else kept while it is small and shown when
// the file is taken in; one that grows past kKept bytes waits for its
// file's turn, shows what it kept and goes on straight to the output, so that no diff is ever
// held whole. A diff of a file the walk leaves (reached again, or given way) is never shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "file_diff.h"
#include "file_workers.h"

class OrderedDiff {
  public:
    static constexpr std::size_t kKept = 1u << 20;

    // output and places (either may be empty) are where the diff goes; leftOut, asked at the
    // file's turn, tells that the file is not to be shown.
    OrderedDiff(const DiffOutput& output, const DiffPlaces& places, JobTurn& turn,
                std::function<bool()> leftOut);
    OrderedDiff(const OrderedDiff&) = delete;
    OrderedDiff& operator=(const OrderedDiff&) = delete;

    // What the rewriter is given in place of the walk's own output.
    const DiffOutput& lines() const { return lines_; }
    const DiffPlaces* places() const { return places_ ? &placesKept_ : nullptr; }
    // At take-in, on the walk's thread: shows what was kept.
    void Show();

  private:
    struct Kept {
        bool isPlaces = false;
        DiffLine kind = DiffLine::Context;
        std::string text;
        std::uint64_t first = 0, count = 0;
    };
    void Keep(Kept kept);
    void Send(const Kept& kept) const;

    const DiffOutput& output_;
    const DiffPlaces& places_;
    JobTurn& turn_;
    std::function<bool()> leftOut_;
    enum class State { Keeping, Straight, Dropped } state_ = State::Keeping;
    std::vector<Kept> kept_;
    std::size_t keptBytes_ = 0;
    DiffOutput lines_;
    DiffPlaces placesKept_;
};
