// A run the window has in hand: its state, what it tells the window, and the display that names
// the files it left. Made on the window's thread for each run, by the main window and by the
// results window alike; while one lives, 停止, Esc and the closing of the window stop it, the
// timer shows its file, and a second start (a click dispatched by the run's own pump) is
// ignored.
#pragma once

#include <string>
#include <vector>

#include "problem_words.h"
#include "replacement_run.h"

class WindowRun final : public RunObserver {
  public:
    // windowDisplay: the window's timer, status line and message box. The summary box of this
    // run names every file it left below the counts, and says how many items it renamed and
    // files it converted (to the encoding of its own inputs).
    WindowRun(const RunInputs& inputs, RunDisplay windowDisplay);
    ~WindowRun() override;
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    const RunDisplay& display() const { return display_; }
    const std::vector<FileLeft>& left() const { return left_; }

    void LeftAsItWas(const Text& path, FileProblem problem, const FileFailure& failure) override;
    void NameChanged(const NameChange& change) override;
    void HistoryDropped(const HistoryEntry& entry, DropReason why) override;

    RunState state;

  private:
    RunDisplay display_;
    std::vector<FileLeft> left_;
    WindowRun* outer_;  // the run in hand before this one (none, unless a pump nested them)
};

// The run the window has in hand, or null.
WindowRun* RunInHand();
bool IsRunUnderway();
// What the history's rules dropped during the window's runs, a line each ("已删除记录 #3
// （2026-12-14 09:30）：超过 20 次运行"), for the history list.
std::vector<std::wstring> HistoryDropNotes();
