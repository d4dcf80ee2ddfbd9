// The state of one run: its stop flag, its counts and its progress.
//
// A front end makes a RunState for each run it starts and hands it to the run; nothing of a
// run is process-wide. The counts are written on the thread that runs the walk (the walk's
// workers never touch them) and read there, or after the run; the stop flag, the "underway"
// mark and filesSeen are atomic, as a preview walks on a thread of its own while the window
// stops it and reads its progress from its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "file_rules.h"
#include "platform.h"
#include "text.h"

// The value of stopFlag that means "stop requested"; nothing else counts as a stop.
constexpr std::int32_t kStopRequested = 3;

struct RunState final : StopQuery {
    // Set by RequestStop and never cleared: a state serves one run, which sees a stop
    // requested of it at any time after the state was made, also before the walk began (a
    // preview stopped while its thread starts). The next run gets a state of its own, so a
    // stop never reaches a run it was not meant for.
    std::atomic<std::int32_t> stopFlag{0};
    // 64-bit so that no count ever wraps into a negative number.
    std::int64_t filesMatched = 0;
    std::int64_t placesReplaced = 0;
    std::int64_t filesReplaced = 0;
    // Files and folders given a new name (or, in a dry run, that would be).
    std::int64_t filesRenamed = 0;
    std::int64_t foldersRenamed = 0;
    // Files written in the run's new encoding (or, in a dry run, that would be).
    std::int64_t filesConverted = 0;
    Text currentFile;  // last file taken up by the walker, across runs; empty until then
    std::vector<std::int64_t> pairPlaces;  // places of each pair of the run (cleared by the reset)
    RulesLeft rulesLeft;  // folders and files the run's rules left out (cleared by the reset)
    // The run began an undo record of its own in its start folder (cleared by the reset): the
    // record of the run before it there is gone. A run that changed nothing begins none.
    bool undoRecordBegun = false;
    std::int64_t historyNumber =
        0;  // the run's entry in the history (0: none, or kept in its folder)
    // Files the walk took up, treated or not (cleared by the reset); read by a preview's window.
    std::atomic<std::int64_t> filesSeen{0};
    // A run is under way with this state (a second start while it is, from a pump, is ignored).
    std::atomic<bool> underway{false};

    bool StopRequested() const override { return stopFlag == kStopRequested; }
};

// Asks the run of state to stop, whether its walk has begun yet or not.
void RequestStop(RunState& state);
// The counts to zero (the stop flag stays: see RunState::stopFlag).
void ResetRunState(RunState& state);
// The places of one pair of the run (or the run under way), 0 for a pair it did not have.
std::int64_t PlacesOfPair(const RunState& state, std::size_t pair);
void ReleaseRunState(RunState& state);

// Replaces every occurrence of find by replacement, left to right, never searching inside an
// inserted replacement. Adds 1 to state.filesMatched when find occurs at all and 1 to
// state.placesReplaced per replacement. Linear in the size of content and result.
Bytes ReplaceAllBytes(std::string_view content, std::string_view find, std::string_view replacement,
                      RunState& state);
// The same, taking the content by value: when nothing is found the content itself comes back,
// so a file without a match is never copied.
Bytes ReplaceAllBytes(Bytes&& content, std::string_view find, std::string_view replacement,
                      RunState& state);
