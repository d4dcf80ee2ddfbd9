// The temporary file of one rewrite, and the conversion on its way in.
#include "temporary_output.h"

#include <memory>
#include <system_error>

TemporaryOutput::TemporaryOutput(SourceFile& source, bool allowed, bool forUndo,
                                 std::unique_ptr<Transcoder> transcoder)
    : source_(source), allowed_(allowed), forUndo_(forUndo), transcoder_(std::move(transcoder)) {}

namespace {

// From this size on, a new file is written behind: below it a thread costs more than it saves.
constexpr std::uint64_t kWriteBehindFrom = 8u << 20;

}  // namespace

bool TemporaryOutput::Fail() {
    failed_ = true;
    behind_.reset();     // its thread stops writing first
    temporary_.reset();  // removes it: nothing half-written stays behind
    return false;
}

bool TemporaryOutput::failed() {
    if (behind_ && !failed_ && !behind_->Settle()) Fail();
    return failed_;
}

TemporaryHandle TemporaryOutput::Take() {
    failed();
    behind_.reset();
    return std::move(temporary_);
}

void TemporaryOutput::WriteBehindWhenLarge() {
    if (!temporary_ || SourceSize(source_) < kWriteBehindFrom) return;
    try {
        behind_ = std::make_unique<WriteBehind>(*temporary_);
    } catch (const std::system_error&) {
        // No thread to be had (a memory limit the user set): written as it comes.
    }
}

bool TemporaryOutput::Open() {
    if (!allowed_) return true;  // a dry run: converted and checked, never written
    temporary_ = CreateTemporaryFor(source_);
    if (!temporary_) return Fail();
    WriteBehindWhenLarge();
    return true;
}

bool TemporaryOutput::Out(std::string_view bytes) {
    if (!allowed_) return true;
    if (failed_) return false;
    if (!(behind_ ? behind_->Write(bytes) : WriteTemporary(*temporary_, bytes))) return Fail();
    written_ += bytes.size();
    if (forUndo_) checksum_.Add(bytes);
    return true;
}

bool TemporaryOutput::Begin(std::uint64_t prefixLength) {
    if (transcoder_) return Open() && ConvertSource(prefixLength, false);
    if (!allowed_) return false;
    temporary_ = CreateTemporaryFor(source_);
    if (!temporary_ || !CopySourcePrefix(source_, *temporary_, prefixLength)) return Fail();
    written_ = prefixLength;
    // The unchanged bytes in front of the first match were copied by the system, unseen.
    if (forUndo_ && !AddSourceBytes(source_, prefixLength, checksum_)) return Fail();
    WriteBehindWhenLarge();
    return true;
}

bool TemporaryOutput::Write(std::string_view bytes) {
    if (transcoder_) return Convert(bytes, false);
    return Out(bytes);
}

bool TemporaryOutput::Convert(std::string_view bytes, bool last) {
    if (failed_) return false;
    converted_.clear();
    if (!transcoder_->Feed(bytes, last, converted_)) {
        behind_.reset();
        temporary_.reset();
        return false;
    }
    return Out(converted_);
}

bool TemporaryOutput::ConvertSource(std::uint64_t length, bool last) {
    constexpr std::size_t kChunk = 1u << 20;
    std::unique_ptr<char[]> buffer(new char[length < kChunk ? length + 1 : kChunk]);
    std::uint64_t offset = 0;
    do {
        const std::size_t want =
            length - offset < kChunk ? static_cast<std::size_t>(length - offset) : kChunk;
        std::size_t got = 0;
        if (want > 0 && (!ReadSource(source_, offset, buffer.get(), want, got) || got != want)) {
            return Fail();
        }
        offset += got;
        if (!Convert(std::string_view(buffer.get(), got), last && offset == length)) return false;
    } while (offset < length);
    return true;
}

bool TemporaryOutput::EndConversion() {
    return Convert(std::string_view(), true);
}

bool TemporaryOutput::ConvertWholeSource() {
    return Open() && ConvertSource(SourceSize(source_), true);
}
