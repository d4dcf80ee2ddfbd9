// Feeding a chunk replacer as a file rewrite does, for the replacer tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chunk_replacer.h"

// Rebuilds the whole output the way a file rewrite does: the prefix announced by Begin is
// taken from the input itself. refuseAt makes Begin (0) or the n-th Write refuse.
class CollectingOutput : public ReplaceOutput {
  public:
    explicit CollectingOutput(const std::string& input, int refuseAt = -1)
        : input_(input), refuseAt_(refuseAt) {}
    bool Begin(std::uint64_t prefixLength) override {
        ++begins;
        if (refuseAt_ == 0) return false;
        result.assign(input_, 0, static_cast<std::size_t>(prefixLength));
        return true;
    }
    bool Write(std::string_view bytes) override {
        if (++writes == refuseAt_) return false;
        result.append(bytes);
        return true;
    }
    std::string result;
    int begins = 0;
    int writes = 0;

  private:
    const std::string& input_;
    int refuseAt_;
};

// Feeds input in chunks whose sizes come from nextChunk (each at most the read capacity).
template <typename NextChunk>
void Feed(ChunkReplacer& replacer, const std::string& input, ReplaceOutput& output,
          NextChunk nextChunk) {
    replacer.Start();
    std::size_t at = 0;
    do {
        std::size_t size = nextChunk();
        if (size > replacer.ReadCapacity()) size = replacer.ReadCapacity();
        if (size > input.size() - at) size = input.size() - at;
        input.copy(replacer.ReadSpace(), size, at);
        at += size;
        replacer.Consume(size, at == input.size(), output);
    } while (at < input.size());
}
