// Replace-all over a stream of chunks.
#include "stream_replace.h"

#include <cstring>

#include "text_encoding.h"

namespace {

// Unchanged stretches at least this long skip the output buffer and go out straight from the
// window: no copy for the long runs between sparse matches.
constexpr std::size_t kDirectWrite = 64u << 10;

}  // namespace

StreamReplacer::StreamReplacer(std::string_view find, std::string_view replacement,
                               std::size_t chunk, MatchBoundary boundary)
    : find_(find),
      replacement_(replacement),
      finder_(find_),
      chunk_(chunk > 0 ? chunk : 1),
      boundary_(boundary),
      hold_(find_.empty()                              ? 0
            : boundary == MatchBoundary::AnsiCharacter ? find_.size() - 1 + kAnsiLookAhead
                                                       : find_.size() - 1),
      findMayEndInside_(AnsiTextMayEndInside(find_)) {}

void StreamReplacer::Start() {
    RestartMatchCount();
    carried_ = 0;
    outUsed_ = 0;
    windowOffset_ = 0;
    places_ = 0;
    passedOver_ = 0;
    characterStart_ = 0;
    writing_ = false;
    lastWindow_ = std::string_view();
    lastWindowOffset_ = 0;
}

char* StreamReplacer::ReadSpace() {
    // Allocated on first use and never zero-filled: a run over small files needs no more.
    if (!window_) window_.reset(new char[hold_ + chunk_]);
    return window_.get() + carried_;
}

void StreamReplacer::Consume(std::size_t got, bool last, ReplaceOutput& output) {
    char* window = window_.get();
    const std::size_t length = carried_ + got;
    const std::string_view haystack(window, length);
    // ANSI characters: a match is judged with the bytes after it in view, so one ending near
    // the window's edge waits for the next chunk (it is among the carried bytes).
    const std::string_view searched =
        boundary_ == MatchBoundary::AnsiCharacter && !last
            ? haystack.substr(0, length > kAnsiLookAhead ? length - kAnsiLookAhead : 0)
            : haystack;
    // A replacement no longer than the find text is built in the window itself, behind the
    // search: it never overtakes bytes not yet searched, and the window goes out as it is.
    const bool inPlace = replacement_.size() <= find_.size();
    std::size_t done = 0;   // bytes of the window searched and dealt with
    std::size_t built = 0;  // in place: the output built at the window's front
    std::size_t from = 0;   // where the search goes on: after a match, or a candidate passed over
    for (std::size_t at = finder_.Find(searched, 0); at != std::string_view::npos;
         at = finder_.Find(searched, from)) {
        if (boundary_ != MatchBoundary::AnyByte && !StartsAndEndsWhole(haystack, at)) {
            ++passedOver_;
            from = at + 1;
            continue;
        }
        if (LeaveNextMatch()) {  // chosen to stay: its bytes go out as the others around it
            from = at + find_.size();
            continue;
        }
        if (places_ == 0) {
            // The bytes in front of this window are gone from memory: the output takes them
            // from the source. Those in the window follow as usual.
            writing_ = output.Begin(windowOffset_);
            if (writing_ && !inPlace && !out_) out_.reset(new char[chunk_]);
        }
        ++places_;
        if (observer_) observer_->OnMatch(windowOffset_ + at, find_.size(), replacement_);
        if (writing_ && inPlace) {
            if (built != done) std::memmove(window + built, window + done, at - done);
            built += at - done;
            Finder::CopyShort(window + built, replacement_.data(), replacement_.size());
            built += replacement_.size();
        } else if (writing_) {
            Emit(window + done, at - done, output);
            Emit(replacement_.data(), replacement_.size(), output);
        }
        done = at + find_.size();
        from = done;
    }
    // The last hold_ bytes may begin a match that the next chunk completes: carry them.
    std::size_t settled = length;
    if (!last) settled = length - (hold_ < length - done ? hold_ : length - done);
    if (boundary_ == MatchBoundary::AnsiCharacter && !last && !find_.empty()) {
        // The next window begins with the carried bytes: at a character, or a few bytes into one.
        // Walked before the output below is built over the window's bytes.
        characterStart_ = WalkAnsiTo(haystack, settled) - settled;
    }
    if (places_ > 0 && writing_ && inPlace) {
        if (built != done) std::memmove(window + built, window + done, settled - done);
        built += settled - done;
        if (built > 0) writing_ = output.Write(std::string_view(window, built));
    } else if (places_ > 0 && writing_) {
        Emit(window + done, settled - done, output);
        if (last) Flush(output);
    }
    if (last) {
        lastWindow_ = haystack;  // stays in place: nothing is carried after the last chunk
        lastWindowOffset_ = windowOffset_;
    }
    std::memmove(window, window + settled, length - settled);
    carried_ = length - settled;
    windowOffset_ += settled;
}

std::size_t StreamReplacer::WalkAnsiTo(std::string_view window, std::size_t target) {
    return AnsiCharacterStartFrom(window, characterStart_, target);
}

bool StreamReplacer::OnBoundary(std::string_view window, std::size_t at) {
    switch (boundary_) {
        case MatchBoundary::AnyByte:
            return true;
        case MatchBoundary::EvenOffset:
            return (windowOffset_ + at) % 2 == 0;
        case MatchBoundary::AnsiCharacter:
            break;
    }
    if (at < characterStart_) return false;  // inside the window's first character
    // After a byte that ends every character a character begins: the common case, at once.
    if (at > characterStart_ && !EndsAnsiCharacter(static_cast<unsigned char>(window[at - 1]))) {
        const std::size_t start = WalkAnsiTo(window, at);
        if (start != at) {  // at is inside a character
            characterStart_ = start;
            return false;
        }
    }
    // The match must also end where a character ends: a find text with a lead byte standing
    // alone near its end may take the bytes after the match into its last character.
    characterStart_ = at;
    const std::size_t end = at + find_.size();
    if (findMayEndInside_ && !AnsiCharacterEndsAt(window, at, end)) return false;
    characterStart_ = end;
    return true;
}

void StreamReplacer::Emit(const char* bytes, std::size_t length, ReplaceOutput& output) {
    if (!writing_ || length == 0) return;
    if (length >= kDirectWrite || length > chunk_ - outUsed_) {
        Flush(output);
        if (!writing_) return;
        if (length >= kDirectWrite || length > chunk_) {
            writing_ = output.Write(std::string_view(bytes, length));
            return;
        }
    }
    std::memcpy(out_.get() + outUsed_, bytes, length);
    outUsed_ += length;
}

void StreamReplacer::Flush(ReplaceOutput& output) {
    if (outUsed_ > 0 && writing_) writing_ = output.Write(std::string_view(out_.get(), outUsed_));
    outUsed_ = 0;
}
