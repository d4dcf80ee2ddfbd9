// The run state and the replacement run.
#include "run_state.h"

#include <atomic>

#include "platform.h"
#include "run_plan.h"
#include "walker.h"

RunState runState;

namespace {
// Atomic: a preview runs on a thread of its own, and the window asks from its own.
std::atomic<bool> runUnderway{false};

// The platform's waits (a file another program holds for a moment) end at once when a stop
// is requested; the platform asks through this, it does not know the run state.
const bool stopQueryHandedOver = (SetStopQuery(&IsStopRequested), true);

}  // namespace

void RequestStop() {
    runState.stopFlag = kStopRequested;
}

void ResetRunState() {
    runState.filesMatched = 0;
    runState.placesReplaced = 0;
    runState.filesReplaced = 0;
    runState.filesRenamed = 0;
    runState.foldersRenamed = 0;
    runState.filesConverted = 0;
    runState.stopFlag = 0;
    runState.pairPlaces.clear();
    runState.rulesLeft = RulesLeft();
    runState.filesSeen = 0;
    runState.undoRecordBegun = false;
}

std::int64_t FilesMatched() {
    return runState.filesMatched;
}
std::int64_t PlacesReplaced() {
    return runState.placesReplaced;
}
std::int64_t FilesReplaced() {
    return runState.filesReplaced;
}
std::int64_t PlacesOfPair(std::size_t pair) {
    return pair < runState.pairPlaces.size() ? runState.pairPlaces[pair] : 0;
}
bool IsStopRequested() {
    return runState.stopFlag == kStopRequested;
}
bool IsRunUnderway() {
    return runUnderway;
}

void ProgressTick(const RunDisplay& display) {
    const Text shown = runState.currentFile;
    if (display.SetStatusText) display.SetStatusText(shown);
}

void ReleaseRunState() {
    runState.currentFile.clear();
    runState.currentFile.shrink_to_fit();
}

Text BuildStartPath(const Text& folder, const Text& pattern) {
    Text path = NormalizeSeparators(folder);
    // Look at the last character, not the last byte: on a double-byte code page a name may
    // end in a character whose second byte is 0x5C, which is no separator.
    if (!EndsWithSeparator(path)) path = TextJoin({path, kPathSeparator});
    return TextJoin({path, pattern});
}

Text BuildRenamedText(std::int64_t filesRenamed, std::int64_t foldersRenamed) {
    return TextJoin({u8"已改名：文件 ", IntToText(filesRenamed), u8" 个，文件夹 ",
                     IntToText(foldersRenamed), u8" 个"});
}

Text BuildConvertedText(std::int64_t filesConverted, Encoding to) {
    return TextJoin(
        {u8"已转换编码：文件 ", IntToText(filesConverted), u8" 个（", EncodingName(to), u8"）"});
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

// The frame of every run: the plan made, the state reset, the ticker on while walk runs,
// then the status text and the summary.
template <typename Walk>
RunOutcome RunFramed(const RunInputs& inputs, const RunDisplay& display, Walk walk) {
    if (runUnderway) return RunOutcome::AlreadyRunning;
    struct UnderwayMark {
        UnderwayMark() { runUnderway = true; }
        ~UnderwayMark() { runUnderway = false; }
        UnderwayMark(const UnderwayMark&) = delete;
        UnderwayMark& operator=(const UnderwayMark&) = delete;
    } mark;

    RunPlan plan;
    PatternError error;
    Text problem;
    switch (MakeRunPlan(inputs, plan, error, problem)) {
        case PlanProblem::InvalidPattern:
            return RunOutcome::InvalidPattern;
        case PlanProblem::InvalidFileList:
            return RunOutcome::InvalidFileList;
        case PlanProblem::None:
            break;
    }
    if (display.SetTickerPeriod) display.SetTickerPeriod(100);
    ResetRunState();
    runState.pairPlaces.assign(plan.pairs.size(), 0);
    if (!walk(plan)) return RunOutcome::StoppedAtStart;
    if (display.SetTickerPeriod) display.SetTickerPeriod(0);
    if (display.SetStatusText) display.SetStatusText(FinishedStatusText());
    if (display.ShowSummary) {
        display.ShowSummary(BuildSummaryText(FilesMatched(), FilesReplaced(), PlacesReplaced()),
                            SummaryTitle());
    }
    return RunOutcome::Finished;
}

}  // namespace

RunOutcome StartReplacement(const RunInputs& inputs, const RunDisplay& display) {
    return RunFramed(inputs, display, [](const RunPlan& plan) { return ReplaceInFolder(plan); });
}

RunOutcome ReplaceChosenFiles(const RunInputs& inputs, const std::vector<ChosenFile>& files,
                              const RunDisplay& display, const std::vector<NameChange>& names) {
    return RunFramed(inputs, display,
                     [&](const RunPlan& plan) { return ReplaceInChosenFiles(plan, files, names); });
}

bool CheckPattern(const RunInputs& inputs, PatternError& error) {
    RunPlan plan;
    Text problem;
    return MakeRunPlan(inputs, plan, error, problem) != PlanProblem::InvalidPattern;
}

bool CheckFileRules(const RunInputs& inputs, Text& problem) {
    RunPlan plan;
    PatternError error;
    return MakeRunPlan(inputs, plan, error, problem) != PlanProblem::InvalidFileList;
}

Text RunStartFolder(const RunInputs& inputs) {
    RunPlan plan;
    PatternError error;
    Text problem;
    MakeRunPlan(inputs, plan, error, problem);
    // An invalid list starts nowhere; its folder is still the one a run would have used.
    return plan.startFolder.empty() ? StartFolderOf(BuildStartPath(inputs.folder, Text()))
                                    : plan.startFolder;
}

std::vector<TextPair> RunPairs(const RunInputs& inputs) {
    if (!inputs.pairs.empty()) return inputs.pairs;
    return {TextPair{inputs.find, inputs.replacement}};
}

Bytes ReplaceAllBytes(std::string_view content, std::string_view find,
                      std::string_view replacement) {
    Bytes result;
    std::int64_t places = 0;
    if (!ReplaceAllBytesInto(content, find, replacement, result, places)) {
        result.assign(content);
        return result;
    }
    runState.filesMatched += 1;
    runState.placesReplaced += places;
    return result;
}

Bytes ReplaceAllBytes(Bytes&& content, std::string_view find, std::string_view replacement) {
    Bytes result;
    std::int64_t places = 0;
    if (!ReplaceAllBytesInto(content, find, replacement, result, places)) {
        return std::move(content);
    }
    runState.filesMatched += 1;
    runState.placesReplaced += places;
    return result;
}
