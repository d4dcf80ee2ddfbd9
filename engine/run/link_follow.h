// Links that follow a rename: with names replaced, a symbolic link of the tree whose target
// (or a folder on the way to it) the run renamed would be left pointing at nothing. A relative
// link whose target lies inside the run gets the new target, recorded for undo; any other is
// named, never left dangling in silence.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "name_change.h"
#include "platform.h"
#include "undo_record.h"

class LinkFollower {
  public:
    // A symbolic link the walk met (a file or a folder), by its path before any rename.
    void NoteLink(const Text& path);
    // A rename the run made (in a dry run: would make).
    void NoteRename(const NameChange& change);

    // What became of one link whose target was renamed.
    struct Followed {
        Text oldLink;  // its path as the walk met it
        Text link;     // its path now
        Text newText;  // the text it was given (or, in a dry run, would be); empty: none
        FileProblem problem = FileProblem::None;  // LinkRetargeted or LinkLeftDangling
        FileFailure failure;
    };
    // After every rename of the run under runFolder (its start folder, ending in a separator):
    // each noted link whose target was renamed, given its new target where it can be.
    void Follow(const Text& runFolder, bool dryRun, UndoRecord* undo,
                const std::function<void(const Followed&)>& tell) const;

  private:
    // The path that oldPath names after the run's renames (of it, and of folders above it).
    Text NewPathOf(const Text& oldPath) const;

    struct Link {
        Text given;     // as the walk met it
        Text absolute;  // from the root of the file system
    };
    std::vector<Link> links_;
    std::map<Text, Text> renamed_;  // old path (without a trailing separator) -> new name
};
