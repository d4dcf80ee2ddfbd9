// Where the pairs of a run of several come from: a pairs file (one pair a line, the find text
// and its replacement separated by a tab) or the lines of the window's two text boxes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "text.h"

// Why a list of pairs was refused: the line (1-based, 0 for the whole) and what is wrong.
struct PairListProblem {
    std::size_t line = 0;
    std::string what;
    // Two texts of unequal numbers of lines: how many each has.
    std::size_t findLines = 0, replacementLines = 0;
};

// Reads a pairs file written in any of the encodings people save text in: UTF-8 with or
// without a BOM, UTF-16 after its BOM, or the ANSI code page (GBK). The pairs come out as
// UTF-8; empty lines are skipped, line ends (LF, CR LF) are not part of the texts. The first
// tab ends the find text; the replacement is the rest of the line. False, with problem, for a
// file that cannot be read, a line without a tab or with an empty find text, or no pair.
bool ReadPairsFile(const Text& path, std::vector<TextPair>& pairs, PairListProblem& problem);
// The same rules for a text already in hand (the file's content, as UTF-8).
bool PairsFromLines(const std::string& text, std::vector<TextPair>& pairs,
                    PairListProblem& problem);

// Line i of finds pairs with line i of replacements (line ends CR LF or LF). Trailing empty
// lines of either are not counted. False when the numbers of lines differ (problem.line 0) or
// a find line is empty (its number).
bool PairsFromTwoTexts(const std::string& finds, const std::string& replacements,
                       std::vector<TextPair>& pairs, PairListProblem& problem);
