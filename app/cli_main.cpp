// brennic-cli: the replacement run from the command line, on the same engine as the window.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli_arguments.h"
#include "cli_history.h"
#include "cli_interactive.h"
#include "cli_output.h"
#include "cli_report.h"
#include "platform.h"
#include "problem_text.h"
#include "replacement_run.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#define BRENNIC_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define BRENNIC_ISATTY(fd) isatty(fd)
#endif

namespace {

volatile std::sig_atomic_t interrupts = 0;
bool stopDelivered = false;
bool progressOnTerminal = false;
std::size_t progressWidth = 0;
int tickerPeriod = 0;
std::chrono::steady_clock::time_point lastTick;
RunDisplay display;
// The one run of the process, for the pump (Ctrl+C) and the progress line.
RunState* runInHand = nullptr;
bool quiet = false;
std::int64_t filesLeftAsTheyWere = 0;  // files that make the exit status 3

void OnInterrupt() {
    interrupts = interrupts + 1;
    if (interrupts >= 2) AbortBetweenWrites(kExitAborted);
}

#if defined(_WIN32)
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    OnInterrupt();
    return TRUE;
}
void InstallInterruptHandler() {
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}
#else
void OnSignal(int) {
    OnInterrupt();
}
void InstallInterruptHandler() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}
#endif

// The progress line's width: read and written under the output lock (cli_output.h).
void ClearProgress() {
    const auto held = LockOutput();
    if (progressWidth == 0) return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(progressWidth), "");
    std::fflush(stderr);
    progressWidth = 0;
}

void ShowProgress(const Text& text) {
    if (!progressOnTerminal) return;
    const auto held = LockOutput();
    // One updating line: a long path is shown by its end, where the file name is.
    constexpr std::size_t kWidth = 78;
    // The counts so far, then the file in hand.
    const Text counts = "[" + std::to_string(runInHand->filesMatched) + " files, " +
                        std::to_string(runInHand->placesReplaced) + " places] ";
    const Text narrow = counts + NarrowFromUtf8(text.c_str());
    std::string shown =
        narrow.size() > kWidth ? "..." + narrow.substr(narrow.size() - kWidth + 3) : narrow;
    const std::size_t width = shown.size();
    if (width < progressWidth) shown.append(progressWidth - width, ' ');
    std::fprintf(stderr, "\r%s", shown.c_str());
    std::fflush(stderr);
    progressWidth = shown.size();
}

// The pump of the command line: Ctrl+C becomes a stop request, and the ticker ticks.
void OnPump() {
    if (interrupts > 0 && !stopDelivered) {
        stopDelivered = true;
        RequestStop(*runInHand);
        ClearProgress();
        std::fputs("stopping: the files in hand finish (Ctrl+C again ends at once)\n", stderr);
    }
    if (tickerPeriod > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastTick >= std::chrono::milliseconds(tickerPeriod)) {
            lastTick = now;
            ProgressTick(*runInHand, display);
        }
    }
}

void OnFileLeftAsItWas(const Text& path, FileProblem problem, const FileFailure& failure) {
    bool incomplete = false;
    const Text reason = LeftReason(problem, failure, incomplete);
    const auto held = LockOutput();
    if (incomplete) ++filesLeftAsTheyWere;
    if (quiet) return;
    ClearProgress();
    PrintLine(stderr, "brennic-cli: " + path + ": " + reason);
}

// --names: each rename on --list's and --diff's lines, each name left on standard error.
void OnNameChange(const NameChange& change, bool list, bool diff) {
    const auto held = LockOutput();
    ClearProgress();
    if (change.left != NameLeft::No) {
        ++filesLeftAsTheyWere;
        if (!quiet) {
            PrintLine(stderr, "brennic-cli: " + change.OldPath() +
                                  ": keeps its name: " + NameLeftText(change));
        }
        return;
    }
    if (list) PrintLine(stdout, "renamed\t" + change.OldPath() + "\t" + change.NewPath());
    if (diff) {
        PrintLine(stdout, "rename from " + change.OldPath());
        PrintLine(stdout, "rename to " + change.NewPath());
    }
}

// Colour codes of a terminal: on Windows the console must be asked to read them.
bool EnableColour() {
#if defined(_WIN32)
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    return GetConsoleMode(console, &mode) &&
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#else
    return true;
#endif
}

// --diff: each line on standard output, in colour on a terminal; notes on standard error.
DiffOutput DiffPrinter(bool colour) {
    return [colour](DiffLine kind, std::string_view text) {
        // A large file's diff comes from its worker, beside the progress line's redraws.
        const auto held = LockOutput();
        std::string marked;
        if (const char mark = DiffMark(kind)) {
            marked.reserve(text.size() + 1);
            marked += mark;
            marked.append(text.data(), text.size());
            text = marked;
        }
        const Text line(text);
        if (kind == DiffLine::Note) {
            ClearProgress();
            PrintLine(stderr, "brennic-cli: " + line);
            return;
        }
        const char* start = "";
        if (colour) {
            switch (kind) {
                case DiffLine::FileHeader:
                    start = "\x1b[1m";
                    break;
                case DiffLine::HunkHeader:
                    start = "\x1b[36m";
                    break;
                case DiffLine::Removed:
                    start = "\x1b[31m";
                    break;
                case DiffLine::Added:
                    start = "\x1b[32m";
                    break;
                default:
                    break;
            }
        }
        ClearProgress();
        PrintLine(stdout, start + line + (*start ? "\x1b[0m" : ""));
    };
}

// What the run tells the command line: files left, --list's lines, renames, --diff and the
// questions of --interactive.
class CliObserver final : public RunObserver {
  public:
    CliObserver(const CliArguments& arguments, bool colour, RunReport* report)
        : arguments_(arguments), target_(arguments.inputs.toEncoding), report_(report) {
        if (arguments.diff) diff_ = DiffPrinter(colour);
        if (arguments.interactive) question_ = TerminalQuestion(colour, ClearProgress);
    }

    void LeftAsItWas(const Text& path, FileProblem problem, const FileFailure& failure) override {
        OnFileLeftAsItWas(path, problem, failure);
    }
    bool WantsFindings() const override {
        return arguments_.list || arguments_.inputs.convert || report_;
    }
    void HistoryDropped(const HistoryEntry& entry, DropReason why) override {
        PrintLine(stderr, DroppedText(entry, why));
    }
    void FileFound(const FileFinding& finding) override {
        if (report_) report_->FileFound(finding);
        ClearProgress();
        if (arguments_.list && finding.places > 0) {
            PrintLine(stdout, IntToText(finding.places) + "\t" + finding.path);
        }
        if (arguments_.list && finding.converted) {
            PrintLine(stdout, "converted\t" +
                                  EncodingName(finding.convertedFrom, AnsiCodePageNumber()) +
                                  " \xE2\x86\x92 " + EncodingName(target_, AnsiCodePageNumber()) +
                                  "\t" + finding.path);
        }
        // Left for how it reads: its verdict on --list's lines too, for the user's word
        // (--encoding-of).
        if (arguments_.list && (finding.problem == FileProblem::ReadsAsBig5 ||
                                finding.problem == FileProblem::GbkOrBig5)) {
            PrintLine(stdout, Text("left\t") +
                                  (finding.problem == FileProblem::ReadsAsBig5 ? "Big5" : "GBK?") +
                                  "\t" + finding.path);
        }
        // Converted, but the text still says otherwise: a pair fixes it in the same run.
        if (!finding.declares.empty() && !quiet) {
            PrintLine(stderr, "brennic-cli: " + finding.path + ": declares " + finding.declares);
        }
    }
    void NameChanged(const NameChange& change) override {
        if (report_) report_->NameChanged(change);
        OnNameChange(change, arguments_.list, arguments_.diff);
    }
    bool WantsDiff() const override { return diff_ || report_; }
    void DiffLineOut(DiffLine kind, std::string_view text) override {
        if (report_) report_->Take(kind, text);
        if (diff_) diff_(kind, text);
    }
    void DiffPlacesOut(std::uint64_t first, std::uint64_t count) override {
        if (report_) report_->TakePlaces(first, count);
    }
    bool ChoosesPlaces() const override { return static_cast<bool>(question_); }
    PlaceChoice ChoosePlaces(const Text& path, FileRewriter& rewriter,
                             SourceFile& source) override {
        return AskLineByLine(question_, path, rewriter, source);
    }

  private:
    const CliArguments& arguments_;
    const Encoding target_;
    RunReport* const report_;
    DiffOutput diff_;
    LineQuestion question_;
};

}  // namespace

int main(int argc, char** argv) {
    CliArguments arguments;
    const int parsed = ParseArguments(argc, argv, arguments);
    if (parsed >= 0) return parsed;
    SetUtf8Output(arguments.utf8);
    using HistoryCommand = CliArguments::HistoryCommand;
    switch (arguments.history) {
        case HistoryCommand::List:
            return ListHistoryCommand(arguments.historyOperand);
        case HistoryCommand::Undo:
            return UndoCommand(arguments.historyOperand);
        case HistoryCommand::Forget:
        case HistoryCommand::ForgetAll:
            return ForgetCommand(arguments.forgetNumber,
                                 arguments.history == HistoryCommand::ForgetAll);
        case HistoryCommand::None:
            break;
    }
    RunInputs& inputs = arguments.inputs;
    quiet = arguments.quiet;
    // A folder that is not there (a typo, a file, a drive not mounted) is no empty run: a
    // script must not take three zeros for "nothing to replace".
    if (!IsFolder(inputs.folder)) {
        PrintLine(stderr, "brennic-cli: no such folder: " + inputs.folder);
        return kExitUsage;
    }
    const bool dryRun = arguments.dryRun;
    inputs.switches.dryRun = dryRun;
    inputs.switches.onlyChanged = arguments.onlyChanged;
    // Renames and conversions cannot be taken back by hand: kept unless --no-backup says not.
    inputs.switches.keepBackups =
        arguments.backup || ((inputs.replaceNames || inputs.convert) && !arguments.noBackup);
    inputs.switches.runInputFile = arguments.pairsFile;
    // A q takes no further file, also not the next one of the same folder.
    inputs.switches.stopBetweenFiles = arguments.interactive;
    RunOptions options;
    PatternError patternError;
    Text listProblem;  // the list was checked with the arguments
    if (MakeRunOptions(inputs, options, patternError, listProblem) != PlanProblem::None) {
        const std::string pair = inputs.pairs.size() > 1
                                     ? " of pair " + std::to_string(patternError.pair + 1)
                                     : std::string();
        std::fprintf(stderr, "brennic-cli: invalid %s%s at character %zu: %s\n",
                     patternError.inReplacement ? "replacement" : "pattern", pair.c_str(),
                     patternError.position, patternError.message.c_str());
        return kExitUsage;
    }

    SetFlushBeforeReplace(arguments.flush);
    std::unique_ptr<RunReport> report;
    if (!arguments.reportFile.empty()) {
        report = std::make_unique<RunReport>(dryRun, inputs.toEncoding);
    }
    CliObserver observer(arguments, BRENNIC_ISATTY(1) != 0 && EnableColour(), report.get());
    RunState state;
    runInHand = &state;
    progressOnTerminal = BRENNIC_ISATTY(2) != 0;
    display.SetTickerPeriod = [](int milliseconds) {
        tickerPeriod = milliseconds > 0 ? milliseconds : 0;
        lastTick = std::chrono::steady_clock::now();
    };
    display.SetStatusText = [](const Text& text) {
        if (tickerPeriod > 0) {
            ShowProgress(text);
        } else {  // the ticker is off: this is the run's final status
            ClearProgress();
            PrintLine(stdout, text);
        }
    };
    display.ShowSummary = [&arguments, &state](const Text& text, const Text&) {
        const RunInputs& asked = arguments.inputs;
        if (asked.convert && !quiet) {
            std::fflush(stdout);
            PrintLine(stderr, "converted " + IntToText(state.filesConverted) + " files to " +
                                  EncodingName(asked.toEncoding, AnsiCodePageNumber()));
        }
        if (asked.replaceNames && !quiet) {
            std::fflush(stdout);
            PrintLine(stderr, "renamed " + IntToText(state.filesRenamed) + " files and " +
                                  IntToText(state.foldersRenamed) + " folders");
        }
        const Text left = state.rulesLeft.Describe();
        if (!quiet && !left.empty()) {
            std::fflush(stdout);  // what came before it on standard output stays before it
            PrintLine(stderr, "left by the rules: " + left);
        }
        // With several pairs, which pair did what comes first; the summary stays the last line.
        const std::vector<TextPair>& shown = arguments.shownPairs;
        for (std::size_t pair = 0; shown.size() > 1 && pair < shown.size(); ++pair) {
            PrintLine(stdout, IntToText(PlacesOfPair(state, pair)) + "\t" + shown[pair].find +
                                  "\t" + shown[pair].replacement);
        }
        PrintLine(stdout, text);
        std::fflush(stdout);
    };
    InstallInterruptHandler();
    SetPumpHook(OnPump);

    const RunOutcome outcome = StartReplacement(options, state, display, &observer);
    ClearProgress();
    if (dryRun) std::fputs("dry run: nothing was written\n", stderr);
    if (state.historyNumber > 0) {
        PrintLine(stderr, TextJoin({"brennic-cli: this run is #", IntToText(state.historyNumber),
                                    " of the history; brennic-cli --undo ",
                                    IntToText(state.historyNumber), " puts it back"}));
    } else if (state.undoRecordBegun) {
        PrintLine(stderr, TextJoin({"brennic-cli: the history could not be written: the old "
                                    "versions are kept in ",
                                    options.startFolder, kUndoFolderName, "; brennic-cli --undo ",
                                    inputs.folder, " puts them back"}));
    }
    if (report) {
        ClearFileFailure();
        if (!report->Write(arguments.reportFile)) {
            const FileFailure failure = LastFileFailure();
            PrintLine(stderr, "brennic-cli: the report could not be written to " +
                                  arguments.reportFile +
                                  (failure.code != 0 ? ": " + SystemReason(failure.code) : Text()));
            return kExitIncomplete;
        }
    }
    if (outcome == RunOutcome::StoppedAtStart) {
        std::fputs("stopped before the first folder: nothing was changed\n", stderr);
        return kExitStopped;
    }
    if (state.StopRequested()) return kExitStopped;
    return filesLeftAsTheyWere > 0 ? kExitIncomplete : kExitFinished;
}
