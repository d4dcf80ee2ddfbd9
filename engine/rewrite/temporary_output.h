// The temporary file of one rewrite, as the receiver of the replaced stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform.h"
#include "stream_replace.h"
#include "transcoder.h"
#include "undo_record.h"
#include "write_behind.h"

// Receives the replaced stream of one file. The temporary file is created at the first match
// only, and the unchanged bytes in front of it are copied from the original then.
// With undo, the new content's size and checksum are taken on the way out. A large file's new
// content is written behind, on a thread of its own (write_behind.h).
//
// With a transcoder the new file is written in another encoding: the unchanged bytes in front
// of the first match are read from the original and go through the transcoder as the stream
// does; a file without a match is converted whole (ConvertWholeSource). A dry run converts
// too, writing nothing, so that it finds what a run would refuse.
class TemporaryOutput : public ReplaceOutput {
  public:
    TemporaryOutput(SourceFile& source, bool allowed, bool forUndo = false,
                    std::unique_ptr<Transcoder> transcoder = nullptr);

    bool Begin(std::uint64_t prefixLength) override;
    bool Write(std::string_view bytes) override;

    // Converting: after the stream's end, the last characters; or, for a file in which
    // nothing began, the whole original. False when the text could not be carried over
    // (transcoder()->problem()) or the file could not be written (failed()).
    bool EndConversion();
    bool ConvertWholeSource();
    const Transcoder* transcoder() const { return transcoder_.get(); }

    // Both wait for the writes behind first.
    bool failed();
    TemporaryHandle Take();
    std::uint64_t written() const { return written_; }
    std::uint64_t checksum() const { return checksum_.Value(); }

  private:
    bool Fail();
    bool Open();
    void WriteBehindWhenLarge();
    bool Out(std::string_view bytes);
    bool Convert(std::string_view bytes, bool last);
    bool ConvertSource(std::uint64_t length, bool last);

    SourceFile& source_;
    const bool allowed_;
    const bool forUndo_;
    std::unique_ptr<Transcoder> transcoder_;
    std::string converted_;
    bool failed_ = false;
    TemporaryHandle temporary_;
    // A large file's writes, on a thread of their own; ended before temporary_ goes.
    std::unique_ptr<WriteBehind> behind_;
    std::uint64_t written_ = 0;
    ContentChecksum checksum_;
};
