// The run layer, top of the engine: the replacement run that the front ends start, framed by
// its display (the walk is in walker.h, the state of a run in run_state.h).
#pragma once

#include <functional>
#include <vector>

#include "run_observer.h"
#include "run_plan.h"
#include "run_state.h"
#include "text.h"

// What a run needs of its front end's display.
struct RunDisplay {
    // > 0 starts periodic ProgressTick calls at that period, 0 stops them.
    std::function<void(int milliseconds)> SetTickerPeriod;
    std::function<void(const Text& text)> SetStatusText;
    std::function<void(const Text& text, const Text& title)> ShowSummary;
};

enum class RunOutcome {
    Finished,         // the walk ran to its end (also after a stop noticed in a subfolder)
    StoppedAtStart,   // a stop was pending at the start folder's entry: nothing was done
    AlreadyRunning,   // a run was under way with this state; this start was ignored
    InvalidPattern,   // the find text or the replacement was refused: nothing was done
    InvalidFileList,  // the pattern list was refused (file_rules.h): nothing was done
};

// Makes the run's options, resets state, walks, and reports through the display; observer
// (when given) is told of each file. A start while a run is under way with the same state (a
// click dispatched by a pump inside the run) is ignored.
RunOutcome StartReplacement(const RunInputs& inputs, RunState& state,
                            const RunDisplay& display = {}, RunObserver* observer = nullptr);
// The same, from options made already.
RunOutcome StartReplacement(const RunOptions& options, RunState& state,
                            const RunDisplay& display = {}, RunObserver* observer = nullptr);
// The same run over exactly the files a preview found and the user chose (walker.h): each is
// rewritten only when it is still as the preview saw it.
RunOutcome ReplaceChosenFiles(const RunInputs& inputs, const std::vector<ChosenFile>& files,
                              RunState& state, const RunDisplay& display = {},
                              RunObserver* observer = nullptr,
                              const std::vector<NameChange>& names = {});

// "替换完毕! 共搜索到文件 3 个; 替换成功 2 个文件;替换的地方达 7 个!". Texts for the user are
// UTF-8; a front end that prints to an ANSI console converts them (NarrowFromUtf8).
Text BuildSummaryText(std::int64_t filesMatched, std::int64_t filesReplaced,
                      std::int64_t placesReplaced);
// "已改名：文件 3 个，文件夹 1 个": the line above the summary of a run that renames.
Text BuildRenamedText(std::int64_t filesRenamed, std::int64_t foldersRenamed);
// "已转换编码：文件 12 个（UTF-8）": the line above the summary of a run that converts.
Text BuildConvertedText(std::int64_t filesConverted, Encoding to);
Text FinishedStatusText();  // "替换完毕"
Text SummaryTitle();        // "替换完毕!"

void ProgressTick(const RunState& state, const RunDisplay& display);
