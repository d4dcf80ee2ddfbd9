// Choosing change by change from the command line (brennic-cli --interactive): before a file
// is rewritten, a dry pass shows each changed line to a question, and the answers choose which
// of the file's places the rewrite replaces.
#pragma once

#include <functional>

#include "preview.h"
#include "run_observer.h"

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

// Puts every changed line of one file to question, in the file's order, from a dry pass of the
// walk's rewriter, and chooses to replace only the places of the lines answered yes: what a
// RunObserver's ChoosePlaces answers for --interactive. A run that asks should also stop
// between files (RunInputs::stopBetweenFiles), so that a q takes no further file.
PlaceChoice AskLineByLine(const LineQuestion& question, const Text& path, FileRewriter& rewriter,
                          SourceFile& source);
