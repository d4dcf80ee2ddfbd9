// The temporary file of one rewrite, as the receiver of the replaced stream.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform.h"
#include "stream_replace.h"
#include "undo_record.h"

// Receives the replaced stream of one file. The temporary file is created at the first match
// only, and the unchanged bytes in front of it are copied from the original then.
// With undo, the new content's size and checksum are taken on the way out.
class TemporaryOutput : public ReplaceOutput {
  public:
    TemporaryOutput(SourceFile& source, bool allowed, bool forUndo = false)
        : source_(source), allowed_(allowed), forUndo_(forUndo) {}

    bool Begin(std::uint64_t prefixLength) override {
        if (!allowed_) return false;
        temporary_ = CreateTemporaryFor(source_);
        if (!temporary_ || !CopySourcePrefix(source_, *temporary_, prefixLength)) return Fail();
        written_ = prefixLength;
        // The unchanged bytes in front of the first match were copied by the system, unseen.
        return !forUndo_ || AddSourceBytes(source_, prefixLength, checksum_) || Fail();
    }
    bool Write(std::string_view bytes) override {
        if (!WriteTemporary(*temporary_, bytes)) return Fail();
        written_ += bytes.size();
        if (forUndo_) checksum_.Add(bytes);
        return true;
    }

    bool failed() const { return failed_; }
    TemporaryHandle Take() { return std::move(temporary_); }
    std::uint64_t written() const { return written_; }
    std::uint64_t checksum() const { return checksum_.Value(); }

  private:
    bool Fail() {
        failed_ = true;
        temporary_.reset();  // removes it: nothing half-written stays behind
        return false;
    }

    SourceFile& source_;
    const bool allowed_;
    const bool forUndo_;
    bool failed_ = false;
    TemporaryHandle temporary_;
    std::uint64_t written_ = 0;
    ContentChecksum checksum_;
};
