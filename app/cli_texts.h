// The texts of brennic-cli's command line: its arguments as Unicode, and the pairs they (or a
// pairs file) give, as the run matches them.
#pragma once

#include <vector>

#include "cli_command.h"

// The arguments as Unicode (UTF-8). The folder and the pattern name files: on Windows they
// come from the wide command line, so any folder can be named, also one whose name the ANSI
// code page cannot hold. So do the find and replacement texts: with --text they are matched
// as Unicode; without it they are spelled in the ANSI code page exactly, or refused.
std::vector<Text> UnicodeArguments(int argc, char** argv);
// FIND REPLACE [FIND REPLACE]... from the operands after FOLDER and PATTERN (indexes into argv),
// into arguments.inputs.pairs and shownPairs. -1 when they are good, else the exit status
// after naming what is wrong.
int PairsFromOperands(int argc, char** argv, const std::vector<int>& operands,
                      CliArguments& arguments);
// The same from a pairs file (pair_list.h).
int PairsFromFile(const Text& path, CliArguments& arguments);
