// The writes of a large file's new content on a thread of their own, so that the matching
// never waits for the disk nor the disk for the matching: the bytes given are copied into one
// of a few buffers and written behind, in order. Memory is bounded (kBuffers of kPiece bytes,
// whatever the file's size); a caller that gets ahead of the disk waits for a free buffer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform.h"

class WriteBehind {
  public:
    static constexpr std::size_t kPiece = 1u << 20;
    static constexpr std::size_t kBuffers = 4;  // the one filling, the one written, two queued

    // Writes to temporary, which outlives this and is written by nothing else meanwhile.
    explicit WriteBehind(TemporaryFile& temporary);
    // Waits for what is queued (Settle) and ends the thread.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // False once a write has failed: the failure is then noted for the calling thread, as the
    // file services note their own (LastFileFailure), and nothing more is written.
    bool Write(std::string_view bytes);
    // Waits until everything given has been written; false as Write.
    bool Settle();

  private:
    void Loop();
    // Queues the buffer being filled; holds lock_.
    void Hand(std::unique_lock<std::mutex>& lock);
    bool Failed();  // holds lock_; notes the failure for the calling thread

    TemporaryFile& temporary_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::string filling_;
    std::deque<std::string> queued_;
    std::vector<std::string> spare_;
    bool writing_ = false;  // the thread has taken a buffer and writes it
    bool failed_ = false;
    FileFailure failure_;  // what the system said to the thread
    bool ending_ = false;
    std::thread thread_;
};
