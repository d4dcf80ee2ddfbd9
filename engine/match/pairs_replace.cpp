// Replace-all of several literal pairs over a stream of chunks.
#include "pairs_replace.h"

#include <algorithm>
#include <cstring>

#include "text_encoding.h"

PairsReplacer::PairsReplacer(const std::vector<TextPair>& pairs, std::size_t chunk,
                             MatchBoundary boundary)
    : pairs_(pairs),
      automaton_(pairs_),
      chunk_(chunk > 0 ? chunk : 1),
      boundary_(boundary),
      findMayEndInside_(pairs_.size(), 0),
      out_(chunk_),
      pairPlaces_(pairs_.size(), 0) {
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
        findMayEndInside_[p] = AnsiTextMayEndInside(pairs_[p].find);
    }
}

void PairsReplacer::Start() {
    RestartMatchCount();
    carried_ = 0;
    out_.Reset();
    windowOffset_ = 0;
    places_ = 0;
    std::fill(pairPlaces_.begin(), pairPlaces_.end(), 0);
    passedOver_ = 0;
    characterStart_ = 0;
    characterHint_ = 0;
    lastWindow_ = std::string_view();
    lastWindowOffset_ = 0;
}

char* PairsReplacer::ReadSpace() {
    // Room for what a chunk may leave undecided: a match not yet complete, and the bytes after
    // it that tell whether its last character is whole.
    if (!window_) window_.reset(new char[automaton_.longestFind() + kAnsiLookAhead + chunk_]);
    return window_.get() + carried_;
}

void PairsReplacer::Consume(std::size_t got, bool last, ReplaceOutput& output) {
    char* window = window_.get();
    const std::size_t length = carried_ + got;
    const std::string_view haystack(window, length);
    // ANSI characters: a match is judged with the bytes after it in view.
    std::size_t end = length;
    if (boundary_ == MatchBoundary::AnsiCharacter && !last) {
        end = length > kAnsiLookAhead ? length - kAnsiLookAhead : 0;
    }
    std::size_t done = 0;   // bytes of the window dealt with
    std::size_t found = 0;  // past the last match found, replaced or left
    std::size_t undecided = end;
    Match match;
    while (FindNext(haystack, found, end, last, match, undecided)) {
        found = match.start + match.length;
        characterStart_ = found;
        undecided = end;
        if (LeaveNextMatch()) continue;  // chosen to stay: goes out with the bytes around it
        if (places_ == 0) {
            // The bytes in front of this window are gone from memory: the output takes them
            // from the source.
            out_.Begin(output, windowOffset_);
        }
        ++places_;
        ++pairPlaces_[match.pair];
        const std::string& replacement = pairs_[match.pair].replacement;
        if (observer_) observer_->OnMatch(windowOffset_ + match.start, match.length, replacement);
        out_.Emit(output, window + done, match.start - done);
        out_.Emit(output, replacement.data(), replacement.size());
        done = match.start + match.length;
    }
    // What may still begin a match waits for the next chunk.
    const std::size_t settled = last ? length : std::max(found, undecided);
    if (boundary_ == MatchBoundary::AnsiCharacter && !last) {
        // The next window begins with the carried bytes: at a character, or a few bytes into one.
        characterStart_ = AnsiCharacterStartFrom(haystack, characterStart_, settled) - settled;
        characterHint_ = characterStart_;
    }
    if (places_ > 0) {
        out_.Emit(output, window + done, settled - done);
        if (last) out_.Flush(output);
    }
    if (last) {
        lastWindow_ = haystack;  // stays in place: nothing is carried after the last chunk
        lastWindowOffset_ = windowOffset_;
    }
    std::memmove(window, window + settled, length - settled);
    carried_ = length - settled;
    windowOffset_ += settled;
}

bool PairsReplacer::FindNext(std::string_view window, std::size_t from, std::size_t end, bool last,
                             Match& match, std::size_t& undecided) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(window.data());
    PairAutomaton::State state = 0;
    bool found = false;
    for (std::size_t i = from; i < end; ++i) {
        state = automaton_.Step(state, bytes[i]);
        if (!found && !automaton_.EndsFind(state)) continue;
        // A match already found is the leftmost once no text that may still become a find
        // text begins at or before it.
        const std::size_t at = i + 1;
        if (found && at - automaton_.Depth(state) > match.start) return true;
        for (int node = automaton_.FirstEnding(state); node >= 0;
             node = automaton_.NextEnding(node)) {
            const std::size_t start = at - automaton_.LengthOf(node);
            const std::size_t pair = automaton_.PairOf(node);
            if (found && (start > match.start || (start == match.start && pair > match.pair))) {
                continue;
            }
            if (boundary_ != MatchBoundary::AnyByte && !Whole(window, start, pair)) {
                ++passedOver_;
                continue;
            }
            found = true;
            match.start = start;
            match.length = at - start;
            match.pair = pair;
        }
        if (found && at - automaton_.Depth(state) > match.start) return true;
    }
    if (found && last) return true;
    const std::size_t inProgress = end - automaton_.Depth(state);
    undecided = found ? std::min(match.start, inProgress) : inProgress;
    return false;
}

bool PairsReplacer::Whole(std::string_view window, std::size_t start, std::size_t pair) {
    if (boundary_ == MatchBoundary::EvenOffset) return (windowOffset_ + start) % 2 == 0;
    if (start < characterStart_) return false;  // inside the window's first character
    // After a byte that ends every character a character begins: the common case, at once.
    if (start > characterStart_ &&
        !EndsAnsiCharacter(static_cast<unsigned char>(window[start - 1]))) {
        const std::size_t known = characterHint_ <= start ? characterHint_ : characterStart_;
        const std::size_t next = AnsiCharacterStartFrom(window, known, start);
        characterHint_ = next;
        if (next != start) return false;  // start is inside a character
    }
    // The match must also end where a character ends: a find text with a lead byte standing
    // alone near its end may take the bytes after the match into its last character.
    const std::size_t stop = start + pairs_[pair].find.size();
    return !findMayEndInside_[pair] || AnsiCharacterEndsAt(window, start, stop);
}
