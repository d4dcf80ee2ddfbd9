// brennic-cli's command line: the options, the operands, and the pairs they give (from the
// arguments or a pairs file).
#pragma once

#include <cstdio>
#include <vector>

#include "run_plan.h"

constexpr int kExitFinished = 0;
constexpr int kExitStopped = 1;
constexpr int kExitUsage = 2;
constexpr int kExitIncomplete = 3;
constexpr int kExitAborted = 130;

struct CliArguments {
    RunInputs inputs;
    bool flush = false;
    bool dryRun = false;
    bool backup = false;
    bool quiet = false;
    bool diff = false;
    bool interactive = false;
    bool utf8 = false;
    bool onlyChanged = false;
    bool list = false;  // a line per file that holds a match (and per rename)
    bool noBackup = false;
    // The history instead of a run: --history [FOLDER], --undo [N | FOLDER], --forget N,
    // --forget-all; historyOperand is the optional operand.
    enum class HistoryCommand { None, List, Undo, Forget, ForgetAll };
    HistoryCommand history = HistoryCommand::None;
    Text historyOperand;
    std::int64_t forgetNumber = 0;
    Text pairsFile;  // --pairs FILE, as given (UTF-8)
    // The pairs as the user gave them (UTF-8), for the lines that report each pair.
    std::vector<TextPair> shownPairs;
};

// Fills arguments from the command line. Answers -1 when the run (or the undo) is to go on,
// else the exit status, after printing what was asked (--help, --version) or what is wrong
// (to standard error, nothing touched).
int ParseArguments(int argc, char** argv, CliArguments& arguments);
