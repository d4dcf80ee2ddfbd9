// The undo layer, over the platform layer: the record of a run and the undo that reads it.
// Undo of a run: the old content of every file it rewrote is kept without copying it (the
// swap gives the original a second name in the run's undo folder), and a record says which
// file each backup belongs to and what the run left there. Undo puts back each file whose
// content is still what the run left, and leaves (and names) every other.
//
// The record is an entry of the history (history.h), begun at the run's first change; no walk
// ever enters a folder where old versions are kept. The record is written before each swap
// and completed after it, line by line, so a killed run can be undone too.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "history.h"
#include "platform.h"
#include "record_format.h"

// A 64-bit checksum of a file's content, fed in pieces of any size.
class ContentChecksum {
  public:
    void Add(std::string_view bytes);
    std::uint64_t Value() const;

  private:
    void Mix(std::uint64_t word);
    std::uint64_t state_ = 0x6A09E667F3BCC908ull;
    std::uint64_t length_ = 0;
    unsigned char partial_[8] = {};
    std::size_t partialLength_ = 0;
};

// Adds the first length bytes of the file that source has open; false when they cannot all
// be read.
bool AddSourceBytes(SourceFile& source, std::uint64_t length, ContentChecksum& sum);

// The record of one run that keeps backups: an entry of the history (history.h), begun at
// the run's first change.
class UndoRecord {
  public:
    // label: what the run is (its run folder ending in the separator); dropped: told of each
    // entry of the history the rules drop on the way.
    UndoRecord(const RunLabel& label, DropReport dropped);
    UndoRecord(const UndoRecord&) = delete;
    UndoRecord& operator=(const UndoRecord&) = delete;

    // Right before the swap of the file at path, whose old content has oldSize bytes and
    // whose new content has newSize bytes with checksum: records the swap to come and answers
    // where the original is to be kept. Empty when no backup is kept for it: the volume has
    // too little room left for old versions even after the oldest entries kept there are
    // dropped (then no more are kept for the rest of the run), no place on the file's volume
    // can be written, or the record cannot.
    Text PrepareBackup(const Text& path, std::uint64_t oldSize, std::uint64_t newSize,
                       std::uint64_t checksum);
    // After that swap: the file now in place, or nothing kept when the backup was not made.
    void Commit(const SwapBackup& backup, const FileIdentity& nowInPlace);

    // Right before a file or folder is renamed: records the rename to come (its identity, to
    // find it again); false when the record cannot be written, and then it is not renamed.
    bool PrepareRename(const Text& oldPath, const Text& newPath, const FileIdentity& item);
    // After that rename went through (or a link's new text, below).
    void CommitRename();
    // Right before the symbolic link at path is given newText in place of oldText (its target
    // was renamed): records it, so that undo gives the old text back; false when the record
    // cannot be written, and then the link is left as it is.
    bool PrepareRelink(const Text& path, const Text& oldText, const Text& newText);

    bool KeptAny() const { return kept_ > 0; }
    // Whether this run began an entry of its own (a run that changes nothing adds none).
    bool Started() const { return record_ != nullptr; }
    // The folder of the run's entry (its record), once begun.
    const Text& folder() const { return folder_; }
    // Its number in the history; 0 before it begins or where it is kept in the run's folder.
    std::int64_t number() const { return number_; }
    // Why the record could not be written, in the system's words (step None: it could, or
    // the volume had no room left for old versions).
    const FileFailure& failure() const { return failure_; }

  private:
    bool OpenRecord();
    // The folder on the volume of fileFolder where the old version of a file of it can be
    // given a second name; empty when there is none.
    Text BackupFolderFor(const Text& fileFolder);
    RunLabel label_;
    DropReport dropped_;
    Text folder_;     // the entry's folder, ending in the separator
    Text entryName_;  // its name in the history folder ("7"), for the folders on other volumes
    std::int64_t number_ = 0;
    AppendHandle record_;
    std::map<Text, Text> backupFolders_;  // by the folder of a file: where its original goes
    std::int64_t next_ = 0;
    std::int64_t kept_ = 0;
    bool givenUp_ = false;
    bool recordFailed_ = false;
    FileFailure failure_;
};
