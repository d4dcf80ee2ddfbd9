#include "replaced_originals_posix.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A discard is a device round trip: a handful of closers keeps several in flight.
constexpr int kClosers = 4;
// Larger files are closed at once: their room matters more than the wait.
constexpr std::uint64_t kLargestDeferred = 1 << 20;
constexpr std::size_t kMostQueued = 64;
constexpr std::uint64_t kMostHeldBytes = 16 << 20;

class ReplacedOriginals {
  public:
    ReplacedOriginals() = default;
    ReplacedOriginals(const ReplacedOriginals&) = delete;
    ReplacedOriginals& operator=(const ReplacedOriginals&) = delete;
    // At the exit of the process: the closers finish the queue first.
    ~ReplacedOriginals() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& closer : closers_) closer.join();
    }

    // False when no closer runs (none could be started): the caller closes it itself.
    bool Add(int fd, std::uint64_t size) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (closers_.empty() && !StartClosers()) return false;
        room_.wait(lock, [&] {
            return queue_.empty() ||
                   (queue_.size() < kMostQueued && heldBytes_ + size <= kMostHeldBytes);
        });
        queue_.push_back({fd, size});
        heldBytes_ += size;
        wake_.notify_one();
        return true;
    }

    std::uint64_t Closed() const { return closed_.load(); }

    // Waits until every descriptor handed over so far is closed; answers how many have been
    // closed since the process began.
    std::uint64_t Finish() {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return queue_.empty() && closing_ == 0; });
        return closed_;
    }

  private:
    struct Held {
        int fd;
        std::uint64_t size;
    };

    bool StartClosers() {
        try {
            for (int i = 0; i < kClosers; ++i) closers_.emplace_back([this] { CloseQueued(); });
        } catch (const std::system_error&) {
            // Out of threads: the ones that started will do.
        }
        return !closers_.empty();
    }

    void CloseQueued() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            const Held next = queue_.front();
            queue_.pop_front();
            ++closing_;
            lock.unlock();
            ::close(next.fd);  // its content is gone already: nothing to report
            lock.lock();
            --closing_;
            ++closed_;
            heldBytes_ -= next.size;  // counted until the room is really free
            room_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;  // for the closers: work, or the end
    std::condition_variable room_;  // for the run: a close is done
    std::deque<Held> queue_;
    std::uint64_t heldBytes_ = 0;
    int closing_ = 0;
    // Only grows, and is read before every write: no lock for the reader.
    std::atomic<std::uint64_t> closed_{0};
    bool stopping_ = false;
    std::vector<std::thread> closers_;
};

ReplacedOriginals& Originals() {
    static ReplacedOriginals originals;
    return originals;
}

}  // namespace

void CloseReplacedOriginal(FileDescriptor& file, std::uint64_t size) {
    if (!file.valid()) return;
    if (size > kLargestDeferred || !Originals().Add(file.get(), size)) {
        file.Close();
        return;
    }
    file.Release();
}

ClosesSeen ClosesSoFar() {
    return Originals().Closed();
}

bool RoomFreedForRetry(ClosesSeen before) {
    const int error = errno;
    if (error != ENOSPC && error != EDQUOT) return false;
    const bool freed = Originals().Finish() > before;
    errno = error;
    return freed;
}
