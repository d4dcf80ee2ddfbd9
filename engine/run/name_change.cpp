// New names for the items of a folder.
#include "name_change.h"

#include "pairs_replace.h"
#include "pattern_replacer.h"
#include "stream_replace.h"

namespace {

// A name is short: a small chunk is enough, and a longer name is fed in pieces.
constexpr std::size_t kNameChunk = 4096;

// Builds a new name from the replacer's output. Begin keeps the unchanged leading bytes of the
// original name, and Write appends the rest. It holds references only, so it must not outlive name
// or out.
class NameOutput : public ReplaceOutput {
  public:
    NameOutput(const Text& name, Text& out) : name_(name), out_(out) {}
    bool Begin(std::uint64_t prefixLength) override {
        // assign overwrites whatever newName held, so nothing from an earlier name or call is
        // carried over.
        out_.assign(name_, 0, static_cast<std::size_t>(prefixLength));
        return true;
    }
    bool Write(std::string_view bytes) override {
        out_.append(bytes);
        return true;
    }

  private:
    const Text& name_;
    Text& out_;
};

// Names are Unicode: find texts of the ANSI code page are read as the user typed them.
std::vector<TextPair> UnicodePairs(const std::vector<TextPair>& pairs, MatchMode mode) {
    std::vector<TextPair> unicode;
    for (const TextPair& pair : pairs) {
        if (mode == MatchMode::Unicode) {
            unicode.push_back(pair);
        } else {
            unicode.push_back({Utf8FromNarrow(pair.find), Utf8FromNarrow(pair.replacement)});
        }
    }
    return unicode;
}

}  // namespace

NameReplacer::NameReplacer(const std::vector<TextPair>& pairs, MatchMode mode,
                           const PatternOptions& options) {
    const std::vector<TextPair> unicode = UnicodePairs(pairs, mode);
    if (options.Any()) {
        PatternError error;
        // A pattern that fails to prepare, or prepares to no pattern, leaves replacer_ null.
        // Replace then returns false for every name, and the PatternError is dropped.
        if (!PatternRule::Prepare(unicode, options, rule_, error) || !rule_.pattern) return;
        auto pattern = std::make_unique<PatternReplacer>(*rule_.pattern, rule_.replacements,
                                                         TextUnits::Utf8, 0, kNameChunk);
        pattern->SetCaseFollowsMatch(rule_.caseFollowsMatch);
        replacer_ = std::move(pattern);
    } else if (unicode.size() == 1) {
        // A single pair whose find text is empty also leaves replacer_ null, so no name changes.
        if (unicode[0].find.empty()) return;
        replacer_ =
            std::make_unique<StreamReplacer>(unicode[0].find, unicode[0].replacement, kNameChunk);
    } else {
        // Any other number of pairs goes to a PairsReplacer, all matched in one pass.
        replacer_ = std::make_unique<PairsReplacer>(unicode, kNameChunk);
    }
}

NameReplacer::~NameReplacer() = default;

// Reuses the one replacer for every name: Start resets it, then the name is copied into ReadSpace
// in pieces no larger than ReadCapacity, and the piece that reaches the name's end is flagged as
// the last. The do-while makes even an empty name get one Consume call, with a piece of 0 bytes
// marked last.
bool NameReplacer::Replace(const Text& name, Text& newName) {
    if (!replacer_) return false;
    NameOutput output(name, newName);
    replacer_->Start();
    std::size_t at = 0;
    do {
        const std::size_t piece = std::min(replacer_->ReadCapacity(), name.size() - at);
        if (piece > 0) name.copy(replacer_->ReadSpace(), piece, at);
        at += piece;
        replacer_->Consume(piece, at == name.size(), output);
    } while (at < name.size());
    // A name counts as changed only when at least one place matched, the stream did not fail and
    // the result differs. A pair whose replacement equals its find text therefore yields false.
    return replacer_->places() > 0 && replacer_->failure() == StreamFailure::None &&
           newName != name;
}

std::vector<NameChange> NewNames(const Text& folder, const std::vector<NameCandidate>& candidates,
                                 NameReplacer& replacer) {
    std::vector<NameChange> changes;
    for (const NameCandidate& candidate : candidates) {
        NameChange change;
        if (!replacer.Replace(candidate.name, change.newName)) continue;
        change.folder = folder;
        change.oldName = candidate.name;
        change.isFolder = candidate.isFolder;
        changes.push_back(std::move(change));
    }
    return changes;
}

void ChangeNames(const Text& folder, const std::vector<NameChange>& given, bool dryRun,
                 UndoRecord* undo, const std::function<void(const NameChange&)>& observer) {
    if (given.empty()) return;
    // Works on a copy, so the caller's list keeps its left fields. The verdicts below are written
    // only into the copy.
    std::vector<NameChange> changes = given;
    // Every name the folder has now, files and folders, whatever the walk treats.
    std::vector<Text> present;
    for (const int filter : {0, kFolderAttribute}) {
        SearchState search;
        FolderEntry entry;
        // The first call starts a search with folder + "*", and later calls pass an empty text to
        // continue the same search state.
        for (bool more = FindNextEntry(TextJoin({folder, "*"}), filter, search, entry); more;
             more = FindNextEntry(Text(), filter, search, entry)) {
            if (entry.name != "." && entry.name != "..") present.push_back(entry.name);
        }
    }
    for (NameChange& change : changes) {
        change.problem = NewNameProblem(folder, change.newName, change.problemDetail);
        if (change.problem != NameProblem::None) {
            change.left = NameLeft::Invalid;
            continue;
        }
        // The item's own old name is skipped, so an item is never blocked by itself.
        for (const Text& name : present) {
            if (name != change.oldName && SameEntryName(name, change.newName)) {
                change.left = NameLeft::Taken;
            }
        }
    }
    // Compares every pair of changes. For example, a→x and b→x are both marked Shared, which
    // overrides an earlier Invalid or Taken.
    for (std::size_t a = 0; a < changes.size(); ++a) {
        for (std::size_t b = a + 1; b < changes.size(); ++b) {
            if (SameEntryName(changes[a].newName, changes[b].newName)) {
                changes[a].left = changes[b].left = NameLeft::Shared;
            }
        }
    }
    for (NameChange& change : changes) {
        // Only changes still marked No are acted on, and only outside a dry run. The steps run in
        // order: check the old path still exists, prepare the undo record, then rename, then
        // commit. A refused rename leaves the prepared record uncommitted.
        if (change.left == NameLeft::No && !dryRun) {
            FileIdentity item;
            if (!EntryIdentity(change.OldPath(), item)) {
                change.left = NameLeft::Changed;
            } else if (undo && !undo->PrepareRename(change.OldPath(), change.NewPath(), item)) {
                change.left = NameLeft::NoRecord;
            } else {
                ClearFileFailure();
                if (GiveEntryName(change.OldPath(), change.NewPath())) {
                    if (undo) undo->CommitRename();
                } else {
                    change.left = NameLeft::Failed;
                    change.failure = LastFileFailure();
                }
            }
        }
        // The observer hears every change, whether renamed, left, or dry-run.
        if (observer) observer(change);
    }
}
