// brennic-cli --interactive: each changed line shown as --diff shows it, and a question.
#pragma once

#include <functional>

#include "line_choice.h"

// Shows each line on standard output (in colour when colour) and reads the answer, a line of
// standard input each: y, n, a, d or q. Anything else asks again; the end of the input
// answers q. beforePrinting clears what the command line shows on its own line (progress).
LineQuestion TerminalQuestion(bool colour, std::function<void()> beforePrinting);
