// The workers of a walk: jobs finished out of order are taken in in the order they were handed
// over, a job's turn comes only after every earlier one was taken in, and a job that must be
// alone has every other job give way and be worked on again later.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "file_workers.h"

namespace {

void Pause(int job) {  // uneven work, so that jobs finish out of order
    std::this_thread::sleep_for(std::chrono::microseconds((job * 7919) % 1500));
}

}  // namespace

TEST(FileWorkers, JobsAreTakenInInOrderAndTheirTurnFollowsEveryEarlierOne) {
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
        constexpr int kJobs = 120;
        std::vector<int> takenIn;
        std::atomic<int> takenInCount{0};
        std::vector<std::atomic<bool>> finished(kJobs);
        std::vector<int> unfinishedAtTurn(kJobs, -1), takenInAtShow(kJobs, -1);
        {
            FileWorkers workers(count, nullptr);
            for (int job = 0; job < kJobs; ++job) {
                workers.Add({[&, job](std::size_t, JobTurn& turn) {
                                 Pause(job);
                                 if (job % 3 == 0 && turn.Wait()) {
                                     // Its turn to write: every earlier job's work is done.
                                     int unfinished = 0;
                                     for (int j = 0; j < job; ++j)
                                         unfinished += finished[j] ? 0 : 1;
                                     unfinishedAtTurn[job] = unfinished;
                                 }
                                 if (job % 3 == 1 && turn.WaitToShow()) {
                                     takenInAtShow[job] = takenInCount;
                                 }
                                 finished[job] = true;
                             },
                             [&, job] {
                                 takenIn.push_back(job);
                                 ++takenInCount;
                             }});
            }
            workers.Finish();
        }
        ASSERT_EQ(takenIn.size(), std::size_t{kJobs}) << count;
        for (int job = 0; job < kJobs; ++job) {
            EXPECT_EQ(takenIn[job], job) << count;
            if (job % 3 == 0) {
                EXPECT_EQ(unfinishedAtTurn[job], 0) << count << " job " << job;
            }
            if (job % 3 == 1) {
                EXPECT_EQ(takenInAtShow[job], job) << count << " job " << job;
            }
        }
    }
}

TEST(FileWorkers, AJobAloneHasTheOthersGiveWayAndRedoneOneAtATime) {
    constexpr int kJobs = 40;
    constexpr int kAlone = 6;
    std::mutex lock;
    std::vector<int> attempts(kJobs, 0), committed(kJobs, 0);
    std::atomic<int> running{0};
    std::atomic<bool> aloneSeen{false};
    std::atomic<int> mostAtOnceAfter{0};
    std::vector<int> takenIn;
    {
        FileWorkers workers(4, nullptr);
        for (int job = 0; job < kJobs; ++job) {
            workers.Add({[&, job](std::size_t, JobTurn& turn) {
                             const int now = ++running;
                             if (aloneSeen && job != kAlone) {
                                 int most = mostAtOnceAfter;
                                 while (now > most &&
                                        !mostAtOnceAfter.compare_exchange_weak(most, now)) {
                                 }
                             }
                             {
                                 std::lock_guard<std::mutex> guard(lock);
                                 ++attempts[job];
                             }
                             // Long enough that each worker takes one job at a time.
                             std::this_thread::sleep_for(std::chrono::milliseconds(3));
                             if (job == kAlone && !aloneSeen) {
                                 // The next job is in another worker's hands before it asks.
                                 for (int i = 0; i < 2000; ++i) {
                                     {
                                         std::lock_guard<std::mutex> guard(lock);
                                         if (attempts[kAlone + 1] > 0) break;
                                     }
                                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                 }
                             }
                             bool ours = turn.Wait();
                             if (ours && job == kAlone && !aloneSeen) {
                                 ours = turn.BeAlone();
                                 aloneSeen = true;
                                 EXPECT_EQ(running, 1) << "every other job has given way";
                             }
                             if (ours) {
                                 std::lock_guard<std::mutex> guard(lock);
                                 ++committed[job];
                             }
                             --running;
                         },
                         [&, job] { takenIn.push_back(job); }});
        }
        workers.Finish();
    }
    ASSERT_EQ(takenIn.size(), std::size_t{kJobs});
    for (int job = 0; job < kJobs; ++job) {
        EXPECT_EQ(takenIn[job], job);
        EXPECT_EQ(committed[job], 1) << "job " << job << " went through once";
    }
    EXPECT_TRUE(aloneSeen);
    EXPECT_LE(mostAtOnceAfter, 1) << "one job at a time after the one alone";
    int redone = 0;
    for (int job = kAlone + 1; job < kJobs; ++job) redone += attempts[job] > 1 ? 1 : 0;
    EXPECT_GE(redone, 1) << "the jobs in hand beside it gave way and were worked on again";
}

// Jobs of a few microseconds cost less than a hand-over to another thread: the caller does
// them itself, in order, and the jobs after them that take long go to the workers again.
TEST(FileWorkers, TinyJobsAreDoneByTheCallerAndLongOnesHandedOverAgain) {
    const std::thread::id caller = std::this_thread::get_id();
    constexpr int kTiny = 300, kLong = 6;
    std::vector<std::thread::id> ranOn(kTiny + kLong);
    std::vector<int> worked(kTiny + kLong, 0);
    std::vector<int> takenIn;
    bool aloneGranted = false;
    {
        FileWorkers workers(2, nullptr);
        for (int job = 0; job < kTiny + kLong; ++job) {
            workers.Add({[&, job](std::size_t, JobTurn& turn) {
                             ranOn[job] = std::this_thread::get_id();
                             ++worked[job];
                             // On the caller's thread it counts as busy: no wait for itself.
                             if (job == kTiny - 1) {
                                 aloneGranted = turn.BeAlone();
                             } else {
                                 turn.Wait();
                             }
                             if (job >= kTiny)
                                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
                         },
                         [&, job] { takenIn.push_back(job); }});
        }
        workers.Finish();
    }
    ASSERT_EQ(takenIn.size(), std::size_t{kTiny + kLong});
    for (int job = 0; job < kTiny + kLong; ++job) {
        EXPECT_EQ(takenIn[job], job);
        EXPECT_EQ(worked[job], 1) << "job " << job;
    }
    EXPECT_TRUE(aloneGranted);
    int byCaller = 0;
    for (int job = 0; job < kTiny; ++job) byCaller += ranOn[job] == caller ? 1 : 0;
    EXPECT_GT(byCaller, 0) << "tiny jobs done where they were handed over";
    // The first long job may still be the caller's; its 5 ms raise the mean past the bound.
    for (int job = kTiny + 1; job < kTiny + kLong; ++job) {
        EXPECT_NE(ranOn[job], caller) << "job " << job << " handed to a worker";
    }
}
