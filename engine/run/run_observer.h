// What a run tells its front end as it goes, file by file: the interface a window, a preview,
// the questions of --interactive and the command line each implement, handed to the run
// that tells them. It is told in the walk's order and never from two threads at once: on the
// thread that runs the walk, except the lines of a diff past OrderedDiff::kKept bytes, which
// go on from the worker of their file once every file before it has been taken in, and the
// choice of places, asked on the worker of its file (a run that chooses has one, which is the
// walk's own thread).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "file_diff.h"
#include "file_rewrite.h"
#include "history.h"
#include "name_change.h"
#include "platform.h"
#include "rewrite_result.h"
#include "text.h"

// What the walk found in one file: one that holds a match (rewritten or not), or one that
// was left for a reason (problem, and failure where the system said why): its rewrite's result
// with the file's path and what it was when it was opened (not known for one that could not be
// opened).
struct FileFinding : RewriteResult {
    Text path;
    std::uint64_t size = 0;
    FileIdentity identity;
    std::int64_t modified = 0;
};

// A file chosen from a preview, as the preview saw it.
struct ChosenFile {
    Text path;
    std::uint64_t size = 0;
    FileIdentity identity;
    std::int64_t modified = 0;
    // Matches the user chose to leave, by their order in the file as the preview found them
    // (PreviewLine::firstPlace), ascending; every other match is replaced.
    std::vector<PlaceRange> placesToLeave = {};
};

// What a chooser of places made of one file (line_choice.h): its dry pass, the places to
// leave, how many it accepted, and whether the walk stops after this file.
struct PlaceChoice {
    RewriteResult dry;
    std::vector<PlaceRange> leave;
    std::uint64_t accepted = 0;
    bool stop = false;
};

// Every method does nothing unless a front end says otherwise.
class RunObserver {
  public:
    virtual ~RunObserver() = default;

    // A matching file left as it was although it should not be: one that could not be opened
    // or read, and one holding the text that could not be rewritten (or, in a dry run, would
    // not be allowed to be). failure says what the system answered, where a call failed.
    virtual void LeftAsItWas(const Text& /*path*/, FileProblem /*problem*/,
                             const FileFailure& /*failure*/) {}
    // Told of every file that holds a match or was converted, and every file left for a
    // reason, when WantsFindings (which also has a dry run tell each file's TextKind).
    virtual bool WantsFindings() const { return false; }
    // An entry of the history dropped by its rules as this run begins its own (or makes room
    // for an old version on a volume): told on the thread of the file in hand.
    virtual void HistoryDropped(const HistoryEntry& /*entry*/, DropReason /*why*/) {}
    virtual void FileFound(const FileFinding& /*finding*/) {}
    // Every rename made, that a dry run would make, or left (with its reason).
    virtual void NameChanged(const NameChange& /*change*/) {}
    // The changes of every file the run rewrites (or a dry run would) as a unified diff, the
    // file named by its path, and which replacements each change holds (file_diff.h).
    virtual bool WantsDiff() const { return false; }
    virtual void DiffLineOut(DiffLine /*kind*/, std::string_view /*text*/) {}
    virtual void DiffPlacesOut(std::uint64_t /*first*/, std::uint64_t /*count*/) {}
    // Chooses, before each file is rewritten, which of its places to leave, from a dry pass
    // of the walk's rewriter (FileRewriter::DryPass). A run that chooses treats one file at
    // a time.
    virtual bool ChoosesPlaces() const { return false; }
    virtual PlaceChoice ChoosePlaces(const Text& /*path*/, FileRewriter& /*rewriter*/,
                                     SourceFile& /*source*/) {
        return {};
    }
};
