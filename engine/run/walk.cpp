// One walk's tools, and the treatment of each file it hands over.
#include "walk.h"

#include <set>

#include "ordered_diff.h"
#include "user_store.h"
#include "wildcard.h"

struct Walk::PendingFile {
    std::uint64_t order = 0;  // its place in the walk
    Text path;
    Text name;
    std::vector<NameCandidate>* candidates = nullptr;
    const ChosenFile* expected = nullptr;
    // What the worker found, read when the file is taken in.
    enum class Outcome { NotOpened, ChangedSincePreview, RunInput, Read } outcome;
    FileProblem problem = FileProblem::None;  // why it could not be opened
    FileFailure failure;
    std::uint64_t size = 0;
    FileIdentity identity;
    std::int64_t modified = 0;
    RewriteResult result;
    std::unique_ptr<OrderedDiff> diff;  // with a diff: this file's, in the walk's order
};

Walk::Walk(const RunOptions& options, RunState& state, RunObserver* observer)
    : options_(options), state_(state), observer_(observer) {
    if (observer_ && observer_->WantsDiff()) {
        diff_ = [observer](DiffLine kind, std::string_view text) {
            observer->DiffLineOut(kind, text);
        };
        diffPlaces_ = [observer](std::uint64_t first, std::uint64_t count) {
            observer->DiffPlacesOut(first, count);
        };
    }
    // A pattern never falls back to a literal text: options made without their rule get it
    // here, and a rule refused matches nothing (the run has checked the texts already).
    rule_ = options.rule;
    if (options.options.Any() && !rule_) {
        auto rule = std::make_shared<PatternRule>();
        PatternError error;
        if (!PatternRule::Prepare(options.pairs, options.options, *rule, error)) {
            rule->pattern.reset();
        }
        rule_ = std::move(rule);
    }
    std::size_t jobs = options.jobs == 0 ? FileWorkers::DefaultCount() : options.jobs;
    if (observer_ && observer_->ChoosesPlaces()) jobs = 1;
    workers_ = std::make_unique<FileWorkers>(jobs, PumpEvents);
    if (!options.switches.dryRun) workers_->KeepShortJobsToOneWorker();
    for (std::size_t worker = 0; worker < workers_->count(); ++worker) {
        auto rewriter = rule_ ? std::make_unique<FileRewriter>(*rule_)
                              : std::make_unique<FileRewriter>(options.pairs, options.mode);
        rewriter->SetDryRun(options.switches.dryRun);
        rewriter->SetWriteUnchanged(!options.switches.onlyChanged);
        rewriter->SetTellKind(observer_ && observer_->WantsFindings());
        rewriter->SetConvertTo(options.convert, options.toEncoding);
        rewriters_.push_back(std::move(rewriter));
    }
    if (options.replaceNames) {
        names_ = std::make_unique<NameReplacer>(options.pairs, options.mode, options.options);
    }
}

Walk::~Walk() {
    workers_.reset();  // the files in hand first: they use everything else
}

void Walk::KeepBackupsIn(const Text& folder) {
    RunLabel label;
    label.when = SecondsNow();
    label.runFolder = AbsolutePath(folder);
    if (!label.runFolder.empty() && label.runFolder.back() != kPathSeparator[0]) {
        label.runFolder += kPathSeparator;
    }
    label.pattern = options_.patternAsGiven;
    if (!options_.pairs.empty()) {
        // The default mode's texts are the ANSI code page's bytes; the history tells them as
        // text.
        const TextPair& first = options_.pairs.front();
        const bool ansi = options_.mode == MatchMode::AnsiBytes;
        label.find = ansi ? Utf8FromNarrow(first.find) : first.find;
        label.replacement = ansi ? Utf8FromNarrow(first.replacement) : first.replacement;
    }
    label.pairs = static_cast<std::int64_t>(options_.pairs.size());
    label.names = options_.replaceNames;
    if (options_.convert) label.convertTo = EncodingName(options_.toEncoding, AnsiCodePageNumber());
    RunObserver* observer = observer_;
    undo_ =
        std::make_unique<UndoRecord>(label, [observer](const HistoryEntry& entry, DropReason why) {
            if (observer) observer->HistoryDropped(entry, why);
        });
    for (auto& rewriter : rewriters_) rewriter->SetKeepsOldContent(true);
}

void Walk::NoteRunInput(const Text& path) {
    FileProblem problem;
    if (SourceHandle input = OpenSource(path, problem)) runInput_ = SourceIdentity(*input);
}

void Walk::Report(const Text& path, FileProblem problem, const FileFailure& failure) const {
    if (observer_ && problem != FileProblem::None) observer_->LeftAsItWas(path, problem, failure);
}

void Walk::Tell(const Text& path, FileProblem problem, const FileFailure& failure) const {
    Report(path, problem, failure);
    if (observer_ && observer_->WantsFindings() && problem != FileProblem::None) {
        FileFinding finding;
        finding.path = path;
        finding.problem = problem;
        finding.failure = failure;
        observer_->FileFound(finding);
    }
}

void Walk::HandFile(const Text& path, const Text& name, std::vector<NameCandidate>* candidates,
                    const ChosenFile* expected) {
    state_.currentFile = path;
    ++state_.filesSeen;
    auto file = std::make_unique<PendingFile>();
    file->path = path;
    file->name = name;
    file->candidates = names_ ? candidates : nullptr;
    file->expected = expected;
    file->order = nextOrder_++;
    std::shared_ptr<PendingFile> pending(std::move(file));
    workers_->Add({[this, pending](std::size_t worker, JobTurn& turn) {
                       // A wait for a held file sees this run's stop.
                       const ThreadStopScope stop(&state_);
                       Examine(*pending, *rewriters_[worker], turn, true);
                       NoteTreated(*pending);
                   },
                   [this, pending] { TakeIn(*pending); }});
}

void Walk::TellInTurn(const Text& path, FileProblem problem, const FileFailure& failure) {
    workers_->Add({[](std::size_t, JobTurn&) {},
                   [this, path, problem, failure] { Tell(path, problem, failure); }});
}

void Walk::ClearLeftTemporary(const Text& path) {
    if (options_.switches.dryRun) {
        TellInTurn(path, FileProblem::LeftTemporary);
    } else if (RemoveFile(path)) {
        TellInTurn(path, FileProblem::LeftTemporaryRemoved);
    }
}

void Walk::Finish() {
    workers_->Finish();
}

void Walk::HandleEvents() {
    PumpEvents();
    workers_->NoteEventsHandled();
}

// On a worker: everything that reads or writes the file.
void Walk::Examine(PendingFile& file, FileRewriter& rewriter, JobTurn& turn, bool mayRetry) {
    ClearFileFailure();
    SourceHandle source = OpenSource(file.path, file.problem);
    if (!source) {  // never read, so never written, and counted nowhere
        file.outcome = PendingFile::Outcome::NotOpened;
        file.failure = CausedBySystem(file.problem) ? LastFileFailure() : FileFailure();
        return;
    }
    file.identity = SourceIdentity(*source);
    file.size = SourceSize(*source);
    file.modified = SourceModified(*source);
    const ChosenFile* expected = file.expected;
    if (expected && (!(file.identity == expected->identity) || file.size != expected->size ||
                     file.modified != expected->modified)) {
        file.outcome = PendingFile::Outcome::ChangedSincePreview;
        return;
    }
    if (runInput_.valid && file.identity == runInput_) {
        file.outcome = PendingFile::Outcome::RunInput;
        return;
    }
    file.outcome = PendingFile::Outcome::Read;
    FileTerms terms;
    // The user's word on how it reads, by its name (or its whole path, as the results window
    // gives it): the last rule that matches.
    const Text name = file.path.substr(FolderPartLength(file.path));
    for (const EncodingRule& rule : options_.encodingOf) {
        if (rule.pattern == file.path || WildcardMatch(rule.pattern, name)) {
            terms.readAs = &rule.encoding;
        }
    }
    if (diff_) {
        file.diff = std::make_unique<OrderedDiff>(diff_, diffPlaces_, turn,
                                                  [&] { return ReachedAgain(file); });
        terms.diff = &file.diff->lines();
        terms.diffPlaces = file.diff->places();
        terms.diffName = file.path;
    }
    PreparedFile prepared = Prepare(file, rewriter, *source, terms);
    if (prepared.step == PreparedFile::Step::None) {
        file.result = std::move(prepared.result);
    } else if (!turn.Wait() || ReachedAgain(file)) {
        // Put in place in the walk's order; a file reached again (a link to one treated
        // before it) is never written twice.
        file.result = WithdrawPrepared(prepared);
    } else {
        file.result = CommitPrepared(*source, prepared, undo_.get(), options_.switches.keepTime);
    }
    // Out of room beside the other files in hand: once they have given way, alone.
    if (mayRetry && workers_->count() > 1 && !turn.gaveWay() &&
        file.result.problem == FileProblem::WriteFailed && IsOutOfRoom(file.result.failure)) {
        source.reset();
        if (turn.BeAlone()) Examine(file, rewriter, turn, false);
    }
}

// The rewrite of one file prepared: the places chosen from a preview, or by the observer, left.
PreparedFile Walk::Prepare(PendingFile& file, FileRewriter& rewriter, SourceFile& source,
                           FileTerms& terms) {
    const ChosenFile* expected = file.expected;
    if (expected || !observer_ || !observer_->ChoosesPlaces()) {
        terms.leave = expected ? &expected->placesToLeave : nullptr;
        return rewriter.Prepare(source, terms);
    }
    PlaceChoice choice = observer_->ChoosePlaces(file.path, rewriter, source);
    if (choice.stop) RequestStop(state_);
    PreparedFile dry;
    dry.result = std::move(choice.dry);
    if (!dry.result.read || dry.result.problem != FileProblem::None || dry.result.places == 0) {
        return dry;
    }
    if (choice.accepted == 0) {  // every place left: the file is not touched
        PreparedFile untouched;
        untouched.result.read = true;
        return untouched;
    }
    terms.leave = &choice.leave;
    return rewriter.Prepare(source, terms);
}

// A file treated (or reached again) keeps its identity, and a rewritten one that of its new
// file, so that a link met later leads to neither as to an untreated file.
void Walk::NoteTreated(const PendingFile& file) {
    if (file.outcome != PendingFile::Outcome::Read) return;
    std::lock_guard<std::mutex> guard(treatedLock_);
    for (const FileIdentity& identity : {file.identity, file.result.nowInPlace}) {
        if (!identity.valid) continue;
        auto [at, added] = treatedFirstBy_.emplace(identity, file.order);
        if (!added && file.order < at->second) at->second = file.order;
    }
}

// Files may be done out of the walk's order; whether one is reached again is asked only
// once every file before it is done, so the answer is the one a walk of one file at a time
// gives.
bool Walk::ReachedAgain(const PendingFile& file) {
    std::lock_guard<std::mutex> guard(treatedLock_);
    const auto at = treatedFirstBy_.find(file.identity);
    return at != treatedFirstBy_.end() && at->second < file.order;
}

// On the walk's thread, in the order the files were handed over.
void Walk::TakeIn(PendingFile& file) {
    const Text& path = file.path;
    switch (file.outcome) {
        case PendingFile::Outcome::NotOpened:
            // With names replaced, a link may lead nowhere only for now (the run renamed its
            // target): it is named once the links are followed, as what it is then.
            if (file.problem == FileProblem::BrokenLink && names_) {
                brokenLinks_.push_back({path, file.failure});
                break;
            }
            Tell(path, file.problem, file.failure);
            break;
        case PendingFile::Outcome::ChangedSincePreview:
            Tell(path, FileProblem::ChangedSincePreview);
            break;
        case PendingFile::Outcome::RunInput:
            Report(path, FileProblem::RunInput);
            return;  // keeps its content and its name
        case PendingFile::Outcome::Read:
            if (ReachedAgain(file)) break;
            if (file.diff) file.diff->Show();
            const RewriteResult& result = file.result;
            // A file to convert that was left is named like one holding a match.
            if (!result.read || result.places > 0 || result.conversionDue) {
                Report(path, result.problem, result.failure);
            }
            if (observer_ && observer_->WantsFindings() &&
                (result.places > 0 || result.converted || result.problem != FileProblem::None)) {
                FileFinding finding;
                static_cast<RewriteResult&>(finding) = result;
                finding.path = path;
                finding.size = file.size;
                finding.identity = file.identity;
                finding.modified = file.modified;
                observer_->FileFound(finding);
            }
            if (!result.read) break;
            if (result.places > 0) {
                state_.filesMatched += 1;
                state_.placesReplaced += result.places;
                std::vector<std::int64_t>& pairs = state_.pairPlaces;
                if (result.pairPlaces.empty() && !pairs.empty()) pairs[0] += result.places;
                for (std::size_t p = 0; p < result.pairPlaces.size() && p < pairs.size(); ++p) {
                    pairs[p] += result.pairPlaces[p];
                }
            }
            if (result.replaced && result.places > 0) state_.filesReplaced += 1;
            if (result.converted) state_.filesConverted += 1;
            if (result.replaced && undo_ && !result.backupKept) {
                Report(path, FileProblem::NotBackedUp, result.backupFailure);
            }
            break;
    }
    if (file.candidates) file.candidates->push_back({file.name, false});
}

// Counts each item renamed (or, in a dry run, that would be) and tells the observer.
void Walk::TellNameChange(const NameChange& change) {
    links_.NoteRename(change);
    if (change.left == NameLeft::No) {
        if (change.isFolder) {
            state_.foldersRenamed += 1;
        } else {
            state_.filesRenamed += 1;
        }
    }
    if (observer_) observer_->NameChanged(change);
}

void Walk::FollowLinks(const Text& runFolder) {
    std::set<Text> followed;
    links_.Follow(runFolder, options_.switches.dryRun, undo_.get(),
                  [&](const LinkFollower::Followed& link) {
                      followed.insert(AbsolutePath(link.oldLink));
                      Tell(link.link, link.problem, link.failure);
                  });
    for (const auto& [path, failure] : brokenLinks_) {
        if (!followed.count(AbsolutePath(path))) Tell(path, FileProblem::BrokenLink, failure);
    }
    brokenLinks_.clear();
}

void Walk::RenameItems(const Text& folder, const std::vector<NameCandidate>& candidates) {
    if (!names_ || candidates.empty() || StopRequested()) return;
    ChangeNames(folder, NewNames(folder, candidates, *names_), options_.switches.dryRun,
                undo_.get(), [this](const NameChange& change) { TellNameChange(change); });
}

void Walk::GiveChosenNames(const std::vector<NameChange>& names) {
    // The names in the order the preview found them (a folder's items before the folder),
    // each folder's together so that they are checked against each other again.
    for (std::size_t first = 0; first < names.size();) {
        std::size_t end = first + 1;
        while (end < names.size() && names[end].folder == names[first].folder) ++end;
        std::vector<NameChange> changes(names.begin() + static_cast<std::ptrdiff_t>(first),
                                        names.begin() + static_cast<std::ptrdiff_t>(end));
        for (NameChange& change : changes) change.left = NameLeft::No;
        ChangeNames(names[first].folder, changes, options_.switches.dryRun, undo_.get(),
                    [this](const NameChange& change) { TellNameChange(change); });
        first = end;
    }
}
