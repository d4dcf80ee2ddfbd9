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

}  // namespace

bool JobTurn::Wait() {
    if (!workers_.Wait(seq_)) gaveWay_ = true;
    return !gaveWay_;
}

bool JobTurn::BeAlone() {
    if (!workers_.BeAlone(seq_)) gaveWay_ = true;
    return !gaveWay_;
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
    ahead_ = 2 * count_;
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

FileWorkers::Entry* FileWorkers::NextJob() {
    if ((oneAtATime_ || aloneAsked_) && inHand_ > 0) return nullptr;
    for (Entry& entry : entries_) {
        if (entry.state == State::Waiting) return &entry;
    }
    return nullptr;
}

void FileWorkers::WorkerLoop(std::size_t worker) {
    KeepEventsOffThisThread();
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        Entry* entry = nullptr;
        jobReady_.wait(lock, [&] { return ending_ || (entry = NextJob()) != nullptr; });
        if (!entry) return;
        entry->state = State::InHand;
        ++inHand_;
        lock.unlock();
        // The entry stays where it is until it is taken in, which waits for State::Done.
        JobTurn turn(*this, entry->seq);
        entry->job.work(worker, turn);
        lock.lock();
        --inHand_;
        entry->state = turn.gaveWay() ? State::Waiting : State::Done;
        if (aloneAsked_ && alone_ == entry->seq) aloneAsked_ = false;
        done_.notify_all();
        // A job given back, or one at a time: another worker may begin one now.
        if (turn.gaveWay() || oneAtATime_) jobReady_.notify_all();
    }
}

bool FileWorkers::Wait(std::uint64_t seq) {
    if (threads_.empty()) return true;
    std::unique_lock<std::mutex> lock(lock_);
    turn_.wait(lock, [&] { return head_ == seq || (aloneAsked_ && alone_ != seq); });
    return head_ == seq;
}

bool FileWorkers::BeAlone(std::uint64_t seq) {
    if (threads_.empty()) return true;
    std::unique_lock<std::mutex> lock(lock_);
    // Only at its turn: the jobs before it must not give way to it, or they would wait for it
    // and it for them.
    turn_.wait(lock, [&] { return head_ == seq || (aloneAsked_ && alone_ != seq); });
    if (head_ != seq) return false;
    aloneAsked_ = true;
    alone_ = seq;
    oneAtATime_ = true;
    turn_.notify_all();
    done_.wait(lock, [&] { return inHand_ == 1; });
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
    if (threads_.empty()) {  // today's walk: events only where the walk itself pumps them
        JobTurn turn(*this, nextSeq_++);
        job.work(0, turn);
        job.takeIn();
        return;
    }
    std::unique_lock<std::mutex> lock(lock_);
    entries_.push_back(Entry{nextSeq_++, std::move(job)});
    jobReady_.notify_one();
    TakeInUntil(lock, ahead_ - 1, true);
}

void FileWorkers::Finish() {
    if (threads_.empty()) return;
    std::unique_lock<std::mutex> lock(lock_);
    TakeInUntil(lock, 0, false);
}
