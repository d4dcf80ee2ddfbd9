// A run's inputs made one plan, once, before the walk: where it starts, which files it treats,
// what it replaces and how. The walk and every file it treats work from the plan; nothing of
// the inputs is read or split again on the way.
#pragma once

#include <vector>

#include "file_rewrite.h"
#include "file_rules.h"
#include "pattern.h"
#include "text.h"
#include "transcoder.h"

struct RunInputs;

struct RunPlan {
    // The folder the walk starts in, with separators of the platform and one at its end; the
    // undo folder goes here.
    Text startFolder;
    // What the folder search of each folder asks for; empty when the rules are a list, which
    // is matched on every name.
    Text filePattern;
    FileRules rules;
    std::vector<TextPair> pairs;  // never empty: find and replacement when no pairs were given
    MatchMode mode = MatchMode::AnsiBytes;
    PatternOptions options;
    bool recurse = true;
    bool replaceNames = false;
    bool convert = false;
    Encoding toEncoding = Encoding::Utf8;
    // Files treated at once; 0: as many as the machine has logical processors.
    std::size_t jobs = 0;
};

enum class PlanProblem { None, InvalidPattern, InvalidFileList };

// The plan of inputs. A conversion matches its texts as text, and one without any find text
// only converts (no pattern option is left to apply). InvalidPattern fills patternError;
// InvalidFileList fills listProblem with the item refused.
PlanProblem MakeRunPlan(const RunInputs& inputs, RunPlan& plan, PatternError& patternError,
                        Text& listProblem);
