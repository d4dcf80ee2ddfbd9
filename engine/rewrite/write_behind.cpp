// The writes of a large file's new content, on a thread of their own.
#include "write_behind.h"

#include <algorithm>

// Started in the body, after every member Loop reads is built.
WriteBehind::WriteBehind(TemporaryFile& temporary) : temporary_(temporary) {
    filling_.reserve(kPiece);
    thread_ = std::thread([this] { Loop(); });
}

// Settle must come first: it queues the partly filled buffer, which Loop never sees otherwise, and
// Loop only returns once ending_ is set and the queue is empty.
WriteBehind::~WriteBehind() {
    Settle();
    {
        std::lock_guard<std::mutex> guard(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool WriteBehind::Failed() {
    if (failed_) NoteFileFailure(failure_.step, failure_.code, failure_.detail);
    return failed_;
}

// With kBuffers 4 this waits while two buffers are queued, until Loop takes one; on failure
// nothing is queued. Loop's spare buffers are reused before a new one is reserved.
void WriteBehind::Hand(std::unique_lock<std::mutex>& lock) {
    // The buffer being written and the one filling count too.
    changed_.wait(lock, [&] { return failed_ || queued_.size() + 2 < kBuffers; });
    if (failed_) return;
    queued_.push_back(std::move(filling_));
    if (spare_.empty()) {
        filling_ = std::string();
        filling_.reserve(kPiece);
    } else {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    changed_.notify_all();
}

// Example: with 100 bytes free in filling_ and 300 given, 100 fill it and are handed, and the
// other 200 begin the next buffer.
bool WriteBehind::Write(std::string_view bytes) {
    std::unique_lock<std::mutex> lock(lock_);
    while (!bytes.empty() && !failed_) {
        const std::size_t taken = std::min(bytes.size(), kPiece - filling_.size());
        filling_.append(bytes.data(), taken);
        bytes.remove_prefix(taken);
        if (filling_.size() == kPiece) Hand(lock);
    }
    return !Failed();
}

bool WriteBehind::Settle() {
    std::unique_lock<std::mutex> lock(lock_);
    if (!filling_.empty() && !failed_) Hand(lock);
    // writing_ counts too: the piece being written has already left queued_.
    changed_.wait(lock, [&] { return failed_ || (queued_.empty() && !writing_); });
    return !Failed();
}

void WriteBehind::Loop() {
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        changed_.wait(lock, [&] { return ending_ || !queued_.empty(); });
        if (queued_.empty()) return;
        std::string piece = std::move(queued_.front());
        queued_.pop_front();
        writing_ = true;
        lock.unlock();
        // Written without the lock, so Write can fill meanwhile; the failure is cleared first so
        // that LastFileFailure is this write's.
        ClearFileFailure();
        const bool written = WriteTemporary(temporary_, piece);
        const FileFailure failure = written ? FileFailure() : LastFileFailure();
        lock.lock();
        writing_ = false;
        if (!written && !failed_) {
            failed_ = true;
            failure_ = failure;
            queued_.clear();  // nothing after a failed write is written
        }
        piece.clear();
        spare_.push_back(std::move(piece));
        changed_.notify_all();
    }
}
