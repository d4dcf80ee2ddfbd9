// Choosing change by change from the command line (brennic-cli --interactive): before a file
// is rewritten, a dry pass shows each changed line to a question, and the answers choose which
// of the file's places the rewrite replaces.
#pragma once

#include <functional>

#include "preview.h"

enum class LineAnswer {
    Replace,      // y: this line's places
    Leave,        // n: not this line's
    ReplaceRest,  // a: this line and every later one of the file
    LeaveRest,    // d: none of the rest of the file
    Quit,         // q: none of the rest; the file gets the lines accepted so far, then stop
};
// change: the line where a change begins (its places), and the lines that show the rest of it
// (a change across line ends, or a replacement that holds a line break).
using LineQuestion =
    std::function<LineAnswer(const Text& path, const std::vector<PreviewLine>& change)>;

// Puts every changed line of the walks that follow to question (in each file's order), and
// replaces only the places of the lines answered yes. Empty turns it off.
void SetLineQuestion(LineQuestion question);
