// The command line's words for a file left as it was: the state the run found it in, or the
// step that failed and what the system said.
#pragma once

#include "platform.h"

// Why a file was left as it was, and whether that makes the run incomplete.
const char* ProblemText(FileProblem problem, bool& incomplete);
// "cannot make a file in this folder: Permission denied"; empty without a failed step.
Text FailureText(const FileFailure& failure);
// The reason a run prints for a file left: the failed step and the system's words where a
// system call failed, otherwise ProblemText.
Text LeftReason(FileProblem problem, const FileFailure& failure, bool& incomplete);

struct NameChange;
// Why an item keeps its name although the run's texts change it ("another item of the folder
// is named \"b.txt\" already").
Text NameLeftText(const NameChange& change);
