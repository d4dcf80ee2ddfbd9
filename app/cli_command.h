// What brennic-cli's command line asks for, once read (cli_arguments.h reads it), and the exit
// statuses it answers with.
#pragma once

#include <cstdint>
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
    Text pairsFile;   // --pairs FILE, as given (UTF-8)
    Text reportFile;  // --report FILE.csv (UTF-8)
    // The pairs as the user gave them (UTF-8), for the lines that report each pair.
    std::vector<TextPair> shownPairs;
};
