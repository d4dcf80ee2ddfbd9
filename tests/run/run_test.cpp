// The replacement run: start path, what it reports through RunDisplay, stops and restarts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "platform.h"
#include "replacement_run.h"
#include "run_plan.h"
#include "run_state.h"

namespace {

// Records every display call as one line.
struct Recorder {
    std::vector<std::string> calls;
    RunDisplay Display() {
        RunDisplay display;
        display.SetTickerPeriod = [this](int ms) {
            calls.push_back("ticker " + std::to_string(ms));
        };
        display.SetStatusText = [this](const Text& t) { calls.push_back("status " + t); };
        display.ShowSummary = [this](const Text& t, const Text& title) {
            calls.push_back("summary " + t + " | " + title);
        };
        return display;
    }
};

class Run : public ::testing::Test {
  protected:
    void TearDown() override { SetPumpHook(nullptr); }
    TempTree tree;
    Recorder recorder;
};

TEST(StartPath, FolderAndPatternAreJoinedByOneSeparator) {
    struct Case {
        const char* folder;
        const char* pattern;
        const char* expected;
    };
#if defined(_WIN32)
    // On Windows, forward slashes in the folder come out as backslashes, and the pattern is
    // appended unchanged, spaces included.
    const Case cases[] = {
        {"C:/data/sub", "*.txt", "C:\\data\\sub\\*.txt"},
        {"C:\\data\\", "*.txt", "C:\\data\\*.txt"},
        {"C:\\data", "*.txt", "C:\\data\\*.txt"},
        {"", "*.txt", "\\*.txt"},
        {"C:\\data", "", "C:\\data\\"},
        {"C:\\data", " *.txt ", "C:\\data\\ *.txt "},  // the pattern is used as typed
        // Paths are UTF-8: 乗 (GBK 81 5C) holds no separator byte and gets its separator.
        {u8"C:\\x乗", "*.txt", u8"C:\\x乗\\*.txt"},
        {u8"C:/한국어/😀", "*.txt", u8"C:\\한국어\\😀\\*.txt"},
    };
#else
    const Case cases[] = {
        {"/data/sub", "*.txt", "/data/sub/*.txt"},
        {"/data/", "*.txt", "/data/*.txt"},
        {"", "*.txt", "/*.txt"},
        {"/data", "", "/data/"},
        {"/a\\b", "*.txt", "/a\\b/*.txt"},  // a backslash is part of a POSIX name
    };
#endif
    // A plain loop over the table, so one failing case does not stop the others from being
    // checked.
    for (const Case& c : cases) EXPECT_EQ(BuildStartPath(c.folder, c.pattern), c.expected);
}

TEST(Plan, TheStartFolderAndTheFilePatternAreSplitOnceFromTheInputs) {
    const std::string sep = kPathSeparator;
    const struct {
        const char* folder;
        const char* pattern;
        std::string startFolder, filePattern;
    } cases[] = {
        {"data", "*.txt", "data" + sep, "*.txt"},
        {"data/sub/", "*.htm", NormalizeSeparators("data/sub/"), "*.htm"},
        {"data", "sub/*.txt", NormalizeSeparators("data/sub/"), "*.txt"},
        {"data", "*.txt;!backup/", "data" + sep, ""},  // a list: every name is matched
        {"data", "", "data" + sep, ""},
    };
    for (const auto& c : cases) {
        RunInputs inputs;
        inputs.folder = c.folder;
        inputs.pattern = c.pattern;
        RunOptions plan;
        PatternError error;
        Text problem;
        // Streaming the pattern into the assertion names the case that failed.
        ASSERT_EQ(MakeRunOptions(inputs, plan, error, problem), PlanProblem::None) << c.pattern;
        EXPECT_EQ(plan.startFolder, c.startFolder) << c.pattern;
        EXPECT_EQ(plan.filePattern, c.filePattern) << c.pattern;
        EXPECT_EQ(plan.pairs.size(), 1u);
    }
}

TEST(Plan, APatternIsCompiledOnceForTheWholeRun) {
    RunInputs inputs;
    inputs.folder = "data";
    inputs.pattern = "*.txt";
    inputs.find = "a+";
    inputs.replacement = "b";
    RunOptions plan;
    PatternError error;
    Text problem;
    ASSERT_EQ(MakeRunOptions(inputs, plan, error, problem), PlanProblem::None);
    // The same inputs and plan are reused. With regex off, rule stays null; after options.regex is
    // set, a second MakeRunOptions call fills rule and its compiled pattern in the same plan.
    EXPECT_EQ(plan.rule, nullptr) << "a literal text needs no pattern";
    inputs.options.regex = true;
    ASSERT_EQ(MakeRunOptions(inputs, plan, error, problem), PlanProblem::None);
    ASSERT_NE(plan.rule, nullptr);
    EXPECT_NE(plan.rule->pattern, nullptr);
}

TEST(Plan, AConversionMatchesAsTextAndWithoutAFindTextOnlyConverts) {
    RunInputs inputs;
    inputs.folder = "data";
    inputs.pattern = "*.*";
    inputs.convert = true;
    inputs.options.regex = true;
    RunOptions plan;
    PatternError error;
    Text problem;
    ASSERT_EQ(MakeRunOptions(inputs, plan, error, problem), PlanProblem::None);
    EXPECT_EQ(plan.mode, MatchMode::Unicode);
    // A conversion with regex set but no find text switches the plan to Unicode matching, and its
    // options report nothing to match.
    EXPECT_FALSE(plan.options.Any()) << "no find text: nothing to match";
    inputs.find = "(";
    // An invalid find pattern still leaves startFolder filled, as the next check shows. A file
    // pattern of "!" alone is then rejected as InvalidFileList.
    EXPECT_EQ(MakeRunOptions(inputs, plan, error, problem), PlanProblem::InvalidPattern);
    EXPECT_EQ(plan.startFolder, "data" + std::string(kPathSeparator)) << "known all the same";
    inputs.pattern = "!";
    EXPECT_EQ(MakeRunOptions(inputs, plan, error, problem), PlanProblem::InvalidFileList);
}

// The counts print as given, including a negative one and 3000000000, which does not fit in 32
// bits. FinishedStatusText is compared as raw bytes.
TEST(Summary, TextsAreUtf8AndPrintAsTheSystemsNarrowBytes) {
    EXPECT_EQ(BuildSummaryText(3, 2, 7),
              u8"替换完毕! 共搜索到文件 3 个; 替换成功 2 个文件;替换的地方达 7 个!");
    EXPECT_EQ(BuildSummaryText(-1, 0, 3000000000LL),
              u8"替换完毕! 共搜索到文件 -1 个; 替换成功 0 个文件;替换的地方达 3000000000 个!");
    EXPECT_EQ(FinishedStatusText(), "\xE6\x9B\xBF\xE6\x8D\xA2\xE5\xAE\x8C\xE6\xAF\x95");
    EXPECT_EQ(SummaryTitle(), u8"替换完毕!");
#if defined(_WIN32)
    // An ANSI console under code page 936 gets GBK.
    EXPECT_EQ(NarrowFromUtf8(FinishedStatusText().c_str()), "\xCC\xE6\xBB\xBB\xCD\xEA\xB1\xCF");
#endif
}

TEST_F(Run, ACompleteRunReportsThroughTheDisplayInOrder) {
    tree.File("a.txt", "foo foo");
    tree.Folder("s");
    tree.File("s/b.txt", "nothing");
    RunState state;
    const RunOutcome outcome =
        StartReplacement({tree.Root(), "*.txt", "foo", "bar", true}, state, recorder.Display());
    EXPECT_EQ(outcome, RunOutcome::Finished);
    // Order of display calls: ticker 100 before the walk, ticker 0 after it, then the status line,
    // then the summary. The summary counts (1, 1, 2) hold because only a.txt contains "foo",
    // twice; s/b.txt is visited but left unchanged.
    const std::vector<std::string> expected = {
        "ticker 100", "ticker 0", "status " + FinishedStatusText(),
        "summary " + BuildSummaryText(1, 1, 2) + " | " + SummaryTitle()};
    EXPECT_EQ(recorder.calls, expected);
    EXPECT_EQ(tree.Read("a.txt"), "bar bar");
}

TEST_F(Run, AStopPendingAtTheStartLeavesTheTickerRunningAndShowsNothing) {
    tree.File("a.txt", "foo");
    RunState state;
    // The pump hook fires at the start folder's entry, so the stop is seen before any file is
    // touched. Only "ticker 100" is recorded: the ticker is never set back to 0, and no status or
    // summary is shown.
    SetPumpHook([&state] { RequestStop(state); });
    EXPECT_EQ(
        StartReplacement({tree.Root(), "*.txt", "foo", "bar", true}, state, recorder.Display()),
        RunOutcome::StoppedAtStart);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"ticker 100"});
    EXPECT_EQ(tree.Read("a.txt"), "foo");
}

// Options made without their compiled rule are still matched as a pattern, never as the
// literal text of the pattern.
TEST_F(Run, OptionsWithoutTheirRuleStillMatchAsAPattern) {
    // The pattern a\d+ matches "a1" and "a22", giving 2 places. The literal text "a\d+" stays in
    // the file, which shows that the pattern, not its text, was matched.
    tree.File("a.txt", "a1 a22 a\\d+");
    RunInputs inputs{tree.Root(), "*.txt", "a\\d+", "n", true};
    inputs.matchMode = MatchMode::Unicode;
    inputs.options.regex = true;
    RunOptions options;
    PatternError error;
    Text problem;
    ASSERT_EQ(MakeRunOptions(inputs, options, error, problem), PlanProblem::None);
    // Dropping the compiled rule after planning is the case under test; the overload without a
    // display is used.
    options.rule.reset();
    RunState state;
    EXPECT_EQ(StartReplacement(options, state), RunOutcome::Finished);
    EXPECT_EQ(tree.Read("a.txt"), "n n a\\d+");
    EXPECT_EQ(state.placesReplaced, 2);
}

// A stop belongs to the run it was asked of: asked before its walk begins (a preview stopped
// while its thread starts), it is seen at the first folder; it never reaches another run.
TEST_F(Run, AStopBelongsToTheRunItWasAskedOf) {
    tree.File("a.txt", "foo");
    RunState stopped;
    // The stop is recorded in this RunState before the run starts, so the run ends as
    // StoppedAtStart. A fresh RunState for the next run carries no stop and finishes.
    RequestStop(stopped);
    EXPECT_EQ(StartReplacement({tree.Root(), "*.txt", "foo", "bar", true}, stopped),
              RunOutcome::StoppedAtStart);
    EXPECT_EQ(tree.Read("a.txt"), "foo");
    RunState next;
    EXPECT_EQ(StartReplacement({tree.Root(), "*.txt", "foo", "bar", true}, next),
              RunOutcome::Finished);
    EXPECT_EQ(tree.Read("a.txt"), "bar");
}

TEST_F(Run, AStartDuringARunIsIgnoredAndKeepsItsCounts) {
    tree.File("a.txt", "foo");
    tree.Folder("s");
    tree.File("s/b.txt", "foo");
    std::vector<RunOutcome> nested;
    RunState state;
    // The hook runs inside the outer run, so underway is true there. Each nested start returns
    // AlreadyRunning without walking, which is why a.txt ends as "bar", not "baz".
    SetPumpHook([&] {
        EXPECT_TRUE(state.underway);
        nested.push_back(StartReplacement({tree.Root(), "*.txt", "bar", "baz", true}, state));
    });
    RunInputs inputs{tree.Root(), "*.txt", "foo", "bar", true};
    inputs.jobs = 1;  // one worker pumps only at the folders' entries
    EXPECT_EQ(StartReplacement(inputs, state, recorder.Display()), RunOutcome::Finished);
    EXPECT_FALSE(state.underway);
    // With one worker, the hook fires at the root's entry and at s's entry, giving exactly two
    // nested attempts.
    EXPECT_EQ(nested, std::vector<RunOutcome>(2, RunOutcome::AlreadyRunning))
        << "one start at each folder's entry, each ignored";
    EXPECT_EQ(state.filesReplaced, 2);
    EXPECT_EQ(tree.Read("a.txt"), "bar");
}

TEST_F(Run, TheTickShowsTheCurrentFileWhichTheResetKeeps) {
    tree.File("a.txt", "x");
    RunState state;
    StartReplacement({tree.Root(), "*.txt", "x", "y", true}, state);
    // ResetRunState keeps currentFile, so the tick still shows a.txt's path. ReleaseRunState
    // clears it, and the next tick shows an empty status.
    ResetRunState(state);
    recorder.calls.clear();
    ProgressTick(state, recorder.Display());
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"status " + tree.Path("a.txt")});
    ReleaseRunState(state);
    recorder.calls.clear();
    ProgressTick(state, recorder.Display());
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"status "});
}

// A wait for a file another program holds ends at a stop of the run its thread works for, and
// only of that run.
TEST(RunStateOps, AHeldFilesWaitEndsAtTheStopOfItsOwnRunOnly) {
    RunState mine, other;
    RequestStop(other);
    {
        // ThreadStopScope ties this thread to mine. PauseBeforeNextTry keeps waiting (true) while
        // only another run is stopped, and gives up (false) once mine is stopped.
        const ThreadStopScope scope(&mine);
        InUseRetry retry;
        EXPECT_TRUE(retry.PauseBeforeNextTry()) << "another run's stop is not this one's";
        RequestStop(mine);
        EXPECT_FALSE(retry.PauseBeforeNextTry());
        EXPECT_TRUE(StopAsked());
        {
            RunState next;  // a run within (a nested start): its own stop, none yet
            const ThreadStopScope inner(&next);
            EXPECT_FALSE(StopAsked());
        }
        EXPECT_TRUE(StopAsked()) << "the outer run is the thread's again";
    }
    // Scopes nest: the inner one hides the outer run's stop, and closing the outer scope leaves
    // the thread tied to no run.
    EXPECT_FALSE(StopAsked()) << "the thread works for no run once the scope ends";
}

TEST(RunStateOps, StopResetAndCountersDoNotWrap) {
    RunState state;
    // RequestStop sets stopFlag to 3, and ResetRunState leaves it there while zeroing the
    // counters.
    RequestStop(state);
    EXPECT_EQ(state.stopFlag, 3);
    state.placesReplaced = 2147483647;
    ResetRunState(state);
    EXPECT_EQ(state.stopFlag, 3) << "the stop stays with its run";
    EXPECT_EQ(state.placesReplaced, 0);
    state.placesReplaced = 2147483647;
    ReplaceAllBytes(Bytes("aa"), "a", "b", state);
    // placesReplaced is wider than 32 bits: 2147483647 plus the 2 replacements of "a" in "aa"
    // gives 2147483649 without wrapping.
    EXPECT_EQ(state.placesReplaced, 2147483649LL);
}

}  // namespace
