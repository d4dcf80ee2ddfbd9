// What the rewrite of one file asks of a replacer, whatever finds the places: the literal
// byte finder (stream_replace.h) or a pattern (pattern_replacer.h). The file is fed through it
// chunk by chunk, and the replaced stream comes out through a ReplaceOutput.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Where the replaced stream goes. Nothing is handed over before the first match: a stream
// without one produces no output at all. At the first match, the unchanged bytes that are no
// longer in the replacer's memory are announced by their length only, so that the receiver
// copies them from their source; all that follows comes through Write.
class ReplaceOutput {
  public:
    virtual ~ReplaceOutput() = default;
    // A match was found: the output begins with the stream's first prefixLength bytes, which
    // the receiver takes from the source. False: nothing more is wanted (the replacer goes on
    // counting without output).
    virtual bool Begin(std::uint64_t prefixLength) = 0;
    // The next piece of the replaced stream. False: as for Begin.
    virtual bool Write(std::string_view bytes) = 0;
};

// Takes nothing: the replacer only counts.
class NoOutput : public ReplaceOutput {
  public:
    bool Begin(std::uint64_t) override { return false; }
    bool Write(std::string_view) override { return false; }
};

// Why a stream could not be searched to its end.
enum class StreamFailure {
    None,
    PatternTooSlow,  // the pattern backtracks without end, or past the time a file may take
    MatchTooLong,    // a match would run longer than a replacer may hold in memory
};

// Matches of a stream by their order in it, [first, end): 0 is the first match found.
struct PlaceRange {
    std::uint64_t first = 0, end = 0;
    bool operator==(const PlaceRange& other) const {
        return first == other.first && end == other.end;
    }
};

// Told of each replacement as it is made, for a diff of the changes: where in the stream the
// replaced bytes begin, how many there are, and the bytes that take their place.
class MatchObserver {
  public:
    virtual ~MatchObserver() = default;
    virtual void OnMatch(std::uint64_t offset, std::uint64_t length,
                         std::string_view replacement) = 0;
};

class ChunkReplacer {
  public:
    virtual ~ChunkReplacer() = default;
    // Begins a new stream (the buffers are kept for the next one).
    virtual void Start() = 0;
    // Where the next bytes of the stream are to be read into, and how many fit (at least 1).
    virtual char* ReadSpace() = 0;
    virtual std::size_t ReadCapacity() const = 0;
    // got bytes were placed at ReadSpace(); last says that the stream ends with them.
    virtual void Consume(std::size_t got, bool last, ReplaceOutput& output) = 0;

    virtual std::int64_t places() const = 0;
    // A run of several pairs: how many pairs, and the places of each (all of them are the
    // first pair's when there is one).
    virtual std::size_t pairCount() const { return 1; }
    virtual std::int64_t placesOf(std::size_t pair) const { return pair == 0 ? places() : 0; }
    // Occurrences of the bytes passed over because they would cut a character.
    virtual std::int64_t passedOver() const { return 0; }
    // After the last chunk: the bytes of the last window (the stream's end, at most a few
    // chunks) and the stream offset where they begin.
    virtual std::string_view lastWindow() const = 0;
    virtual std::uint64_t lastWindowOffset() const = 0;
    // Set when the stream had to be given up; places and output are then incomplete.
    virtual StreamFailure failure() const { return StreamFailure::None; }
    // After a chunk: the stream offset before which no later match can begin.
    virtual std::uint64_t settled() const = 0;
    // Whether the file's text is read as the ANSI code page (else as UTF-8 or UTF-16).
    virtual bool readsAnsi() const { return false; }

    // Each replacement is told to observer (null: to nobody), also while output is refused.
    void SetMatchObserver(MatchObserver* observer) { observer_ = observer; }

    // Matches to leave as they are, as ranges in ascending order that do not overlap; null or
    // empty: none. A match left is found as any other, so the order of those after it does
    // not change, but its bytes go out unchanged and it counts nowhere. The list outlives the
    // streams it is set for; Start begins the count.
    void SetPlacesToLeave(const std::vector<PlaceRange>* ranges) { leave_ = ranges; }
    // Matches found in the stream so far, those left included.
    std::uint64_t matchesFound() const { return matchesFound_; }

  protected:
    // Called for each match found, in order: whether to leave this one.
    bool LeaveNextMatch() {
        const std::uint64_t ordinal = matchesFound_++;
        if (!leave_) return false;
        while (leaveAt_ < leave_->size() && (*leave_)[leaveAt_].end <= ordinal) ++leaveAt_;
        return leaveAt_ < leave_->size() && (*leave_)[leaveAt_].first <= ordinal;
    }
    // Each Start calls it: the stream's matches are counted from 0.
    void RestartMatchCount() {
        matchesFound_ = 0;
        leaveAt_ = 0;
    }

    MatchObserver* observer_ = nullptr;

  private:
    const std::vector<PlaceRange>* leave_ = nullptr;
    std::uint64_t matchesFound_ = 0;
    std::size_t leaveAt_ = 0;
};
