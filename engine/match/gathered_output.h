// The output side of a replacer: small pieces (unchanged text between close matches, the
// replacements) are gathered up to a chunk before they go out; long unchanged stretches go out
// straight from where they lie. Once the receiver refuses, nothing more is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chunk_replacer.h"

class GatheredOutput {
  public:
    explicit GatheredOutput(std::size_t capacity) : capacity_(capacity) {}

    void Reset() {
        gathered_.clear();
        writing_ = false;
    }
    // At the first match: the receiver takes the stream's first prefixLength bytes itself.
    void Begin(ReplaceOutput& output, std::uint64_t prefixLength) {
        writing_ = output.Begin(prefixLength);
    }
    bool writing() const { return writing_; }
    // Given up: nothing more goes out.
    void Stop() {
        gathered_.clear();
        writing_ = false;
    }

    void Emit(ReplaceOutput& output, const char* bytes, std::size_t length) {
        if (!writing_ || length == 0) return;
        if (length >= kDirectWrite || gathered_.size() + length > capacity_) {
            Flush(output);
            if (!writing_) return;
            if (length >= kDirectWrite || length > capacity_) {
                writing_ = output.Write(std::string_view(bytes, length));
                return;
            }
        }
        gathered_.append(bytes, length);
    }
    void Flush(ReplaceOutput& output) {
        if (!gathered_.empty() && writing_) writing_ = output.Write(gathered_);
        gathered_.clear();
    }

  private:
    // Unchanged stretches at least this long skip the gathering: no copy for the long runs
    // between sparse matches.
    static constexpr std::size_t kDirectWrite = 64u << 10;
    const std::size_t capacity_;
    std::string gathered_;
    bool writing_ = false;
};
