// A file's diff in the walk's order.
#include "ordered_diff.h"

#include <utility>

OrderedDiff::OrderedDiff(const DiffOutput& output, const DiffPlaces& places, JobTurn& turn,
                         std::function<bool()> leftOut)
    : output_(output), places_(places), turn_(turn), leftOut_(std::move(leftOut)) {
    lines_ = [this](DiffLine kind, std::string_view text) {
        Kept kept;
        kept.kind = kind;
        kept.text.assign(text.data(), text.size());
        Keep(std::move(kept));
    };
    placesKept_ = [this](std::uint64_t first, std::uint64_t count) {
        Kept kept;
        kept.isPlaces = true;
        kept.first = first;
        kept.count = count;
        Keep(std::move(kept));
    };
}

void OrderedDiff::Send(const Kept& kept) const {
    if (kept.isPlaces) {
        if (places_) places_(kept.first, kept.count);
    } else if (output_) {
        output_(kept.kind, kept.text);
    }
}

void OrderedDiff::Keep(Kept kept) {
    switch (state_) {
        case State::Dropped:
            return;
        case State::Straight:
            Send(kept);
            return;
        case State::Keeping:
            // The file's turn already (one worker, or the jobs before it taken in): nothing
            // to keep it for.
            if (kept_.empty() && turn_.ShowsNow()) {
                state_ = leftOut_() ? State::Dropped : State::Straight;
                if (state_ == State::Straight) Send(kept);
                return;
            }
            keptBytes_ += kept.text.size() + 16;
            kept_.push_back(std::move(kept));
            if (keptBytes_ <= kKept) return;
            // Too much to keep: at the file's turn everything before it has been shown.
            if (turn_.WaitToShow() && !leftOut_()) {
                for (const Kept& earlier : kept_) Send(earlier);
                state_ = State::Straight;
            } else {
                state_ = State::Dropped;
            }
            kept_.clear();
            kept_.shrink_to_fit();
            return;
    }
}

void OrderedDiff::Show() {
    for (const Kept& kept : kept_) Send(kept);
    kept_.clear();
}
