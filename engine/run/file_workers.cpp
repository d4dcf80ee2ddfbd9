// The files of a walk treated side by side, taken in in the walk's order.
#include "file_workers.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform.h"

namespace {

// How often the caller's thread lets the window handle its events (where a stop is asked for):
// while it waits for the workers, and while it goes on handing over files they keep up with.
constexpr auto kEventsEvery = std::chrono::milliseconds(50);
constexpr auto kEventsEveryWhileHanding = std::chrono::milliseconds(250);
// Beyond this many, more workers only wait for the disk and hold more files open.
constexpr std::size_t kMostWorkers = 64;
// A worker takes as many consecutive jobs at once as take about this long, at most so many.
constexpr std::chrono::steady_clock::duration kGroupWork = std::chrono::milliseconds(2);
constexpr std::size_t kLargestGroup = 64;
// Writing jobs shorter than this are mostly the system's work on the file system (create,
// rename, close), which two workers only make wait for each other: one worker at a time then.
constexpr std::chrono::steady_clock::duration kShortJob = std::chrono::microseconds(500);
// Jobs shorter than this (a dry run of small files) cost little more than passing them to
// another thread and back: the caller does them itself, as one worker would. So do writing
// jobs shorter than kShortJob, which one worker at a time would do anyway.
constexpr std::chrono::steady_clock::duration kCallersJob = std::chrono::microseconds(20);

}  // namespace

template <typename Ask>
bool JobTurn::Waited(Ask ask) {
    if (gaveWay_) return false;  // once given way, never its turn in this attempt
    const auto start = std::chrono::steady_clock::now();
    if (!ask()) gaveWay_ = true;
    waited_ += std::chrono::steady_clock::now() - start;
    return !gaveWay_;
}

bool JobTurn::Wait() {
    return Waited([this] { return workers_.Wait(seq_, false); });
}

bool JobTurn::WaitToShow() {
    return Waited([this] { return workers_.Wait(seq_, true); });
}

bool JobTurn::ShowsNow() {
    return !gaveWay_ && workers_.TakenInBefore(seq_);
}

bool JobTurn::BeAlone() {
    return Waited([this] { return workers_.BeAlone(seq_); });
}

std::size_t FileWorkers::DefaultCount() {
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(processors, 1, kMostWorkers);
}

FileWorkers::FileWorkers(std::size_t count, std::function<void()> events)
    : events_(std::move(events)), lastEvents_(std::chrono::steady_clock::now()) {
    count = std::clamp<std::size_t>(count, 1, kMostWorkers);
    if (count > 1) {
        threads_.reserve(count);
        // A thread the system refuses (its stack and memory beyond a limit the user set) makes
        // one worker fewer; with none, the jobs run on the caller's thread.
        try {
            for (std::size_t worker = 0; worker < count; ++worker) {
                threads_.emplace_back([this, worker] { WorkerLoop(worker); });
            }
        } catch (const std::system_error&) {
        }
        if (threads_.size() == 1) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                ending_ = true;
            }
            jobReady_.notify_all();
            threads_.front().join();
            threads_.clear();
            ending_ = false;
        }
    }
    count_ = threads_.empty() ? 1 : threads_.size();
}

FileWorkers::~FileWorkers() {
    Finish();
    {
        std::lock_guard<std::mutex> guard(lock_);
        ending_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

std::size_t FileWorkers::GroupSize() const {
    if (oneAtATime_ || aloneAsked_ || meanJob_.count() <= 0) return 1;
    return std::clamp<std::size_t>(static_cast<std::size_t>(kGroupWork / meanJob_), 1,
                                   kLargestGroup);
}

bool FileWorkers::CanBegin() const {
    const bool shortJobs = shortJobsAlone_ && meanJob_.count() > 0 && meanJob_ < kShortJob;
    return !((oneAtATime_ || aloneAsked_ || shortJobs) && busy_ > 0);
}

FileWorkers::Entry* FileWorkers::NextJob() {
    if (!CanBegin()) return nullptr;
    for (Entry& entry : entries_) {
        if (entry.state == State::Waiting) return &entry;
    }
    return nullptr;
}

void FileWorkers::WorkerLoop(std::size_t worker) {
    KeepEventsOffThisThread();
    std::vector<Entry*> group;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        Entry* first = nullptr;
        jobReady_.wait(lock, [&] { return ending_ || (first = NextJob()) != nullptr; });
        if (!first) return;
        // Jobs of a few microseconds are taken a group at a time, so that taking them costs
        // less than doing them. The entries stay where they are until they are taken in.
        group.clear();
        const std::size_t most = GroupSize();
        auto it = entries_.begin();
        while (&*it != first) ++it;  // a deque is not one array: found by walking it
        for (; it != entries_.end() && it->state == State::Waiting && group.size() < most; ++it) {
            it->state = State::InHand;
            group.push_back(&*it);
        }
        ++busy_;
        bool givenBack = false;
        for (Entry* entry : group) {
            if (givenBack || (aloneAsked_ && alone_ != entry->seq)) {
                entry->state = State::Waiting;  // another job must be alone: later
                givenBack = true;
                continue;
            }
            lock.unlock();
            JobTurn turn(*this, entry->seq);
            const auto start = std::chrono::steady_clock::now();
            entry->job.work(worker, turn);
            const auto took = std::chrono::steady_clock::now() - start;
            lock.lock();
            // The job's own time: what it waited for its turn is the others'.
            meanJob_ += (took - turn.waited() - meanJob_) / 16;
            givenBack = turn.gaveWay();
            entry->state = givenBack ? State::Waiting : State::Done;
            if (aloneAsked_ && alone_ == entry->seq) aloneAsked_ = false;
            if (givenBack) done_.notify_all();  // a job alone waits for the others to leave
            turn_.notify_all();
        }
        --busy_;
        done_.notify_all();  // the caller takes in a group at a time
        // Given back, or one worker at a time: another worker may begin now.
        if (givenBack) {
            jobReady_.notify_all();
        } else if (NextJob() != nullptr) {
            jobReady_.notify_one();
        }
    }
}

bool FileWorkers::DoneBefore(std::uint64_t seq) const {
    for (const Entry& entry : entries_) {
        if (entry.seq >= seq) break;
        if (entry.state != State::Done) return false;
    }
    return true;
}

bool FileWorkers::Wait(std::uint64_t seq, bool takenIn) {
    if (threads_.empty()) return true;
    std::unique_lock<std::mutex> lock(lock_);
    const auto ours = [&] { return takenIn ? head_ == seq : DoneBefore(seq); };
    turn_.wait(lock, [&] { return ours() || (aloneAsked_ && alone_ != seq); });
    return ours();
}

bool FileWorkers::TakenInBefore(std::uint64_t seq) {
    if (threads_.empty()) return true;  // one worker: each job is taken in before the next
    std::lock_guard<std::mutex> guard(lock_);
    return head_ == seq;
}

bool FileWorkers::BeAlone(std::uint64_t seq) {
    if (threads_.empty()) return true;
    std::unique_lock<std::mutex> lock(lock_);
    // Only at its turn: the jobs before it must not give way to it, or they would wait for it
    // and it for them.
    turn_.wait(lock, [&] { return DoneBefore(seq) || (aloneAsked_ && alone_ != seq); });
    if (!DoneBefore(seq)) return false;
    aloneAsked_ = true;
    alone_ = seq;
    oneAtATime_ = true;
    turn_.notify_all();
    done_.wait(lock, [&] { return busy_ == 1; });
    return true;
}

void FileWorkers::TakeInDone(std::unique_lock<std::mutex>& lock) {
    while (!entries_.empty() && entries_.front().state == State::Done) {
        Entry& front = entries_.front();
        lock.unlock();
        front.job.takeIn();
        lock.lock();
        head_ = front.seq + 1;
        entries_.pop_front();
        turn_.notify_all();
    }
}

void FileWorkers::TakeInUntil(std::unique_lock<std::mutex>& lock, std::size_t atMost, bool events) {
    for (bool waited = false;; waited = true) {
        TakeInDone(lock);
        const auto since = std::chrono::steady_clock::now() - lastEvents_;
        if (events && events_ && since >= (waited ? kEventsEvery : kEventsEveryWhileHanding)) {
            lock.unlock();
            events_();
            lock.lock();
            lastEvents_ = std::chrono::steady_clock::now();
            continue;  // what finished meanwhile first
        }
        if (entries_.size() <= atMost) return;
        done_.wait_for(lock, kEventsEvery);
    }
}

void FileWorkers::Add(Job job) {
    if (threads_.empty()) {  // one worker: events only where the walk itself pumps them
        JobTurn turn(*this, nextSeq_++);
        job.work(0, turn);
        job.takeIn();
        return;
    }
    std::unique_lock<std::mutex> lock(lock_);
    if (meanJob_.count() > 0 && meanJob_ < (shortJobsAlone_ ? kShortJob : kCallersJob)) {
        // Once the jobs in hand are taken in, no worker uses the first worker's tools and this
        // one's turn is now; it counts as busy for a job that asks to be alone.
        TakeInUntil(lock, 0, true);
        const std::uint64_t seq = nextSeq_++;
        ++busy_;
        lock.unlock();
        JobTurn turn(*this, seq);
        const auto start = std::chrono::steady_clock::now();
        job.work(0, turn);
        const auto took = std::chrono::steady_clock::now() - start;
        lock.lock();
        --busy_;
        meanJob_ += (took - turn.waited() - meanJob_) / 16;
        if (aloneAsked_ && alone_ == seq) aloneAsked_ = false;
        lock.unlock();
        job.takeIn();
        lock.lock();
        head_ = seq + 1;
        TakeInUntil(lock, 0, true);  // the caller's events, every so often
        return;
    }
    entries_.push_back(Entry{nextSeq_++, std::move(job)});
    // Only when a worker may begin it now: a worker woken for nothing costs two switches.
    if (busy_ < count_ && CanBegin()) jobReady_.notify_one();
    // Two groups per worker ahead at most; once there, the caller waits until half are in.
    const std::size_t ahead = 2 * count_ * GroupSize();
    TakeInUntil(lock, entries_.size() >= ahead ? ahead / 2 : entries_.size(), true);
}

void FileWorkers::Finish() {
    if (threads_.empty()) return;
    std::unique_lock<std::mutex> lock(lock_);
    TakeInUntil(lock, 0, true);
}
