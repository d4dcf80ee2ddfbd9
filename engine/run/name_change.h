// New names for the files and folders of a walk: the run's find texts replaced in each name,
// as Unicode text whatever the files' mode, and the new names given only where they can be:
// one by one, never forced, each refusal named.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "chunk_replacer.h"
#include "file_rewrite.h"
#include "pattern_rule.h"
#include "platform.h"
#include "undo_record.h"

// Why an item keeps its name although the run's texts change it.
enum class NameLeft {
    No,        // renamed (or, in a dry run, would be)
    Invalid,   // the new name cannot be given on this platform (NameChange::problem says why)
    Taken,     // another item of the folder has that name already
    Shared,    // another item of the folder would get the same name
    Failed,    // the system refused the rename (NameChange::failure says why)
    Changed,   // chosen from a preview, but no longer there under its old name
    NoRecord,  // the undo record could not be written, so it is not renamed
};

struct NameChange {
    Text folder;  // ending in a separator
    Text oldName;
    Text newName;
    bool isFolder = false;
    NameLeft left = NameLeft::No;
    NameProblem problem = NameProblem::None;
    Text problemDetail;  // the character refused
    FileFailure failure;
    Text OldPath() const { return folder + oldName; }
    Text NewPath() const { return folder + newName; }
};

// The run's pairs applied to a name: literal texts, several pairs, or a pattern, each with the
// options of the run (ignore case, whole words, preserved case).
class NameReplacer {
  public:
    NameReplacer(const std::vector<TextPair>& pairs, MatchMode mode, const PatternOptions& options);
    ~NameReplacer();
    NameReplacer(const NameReplacer&) = delete;
    NameReplacer& operator=(const NameReplacer&) = delete;
    // True, with the new name, when the texts change name.
    bool Replace(const Text& name, Text& newName);

  private:
    PatternRule rule_;
    std::unique_ptr<ChunkReplacer> replacer_;
};

// One item of a folder that the walk treated or entered, which may get a new name.
struct NameCandidate {
    Text name;
    bool isFolder = false;
};

// Gives the items of folder their new names, after every check, in their order: refused when
// the name cannot be given, is taken by another item, or would be given to two. In a dry run
// nothing is renamed. Each rename is recorded in undo (when given) before it happens. Every
// change, made or left, is told to observer.
void ChangeNames(const Text& folder, const std::vector<NameChange>& changes, bool dryRun,
                 UndoRecord* undo, const std::function<void(const NameChange&)>& observer);
// The changes the replacer makes to candidates' names (items whose name stays are left out).
std::vector<NameChange> NewNames(const Text& folder, const std::vector<NameCandidate>& candidates,
                                 NameReplacer& replacer);
