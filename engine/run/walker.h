// The recursive walk of a replacement run.
#pragma once

#include <vector>

#include "name_change.h"
#include "run_observer.h"
#include "run_plan.h"
#include "run_state.h"
#include "text.h"

// The walk of a run's options (run_plan.h): every file of the start folder that the file
// pattern (or the list of rules) chooses, then, with options.recurse, every subfolder the same
// way, depth-first. Its counts go to state, what it finds to observer (when given). Pumps
// events at each folder entry and answers false only when a stop was already requested at
// the first entry.
//
// Rules of the walk:
// - The folder listing is taken whole before the first file of a folder is rewritten, so a
//   temporary file or a file renamed into place is never handed to the walk.
// - Links to folders (symbolic links, junctions) are not entered, and no folder is entered
//   twice (compared by file identity), so no link or mount can make the walk loop.
// - A file reached twice (a link to a file already treated) is not treated again.
// - A file that cannot be read is never written and counts nowhere.
// - A folder named ".brennic-undo" (old versions kept for undo) is never entered, and neither
//   is a folder of version control (.git, .svn, ...; file_rules.h) unless the rules ask for
//   them; a file of such a name is never treated. The start folder itself is always walked.
// - Every path is the listed folder's own text joined with the entry name: the walk never
//   re-splits a path it built.
//
// It also:
// - with options.replaceNames replaces the find texts in names too (name_change.h): of the
//   files the walk treats and of the folders it enters (never the start folder), each
//   folder's items once everything in the folder is done, so every path stays valid while
//   it is used; counted in state.filesRenamed and foldersRenamed;
// - with options.convert writes every text file not in options.toEncoding yet in it
//   (file_rewrite.h), counted in state.filesConverted;
// - with rules that are a list (file_rules.h) is matched on every name of each folder; what
//   the rules leave is counted in state.rulesLeft.
bool ReplaceInFolder(const RunOptions& options, RunState& state, RunObserver* observer = nullptr);

// Treats exactly these files as a walk would (the same safe rewrite, counts and undo, the undo
// folder in the start folder). A file whose identity, size or modification time is not what the
// preview saw is left as it is (FileProblem::ChangedSincePreview). Pumps events after each file
// and stops there when asked; false when a stop was pending at the start. names: renames chosen
// from the preview, in its order; each is checked again and given only where the item is still
// there under its old name.
bool ReplaceInChosenFiles(const RunOptions& options, const std::vector<ChosenFile>& files,
                          RunState& state, RunObserver* observer = nullptr,
                          const std::vector<NameChange>& names = {});
