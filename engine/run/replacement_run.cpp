// The replacement run and its frame.
#include "replacement_run.h"

#include "walker.h"

// Copies the file the run is on into the status text. It is called on each tick of the ticker that
// RunFramed starts with a 100 ms period, and shows nothing when the display has no SetStatusText.
void ProgressTick(const RunState& state, const RunDisplay& display) {
    const Text shown = state.currentFile;
    if (display.SetStatusText) display.SetStatusText(shown);
}

// With 3 files and 1 folder it gives "已改名：文件 3 个，文件夹 1 个".
Text BuildRenamedText(std::int64_t filesRenamed, std::int64_t foldersRenamed) {
    return TextJoin({u8"已改名：文件 ", IntToText(filesRenamed), u8" 个，文件夹 ",
                     IntToText(foldersRenamed), u8" 个"});
}

// The encoding is named with the ANSI code page number in use, so an ANSI target shows its code
// page.
Text BuildConvertedText(std::int64_t filesConverted, Encoding to) {
    return TextJoin({u8"已转换编码：文件 ", IntToText(filesConverted), u8" 个（",
                     EncodingName(to, AnsiCodePageNumber()), u8"）"});
}

Text FinishedStatusText() {
    return u8"替换完毕";
}
Text SummaryTitle() {
    return u8"替换完毕!";
}

Text BuildSummaryText(std::int64_t filesMatched, std::int64_t filesReplaced,
                      std::int64_t placesReplaced) {
    return TextJoin({u8"替换完毕! 共搜索到文件 ", IntToText(filesMatched), u8" 个; 替换成功 ",
                     IntToText(filesReplaced), u8" 个文件;替换的地方达 ", IntToText(placesReplaced),
                     u8" 个!"});
}

namespace {

// Marks state as under way for its lifetime.
class UnderwayMark {
  public:
    // Setting underway here and clearing it in the destructor means every return of RunFramed
    // clears it, StoppedAtStart included. The deleted copy keeps two marks from clearing the same
    // state.
    explicit UnderwayMark(RunState& state) : state_(state) { state_.underway = true; }
    ~UnderwayMark() { state_.underway = false; }
    UnderwayMark(const UnderwayMark&) = delete;
    UnderwayMark& operator=(const UnderwayMark&) = delete;

  private:
    RunState& state_;
};

// The frame of every run: the state reset, the ticker on while walk runs, then the status
// text and the summary.
template <typename Walk>
RunOutcome RunFramed(const RunOptions& options, RunState& state, const RunDisplay& display,
                     Walk walk) {
    // This is checked before the mark exists. A start dispatched from inside a run therefore
    // returns without resetting the state the running walk still uses.
    if (state.underway) return RunOutcome::AlreadyRunning;
    const UnderwayMark mark(state);
    if (display.SetTickerPeriod) display.SetTickerPeriod(100);
    ResetRunState(state);
    // One counter per pair, all zero, so the walk can count each pair's places by its index.
    state.pairPlaces.assign(options.pairs.size(), 0);
    // A walk that returns false did nothing, so no finished text or summary is shown.
    if (!walk()) return RunOutcome::StoppedAtStart;
    if (display.SetTickerPeriod) display.SetTickerPeriod(0);
    if (display.SetStatusText) display.SetStatusText(FinishedStatusText());
    if (display.ShowSummary) {
        // The counts are the ones the walk left in state.
        display.ShowSummary(
            BuildSummaryText(state.filesMatched, state.filesReplaced, state.placesReplaced),
            SummaryTitle());
    }
    return RunOutcome::Finished;
}

// The options of inputs; an outcome other than Finished when they are refused (or a run is
// under way with state already: it is not planned again).
RunOutcome Plan(const RunInputs& inputs, const RunState& state, RunOptions& options) {
    // Nothing is planned for a state already under way. MakeRunOptions is only reached when no run
    // holds it.
    if (state.underway) return RunOutcome::AlreadyRunning;
    PatternError error;
    Text problem;
    // Only the kind of problem reaches the outcome; error and problem are not passed on.
    switch (MakeRunOptions(inputs, options, error, problem)) {
        case PlanProblem::InvalidPattern:
            return RunOutcome::InvalidPattern;
        case PlanProblem::InvalidFileList:
            return RunOutcome::InvalidFileList;
        case PlanProblem::None:
            break;
    }
    // Finished here only means the options were made. The callers go on to run.
    return RunOutcome::Finished;
}

}  // namespace

RunOutcome StartReplacement(const RunOptions& options, RunState& state, const RunDisplay& display,
                            RunObserver* observer) {
    // The walk runs inside the frame, after the state is reset.
    return RunFramed(options, state, display,
                     [&] { return ReplaceInFolder(options, state, observer); });
}

RunOutcome StartReplacement(const RunInputs& inputs, RunState& state, const RunDisplay& display,
                            RunObserver* observer) {
    RunOptions options;
    const RunOutcome planned = Plan(inputs, state, options);
    // Any refusal returns before the frame, so state is neither reset nor marked.
    if (planned != RunOutcome::Finished) return planned;
    return StartReplacement(options, state, display, observer);
}

RunOutcome ReplaceChosenFiles(const RunInputs& inputs, const std::vector<ChosenFile>& files,
                              RunState& state, const RunDisplay& display, RunObserver* observer,
                              const std::vector<NameChange>& names) {
    RunOptions options;
    const RunOutcome planned = Plan(inputs, state, options);
    if (planned != RunOutcome::Finished) return planned;
    // The same frame as a full run, but the walk covers only the chosen files and names.
    return RunFramed(options, state, display,
                     [&] { return ReplaceInChosenFiles(options, files, state, observer, names); });
}
