// One walk's tools, made once from the run's inputs, and the treatment of each file the walk
// hands over: read, replaced and written by the workers side by side (file_workers.h), then
// counted, reported and told in the walk's order on the walk's own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "file_rewrite.h"
#include "file_rules.h"
#include "file_workers.h"
#include "link_follow.h"
#include "name_change.h"
#include "platform.h"
#include "run_observer.h"
#include "run_plan.h"
#include "run_state.h"
#include "undo_record.h"

class Walk {
  public:
    // options.jobs: files at once, 0 for the machine's processors; an observer that chooses
    // places asks about one file at a time, so with one there is one job. options, state and
    // observer outlive the walk.
    Walk(const RunOptions& options, RunState& state, RunObserver* observer);
    ~Walk();
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // Keeps the old content of every rewritten file for undo, as an entry of the history
    // begun at the run's first change; folder: where the run starts.
    void KeepBackupsIn(const Text& folder);
    // Names replaced: a symbolic link the walk met, and, after every rename, the links whose
    // target was renamed, followed (link_follow.h) and named.
    void NoteLink(const Text& path) { links_.NoteLink(path); }
    void FollowLinks(const Text& runFolder);
    // Whether the run began an undo record of its own (it changed something it keeps).
    bool BeganUndoRecord() const { return undo_ && undo_->Started(); }
    std::int64_t HistoryNumber() const { return undo_ ? undo_->number() : 0; }
    // The run's own input file, never rewritten: reported as FileProblem::RunInput.
    void NoteRunInput(const Text& path);
    // Hands the file at path over. What it gives is counted in the state, reported and told
    // in the order of the calls; with names replaced, name (when given) is added to candidates
    // then, which must live until Finish. expected: a file chosen from a preview, which must
    // still be as the preview saw it.
    void HandFile(const Text& path, const Text& name, std::vector<NameCandidate>* candidates,
                  const ChosenFile* expected = nullptr);
    // Names a folder (or another item) the walk had to leave, in its place in the walk's
    // order: after every file handed over before it, whatever the number of workers.
    void TellInTurn(const Text& path, FileProblem problem, const FileFailure& failure = {});
    // A temporary file that a killed run left at path (IsLeftTemporaryName): removed and
    // named; in a dry run only named.
    void ClearLeftTemporary(const Text& path);
    // Waits until every file handed over has been taken in (after a stop: the files in hand).
    void Finish();
    // PumpEvents, for the walk's own pumps at folder entries.
    void HandleEvents();
    // The new names of a folder's items, after their contents and everything below them.
    void RenameItems(const Text& folder, const std::vector<NameCandidate>& candidates);
    // Renames chosen from a preview, in its order (walker.h).
    void GiveChosenNames(const std::vector<NameChange>& names);

    const RunOptions& options() const { return options_; }
    RunState& state() const { return state_; }
    bool StopRequested() const { return state_.StopRequested(); }
    bool replacesNames() const { return names_ != nullptr; }
    std::set<FileIdentity> foldersEntered;

  private:
    struct PendingFile;
    void Examine(PendingFile& file, FileRewriter& rewriter, JobTurn& turn, bool mayRetry);
    PreparedFile Prepare(PendingFile& file, FileRewriter& rewriter, SourceFile& source,
                         FileTerms& terms);
    void TakeIn(PendingFile& file);
    void NoteTreated(const PendingFile& file);
    bool ReachedAgain(const PendingFile& file);
    void Report(const Text& path, FileProblem problem, const FileFailure& failure = {}) const;
    void Tell(const Text& path, FileProblem problem, const FileFailure& failure = {}) const;
    void TellNameChange(const NameChange& change);

    const RunOptions& options_;
    RunState& state_;
    RunObserver* const observer_;              // null: nobody is told
    std::shared_ptr<const PatternRule> rule_;  // with a pattern option
    // The diff the observer asked for, as the rewriter and OrderedDiff take it.
    DiffOutput diff_;
    DiffPlaces diffPlaces_;
    std::vector<std::unique_ptr<FileRewriter>> rewriters_;  // one per worker
    std::unique_ptr<UndoRecord> undo_;
    std::unique_ptr<NameReplacer> names_;  // with names replaced too
    LinkFollower links_;
    std::vector<std::pair<Text, FileFailure>> brokenLinks_;  // named after FollowLinks
    // The identities of the files treated, each with the first file in the walk's order that
    // had it (the file itself, or the new file put in its place).
    std::mutex treatedLock_;
    std::map<FileIdentity, std::uint64_t> treatedFirstBy_;
    std::uint64_t nextOrder_ = 0;
    FileIdentity runInput_;
    std::unique_ptr<FileWorkers> workers_;  // last: its threads end before the rest goes
};
