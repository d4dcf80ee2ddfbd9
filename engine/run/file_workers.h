// The files of a walk treated side by side: a few threads work on the files the walk hands
// over, and what each gives is taken in on the walk's own thread in the order it handed them
// over, so that everything a user or a script sees is what one file at a time would give.
//
// A job's work runs on a worker; at the point where it would write in place it waits for its
// turn: the work of every job handed over before it is done. So writes and undo records follow
// the walk's order, and what a job holds while it waits is bounded by the number of workers.
// What it shows itself (a large diff) waits until every job before it has been taken in. With one
// worker there is no thread: each job runs and is taken in on the caller's thread as it is handed
// over.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class FileWorkers;

// A job's side of the order, handed to its work.
class JobTurn {
  public:
    // Waits until the work of every job handed over before this one is done: true then.
    // False when the job is to give way to one that must be alone: it must then write
    // nothing, and it is worked on again later.
    bool Wait();
    // Waits until every job handed over before this one has been taken in, so that what it
    // shows comes after what they showed; false as Wait.
    bool WaitToShow();
    // Whether every job handed over before this one has been taken in already (no wait).
    bool ShowsNow();
    // Waits for its turn, then asks every other job in hand to give way, waits until none is
    // left in hand, and from then on lets one job at a time be worked on (a nearly full disk).
    // False when this job is to give way itself, to another that asked first.
    bool BeAlone();
    bool gaveWay() const { return gaveWay_; }
    std::chrono::steady_clock::duration waited() const { return waited_; }

  private:
    // Asks the workers (ask answers true at its turn), counting the time it waits.
    template <typename Ask>
    bool Waited(Ask ask);
    friend class FileWorkers;
    JobTurn(FileWorkers& workers, std::uint64_t sequence) : workers_(workers), seq_(sequence) {}
    FileWorkers& workers_;
    std::uint64_t seq_;
    bool gaveWay_ = false;
    std::chrono::steady_clock::duration waited_{0};  // for its turn
};

class FileWorkers {
  public:
    // work runs on a worker (its number, from 0, tells which of the caller's per-worker tools
    // to use); takeIn runs on the caller's thread, in the order of Add.
    struct Job {
        std::function<void(std::size_t worker, JobTurn& turn)> work;
        std::function<void()> takeIn;
    };
    // count: how many jobs at once, at least 1 (count() tells how many threads there are). events:
    // called on the caller's thread while it hands over jobs, every few hundredths of a second
    // while it waits for room and every quarter of a second otherwise (the window's events, where a
    // stop is asked for: the caller then hands over no further job).
    FileWorkers(std::size_t count, std::function<void()> events);
    // Waits for the jobs in hand (Finish) and ends the threads.
    ~FileWorkers();
    FileWorkers(const FileWorkers&) = delete;
    FileWorkers& operator=(const FileWorkers&) = delete;

    // Hands over a job; waits (taking in what is done) while two groups of jobs per worker
    // are ahead (a group: one job, or as many short ones as take a few milliseconds). A job
    // handed over is in hand: it is worked on and taken in, also after a stop.
    void Add(Job job);
    // Waits until every job handed over has been taken in, handling the caller's events
    // meanwhile (a stop ends a wait for a held file at once).
    void Finish();
    // The caller has just handled its events itself: the next call of events waits again.
    void NoteEventsHandled() { lastEvents_ = std::chrono::steady_clock::now(); }
    std::size_t count() const { return count_; }
    // Jobs of a few microseconds, one worker at a time: for jobs that write (their time is
    // the file system's, which several writers only share).
    void KeepShortJobsToOneWorker() {
        std::lock_guard<std::mutex> guard(lock_);
        shortJobsAlone_ = true;
    }

    // How many jobs at once by default: the machine's logical processors.
    static std::size_t DefaultCount();

  private:
    friend class JobTurn;
    enum class State { Waiting, InHand, Done };
    struct Entry {
        std::uint64_t seq;
        Job job;
        State state = State::Waiting;
    };
    void WorkerLoop(std::size_t worker);
    // The first waiting job, when one may be begun now; null otherwise. Holds lock_.
    Entry* NextJob();
    // Whether a worker may begin a job now (one at a time, or one alone). Holds lock_.
    bool CanBegin() const;
    // How many consecutive jobs a worker takes at once. Holds lock_.
    std::size_t GroupSize() const;
    // Takes in the done jobs at the front; holds lock_ on entry and on return.
    void TakeInDone(std::unique_lock<std::mutex>& lock);
    // Takes in what is done until at most atMost jobs are left, handling the caller's events
    // meanwhile when asked.
    void TakeInUntil(std::unique_lock<std::mutex>& lock, std::size_t atMost, bool events);
    bool Wait(std::uint64_t seq, bool takenIn);
    bool TakenInBefore(std::uint64_t seq);
    bool BeAlone(std::uint64_t seq);
    // Every job before seq is done (DoneBefore) or taken in (head_). Holds lock_.
    bool DoneBefore(std::uint64_t seq) const;

    std::size_t count_ = 1;  // the workers there are: fewer than asked when the system refused
    std::function<void()> events_;
    std::chrono::steady_clock::time_point lastEvents_;
    std::mutex lock_;
    std::condition_variable jobReady_;  // for the workers: a job may be begun, or the end
    std::condition_variable turn_;      // for a job at Wait: a job done or taken in, or one alone
    std::condition_variable done_;      // for the caller and a job alone: a job left the hands
    std::deque<Entry> entries_;         // handed over and not taken in, in order
    std::uint64_t nextSeq_ = 0;
    std::uint64_t head_ = 0;                          // the job to take in next: its turn
    std::size_t busy_ = 0;                            // workers at a group of jobs
    std::chrono::steady_clock::duration meanJob_{0};  // what a job has taken lately
    bool oneAtATime_ = false;
    bool shortJobsAlone_ = false;
    bool aloneAsked_ = false;
    std::uint64_t alone_ = 0;  // with aloneAsked_: the job every other one gives way to
    bool ending_ = false;
    std::vector<std::thread> threads_;
};
