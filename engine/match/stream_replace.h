// The match layer, over the text layer: what is replaced where in a stream of bytes.
// Replace-all over a stream of chunks, with memory bounded by two buffers whatever the length
// of the stream. Its output and its count of places equal those of ReplaceAllBytes on the
// whole stream: a match split by a chunk edge is found because the last find length - 1 bytes
// of each chunk are carried in front of the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "byte_finder.h"
#include "chunk_replacer.h"
#include "text_encoding.h"

// Where an occurrence may begin and end, so that a match never cuts a character of the file.
enum class MatchBoundary {
    AnyByte,        // raw bytes: everywhere
    AnsiCharacter,  // on the ANSI code page's character boundaries, walked from the start
    EvenOffset,     // on whole UTF-16 code units, counted from the stream's first byte
};

class StreamReplacer : public ChunkReplacer {
  public:
    static constexpr std::size_t kDefaultChunk = 1u << 20;

    StreamReplacer(std::string_view find, std::string_view replacement,
                   std::size_t chunk = kDefaultChunk,
                   MatchBoundary boundary = MatchBoundary::AnyByte);
    StreamReplacer(const StreamReplacer&) = delete;
    StreamReplacer& operator=(const StreamReplacer&) = delete;

    // Begins a new stream (the buffers are kept for the next one).
    void Start() override;
    // Where the next bytes of the stream are to be read into, and how many fit (at least 1).
    char* ReadSpace() override;
    std::size_t ReadCapacity() const override { return chunk_; }
    // got bytes were placed at ReadSpace(); last says that the stream ends with them.
    void Consume(std::size_t got, bool last, ReplaceOutput& output) override;

    std::int64_t places() const override { return places_; }
    std::int64_t passedOver() const override { return passedOver_; }
    // Whether output was given up (Begin or Write answered false).
    bool outputRefused() const { return places_ > 0 && !writing_; }
    // After the last chunk: the bytes of the last window (the stream's end, up to a chunk and
    // the carried bytes) and the stream offset where they begin.
    std::string_view lastWindow() const override { return lastWindow_; }
    std::uint64_t lastWindowOffset() const override { return lastWindowOffset_; }
    std::uint64_t settled() const override { return windowOffset_; }
    bool readsAnsi() const override { return boundary_ == MatchBoundary::AnsiCharacter; }

  private:
    void Emit(const char* bytes, std::size_t length, ReplaceOutput& output);
    void Flush(ReplaceOutput& output);
    // The common case at once, inline: in text, a match most often follows a byte that ends
    // every character (ASCII other than a digit), and the find text ends in a whole character.
    bool StartsAndEndsWhole(std::string_view window, std::size_t at) {
        if (boundary_ == MatchBoundary::AnsiCharacter && !findMayEndInside_ &&
            at > characterStart_ && EndsAnsiCharacter(static_cast<unsigned char>(window[at - 1]))) {
            characterStart_ = at + find_.size();
            return true;
        }
        return OnBoundary(window, at);
    }
    bool OnBoundary(std::string_view window, std::size_t at);
    std::size_t WalkAnsiTo(std::string_view window, std::size_t target);

    const std::string find_;
    const std::string replacement_;
    Finder finder_;
    const std::size_t chunk_;
    const MatchBoundary boundary_;
    // Bytes that may begin a match not yet complete: find length - 1, and kAnsiLookAhead more
    // where a match is judged by the bytes after it (whether its last character is whole).
    const std::size_t hold_;
    const bool findMayEndInside_;
    std::unique_ptr<char[]> window_;  // hold_ carried bytes, then up to chunk_ new ones
    std::unique_ptr<char[]> out_;
    std::size_t carried_ = 0;
    std::size_t outUsed_ = 0;
    std::uint64_t windowOffset_ = 0;  // stream offset of window_[0]
    std::int64_t places_ = 0;
    std::int64_t passedOver_ = 0;
    // ANSI characters: a window position known to begin one, at or before the next candidate.
    std::size_t characterStart_ = 0;
    bool writing_ = false;
    std::string_view lastWindow_;
    std::uint64_t lastWindowOffset_ = 0;
};
