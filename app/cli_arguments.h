// brennic-cli's command line: the options, the operands, and the pairs they give (from the
// arguments or a pairs file).
#pragma once

#include "cli_command.h"

// Fills arguments from the command line. Answers -1 when the run (or the undo) is to go on,
// else the exit status, after printing what was asked (--help, --version) or what is wrong
// (to standard error, nothing touched).
int ParseArguments(int argc, char** argv, CliArguments& arguments);
