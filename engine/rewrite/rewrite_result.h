// What the rewrite of one file found and did, as the walk counts and reports it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform.h"
#include "text_spelling.h"

struct RewriteResult {
    FileProblem problem = FileProblem::None;
    // What the system said, for a problem that a failed system call caused.
    FileFailure failure;
    // The read went through to the file's end: places counts its matches, which the run
    // counts also when the new content could not be put in place.
    bool read = false;
    std::int64_t places = 0;
    std::vector<std::int64_t> pairPlaces;  // by pair, when a run has more than one
    // The new content is in place (or, in a dry run, would be allowed to be).
    bool replaced = false;
    FileIdentity nowInPlace;            // the file at the path afterwards, when it is a new one
    bool backupKept = false;            // its old content is kept for undo
    FileFailure backupFailure;          // not kept: the system's reason, where it gave one
    TextKind kind = TextKind::Unknown;  // told for a file that holds a match, in a dry run
    // Written in the run's new encoding (or, in a dry run, would be), from this one.
    bool converted = false;
    Encoding convertedFrom = Encoding::Utf8;
    // A conversion was due, whether it went through or the file was left (problem says why).
    bool conversionDue = false;
    // Converted, but its text declares another encoding than the new one (DeclaredEncoding).
    Text declares;
    // The commit gate said no: nothing was written in place.
    bool withdrawn = false;
};
