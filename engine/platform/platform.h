// The platform layer, over the text layer: every call to the operating system goes through it,
// and it is the only part of the engine that includes <windows.h> or POSIX headers.
// One header for both platforms, with the Windows and the POSIX side of each service side by
// side: platform_*.cpp (paths, folder search, the pump; wildcard.cpp matches names for the POSIX
// search), file_io_*.cpp (reading the original and writing the temporary file of a safe
// rewrite), swap_*.cpp (putting it in place, and back for undo), undo_io_*.cpp (the undo
// folder). POSIX paths are UTF-8 with "/" as separator, and its folder search behaves like the
// Windows one. It is longer than our other files on purpose: it is the one place where the
// engine's whole contract with the system is read, section by section (paths, the folder
// search, file identity, the safe rewrite of one file, whole files, new names, the undo
// folder, files held by another program, the event pump).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "text.h"

// ---- Paths -------------------------------------------------------------------------------

extern const char kPathSeparator[];  // "\\" on Windows, "/" on POSIX

// Windows turns every "/" into "\"; on POSIX "\" is an ordinary name character and the text
// comes back unchanged.
Text NormalizeSeparators(const Text& path);
// Index just past the last separator of path (0 when there is none). Paths are UTF-8, where a
// separator byte never occurs inside a character.
std::size_t FolderPartLength(const Text& path);
bool EndsWithSeparator(const Text& path);

// Two encodings meet here. Texts that name files and folders (paths, patterns, entry names,
// currentFile) and the texts shown to the user are UTF-8 on every platform; on Windows they
// reach the system through the wide calls. Texts that are matched against file contents (the
// find and replacement texts) are bytes of the system's narrow encoding: the ANSI code page
// on Windows, UTF-8 on POSIX.
//
// UTF-8 to the narrow encoding (for output to an ANSI console), and back (for a path that
// arrives as ANSI bytes, such as an element of the raw command line). Unchanged on POSIX.
Text NarrowFromUtf8(const char* utf8);
Text Utf8FromNarrow(const Text& narrow);
// A Unicode text (UTF-8) in the ANSI code page, as a file of that code page writes it, with no
// best-fit substitutes: false when one of its characters has no spelling there (Korean in
// Big5). Windows asks WideCharToMultiByte; POSIX takes code page 936 through iconv. On code
// page 936 a character GBK lacks (an emoji, 𠀀, Korean) gets GB18030's four-byte spelling,
// as a Chinese system's GB18030 files hold it.
bool SpellInAnsiCodePage(std::string_view utf8, std::string& ansi);
// The first character of utf8 (its UTF-8 bytes) that the ANSI code page cannot spell, and
// where it begins; empty when every character can be spelled.
struct UnspellableCharacter {
    Text character;
    std::size_t offset = 0;
};
UnspellableCharacter FirstUnspellableCharacter(std::string_view utf8);
// The number of the ANSI code page that SpellInAnsiCodePage writes: the system's on Windows
// (936 on a Chinese one), 936 on POSIX.
unsigned AnsiCodePageNumber();
// How the ANSI code page reads each character, for matching patterns on its files: 65536
// UTF-16 values, [byte] for a single byte, [lead << 8 | trail] for a double-byte character,
// 0 where the code page has none. Made once per process.
const std::uint16_t* AnsiCodePageTable();
// The same for Big5 (code page 950, as the system's codec has it), to tell a Big5 file from a
// GBK one: both have the same byte shapes.
const std::uint16_t* Big5Table();
#if defined(_WIN32)
// The texts of the wide calls (UTF-16), to and from UTF-8.
std::wstring WideFromUtf8(std::string_view utf8);
Text Utf8FromWide(std::wstring_view wide);
#endif

// ---- Folder search -----------------------------------------------------------------------

constexpr int kFolderAttribute = 16;
// The filter that passes every entry, folders and files alike.
constexpr int kAnyEntry = -1;

struct PlatformSearch;  // an open search of the platform
struct PlatformSearchCloser {
    void operator()(PlatformSearch* search) const;
};
// One folder search: an open search of the platform, or none.
struct SearchState {
    std::unique_ptr<PlatformSearch, PlatformSearchCloser> open;
    // The system's error code when the folder could not be listed (or its listing broke off),
    // 0 when it was listed to its end; a pattern that matches nothing is no failure.
    std::uint32_t failure = 0;
    // Each entry comes with its size and last-write time (FolderEntry::detailsKnown), asked
    // of the folder it is in on POSIX, where a listing has neither; set before the search.
    bool wantDetails = false;
};

struct FolderEntry {
    Text name;  // the entry's own (long) name
    bool isFolder = false;
    bool isLink = false;  // a symbolic link or junction (a reparse point on Windows)
    // Size and last-write time (seconds since 1970, UTC), where the search gave them (Windows,
    // for an entry that is no link; POSIX, with SearchState::wantDetails); otherwise
    // FileDetailsOf asks.
    bool detailsKnown = false;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
};

// Size and last-write time (seconds since 1970, UTC) of the file path names, through links.
bool FileDetailsOf(const Text& path, std::uint64_t& size, std::int64_t& modifiedSeconds);

// With a non-empty path pattern, closes the search held in state and starts a new one;
// with an empty one, continues it. Filter kAnyEntry passes every entry, kFolderAttribute only
// folders ("." and ".."
// included), filter 0 only non-folders. Answers false (and closes the search) at the end.
bool FindNextEntry(const Text& pathPattern, int filter, SearchState& state, FolderEntry& entry);

// The new content of a rewritten file is written to a temporary file beside it, named
// <kTemporaryPrefix><process>-<n>.tmp (".brennic-" on POSIX, "~brennic-" on Windows). A run
// killed between naming it and the swap leaves it behind, holding a whole new content.
extern const char kTemporaryPrefix[];
// Whether name is such a file's name and the process that made it is gone: nothing will
// ever put it in place, and it may be removed. A running process's own (ours too) never is.
bool IsLeftTemporaryName(std::string_view name);
// The same, answering only the name; the empty text at the end.
Text FindEntry(const Text& pathPattern, int filter, SearchState& state);
void CloseSearch(SearchState& state);

// ---- File identity -----------------------------------------------------------------------

// Identity of a file or folder on its volume (device and inode, volume serial and file index).
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool valid = false;
    bool operator<(const FileIdentity& other) const {
        return volume != other.volume ? volume < other.volume : index < other.index;
    }
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && index == other.index;
    }
};

// ---- Rewriting one file ------------------------------------------------------------------

// Why a file was left exactly as it was.
enum class FileProblem {
    None,
    Vanished,     // gone between the listing and the open (or a link to nothing)
    NotAFile,     // a FIFO, a device, a folder: nothing to rewrite
    Unreadable,   // access denied, or a read failed
    InUse,        // another program holds it open for writing
    ReadOnly,     // read-only, or not writable by us
    HardLinked,   // more than one hard link: a new file in its place would split them
    Changed,      // another program changed it while it was read or before the swap
    WriteFailed,  // the new file could not be made, written, given what the old one had, or
                  // put in place
    // Text mode: the file holds the text, but its encoding has no spelling for the
    // replacement (Korean into a GBK file).
    ReplacementUnspellable,
    // Text mode: the file reads as UTF-8 and as GBK, and holds the text in both spellings.
    AmbiguousEncoding,
    // A pattern: it backtracks without end in this file, or took longer than a file may.
    PatternTooSlow,
    // A pattern: a match would run longer than a replacer holds in memory (16 MiB).
    MatchTooLong,
    // Not a file left as it was: rewritten, but without a backup, so undo will not cover it
    // (the volume is short of room for old versions, or cannot hold a second name).
    NotBackedUp,
    // An input of the run itself (its pairs file), which the run never rewrites.
    RunInput,
    // Chosen from a preview, but its size or modification time is not what the preview saw.
    ChangedSincePreview,
    // Converting to another encoding: a byte of it begins no character of its own encoding
    // (FileFailure::detail: the encoding's name, a tab, the line).
    NotTextOfItsEncoding,
    // Converting: a character of it has no spelling in the new encoding (detail: the
    // character, a tab, the line, a tab, the new encoding's name).
    UnwritableInNewEncoding,
    // Converting, or text mode: the file is no UTF-8 and reads as Big5 text (traditional
    // Chinese, code page 950), not as the ANSI code page's GBK; or it reads as either and too
    // little of it tells which. Read as GBK it would be turned into other characters.
    ReadsAsBig5,
    GbkOrBig5,
    // A folder that could not be listed or entered (FileFailure: the system's reason), with
    // everything in it: its path ends in the separator.
    FolderUnlisted,
    // A symbolic link to nothing, or one of a loop of links (FileFailure: the system's reason).
    BrokenLink,
    // Not a file of the user's: the temporary file of a run that was killed before its swap,
    // holding that run's new content, which nothing will put in place: removed by this run
    // (LeftTemporaryRemoved), or in a dry run only named (LeftTemporary).
    LeftTemporary,
    LeftTemporaryRemoved,
    // Names replaced: a symbolic link whose target the run renamed. Given the new target
    // (FileFailure::detail: the link's new text), or left pointing at nothing, named (detail:
    // its text; an absolute link, one that leads out of the run, or the system refused).
    LinkRetargeted,
    LinkLeftDangling,
};
// The problems that a failed system call can cause, which carry its FileFailure (ReadOnly only
// when the system refused us the file; a read-only mark is our own rule).
inline bool CausedBySystem(FileProblem problem) {
    return problem == FileProblem::Unreadable || problem == FileProblem::InUse ||
           problem == FileProblem::ReadOnly || problem == FileProblem::WriteFailed ||
           problem == FileProblem::FolderUnlisted || problem == FileProblem::BrokenLink;
}

// Why a file operation failed, in the system's own words: the step of a rewrite that failed
// and the system's error code (errno, or GetLastError on Windows). The file services note it
// for the thread that called them, as the system keeps errno, right where they answer a
// failure; a caller reads it after a call that failed. A step that is None means no system
// call failed (the file was refused by a rule of ours).
enum class FileStep {
    None,
    Open,           // opening the original for reading
    Read,           // reading the original
    CheckWritable,  // the original is not ours to write
    CreateBeside,   // making the new file beside the original
    WriteNew,       // writing the new file
    KeepAttribute,  // giving the new file an extended attribute of the original (detail: its
                    // name; empty when they could not be listed)
    KeepMode,       // giving the new file the original's mode (detail: the mode, in octal)
    PutInPlace,     // putting the new file in the original's place
    WriteBack,      // writing unchanged bytes back into the original
    PutBack,        // undo: putting the kept original back
    Rename,         // giving a file or folder its new name (or, for undo, its old one)
    ListFolder,     // listing a folder's entries
    FollowLink,     // opening what a symbolic link points at
    WriteRecord,    // writing the undo record
};
struct FileFailure {
    FileStep step = FileStep::None;
    std::uint32_t code = 0;
    Text detail;
};
void NoteFileFailure(FileStep step, std::uint32_t code, const Text& detail = Text());
const FileFailure& LastFileFailure();
void ClearFileFailure();
// The failure says the disk (or the user's quota) is full.
bool IsOutOfRoom(const FileFailure& failure);
// The system's own text for an error code: strerror on POSIX ("Permission denied"); on
// Windows FormatMessageW in the system's language, with the code in brackets
// ("拒绝访问。 (5)"). UTF-8.
Text SystemReason(std::uint32_t code);

// The original file, open for reading from its first read until its swap, so that it can be
// checked for changes made meanwhile. Others may read it (and, on Windows, rename or delete
// it, which the swap needs) but not write it through another handle.
struct SourceFile;
struct SourceFileCloser {
    void operator()(SourceFile* source) const;
};
using SourceHandle = std::unique_ptr<SourceFile, SourceFileCloser>;

// The new content, in a file beside the original's target until the swap. Dropping the
// handle before a swap removes the file.
struct TemporaryFile;
struct TemporaryFileCloser {
    void operator()(TemporaryFile* temporary) const;
};
using TemporaryHandle = std::unique_ptr<TemporaryFile, TemporaryFileCloser>;

// Opens the file that path names. A link to a file opens its target, and every later step
// works on that target, whatever the platform says about links. problem says why not.
SourceHandle OpenSource(const Text& path, FileProblem& problem);
// The path of the file itself (the end of a chain of links), as a text.
Text SourceTargetText(const SourceFile& source);
// Size and identity as they were when the file was opened.
std::uint64_t SourceSize(const SourceFile& source);
FileIdentity SourceIdentity(const SourceFile& source);
// The last-write time when the file was opened, in the platform's own ticks: only compared.
std::int64_t SourceModified(const SourceFile& source);
// Reads up to want bytes at offset; got < want only at the end of the file. False on error.
bool ReadSource(SourceFile& source, std::uint64_t offset, char* buffer, std::size_t want,
                std::size_t& got);
// None, ReadOnly or HardLinked: whether a rewrite may be tried at all.
FileProblem RewritePermission(const SourceFile& source);

// An empty file beside the source's target, with its mode and owner where the platform has
// them; nullptr when it cannot be created.
TemporaryHandle CreateTemporaryFor(const SourceFile& source);
bool WriteTemporary(TemporaryFile& temporary, std::string_view bytes);
// Copies the source's first length bytes into the empty temporary file.
bool CopySourcePrefix(SourceFile& source, TemporaryFile& temporary, std::uint64_t length);
// The old content of a swapped file, kept for undo under a second name: a hard link to the
// original made right before the rename, so nothing is copied. kept says whether it was made
// (a file system without hard links, or a backup folder on another volume, cannot).
struct SwapBackup {
    Text path;
    bool kept = false;
};
// Confirms that the source's path still names the file that was read, with the size and
// modification time it had when it was opened, and puts the temporary file in its place.
// Changed (temporary removed, file left as the other program left it) when it does not. With
// a backup, the original keeps that second name (removed again when the swap fails).
// keepTime: the new file keeps the original's last-write time as well.
FileProblem SwapIntoPlace(SourceFile& source, TemporaryHandle temporary, FileIdentity* nowInPlace,
                          SwapBackup* backup = nullptr, bool keepTime = false);
// Undo: puts a kept original back over the file that source has open, in one step, after the
// same check as a swap. The original keeps its own attributes, mode and owner.
FileProblem RestoreBackup(SourceFile& source, const Text& backupPath);
// Writes bytes back over the source's own bytes at offset (unchanged content), after the
// same check. Only for a source that RewritePermission allows: the caller has asked already.
FileProblem OverwriteSourceInPlace(SourceFile& source, std::uint64_t offset,
                                   std::string_view bytes);

// Runs right before the check that precedes a swap or an in-place write, with the path of the
// target; tests change the file there. Pass nullptr to remove it.
void SetBeforeReplaceHook(std::function<void(const Text& target)> hook);
void RunBeforeReplaceHook(const SourceFile& source);

// ---- Whole files -------------------------------------------------------------------------

// The whole content, or empty for every kind of failure.
Bytes ReadWholeFile(const Text& path);
// Writes bytes as the file's whole content: an existing file through a temporary file and a
// swap, a missing one created whole. False, with the file untouched, when the path is empty,
// the file is read-only, in use, has more than one hard link, or the write fails.
bool WriteWholeFile(const Text& path, std::string_view bytes);
// Creates a file that does not exist yet with the given content; removed again on failure.
bool CreateNewFile(const Text& path, std::string_view bytes);

// Whether a new content is forced to the disk before it replaces the old one (off by default).
void SetFlushBeforeReplace(bool flush);
bool FlushBeforeReplace();

bool FolderIdentityOf(const Text& folderPath, FileIdentity& identity);
// Whether path names a folder (or a link to one); false for an empty path, a file, nothing.
bool IsFolder(const Text& path);

// ---- New names for a folder's entries (rename_*.cpp) ----------------------------------------

// Why a name cannot be given to a file or folder.
enum class NameProblem {
    None,
    Empty,              // nothing left of the name
    DotName,            // "." or ".."
    ReservedCharacter,  // Windows: one of \ / : * ? " < > |; POSIX: "/" (detail: which)
    ControlCharacter,   // Windows: a character below U+0020
    EndsInSpaceOrDot,   // Windows drops it: the item would be reached under another name
    DeviceName,         // Windows: CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension
    TooLong,            // longer than the file system allows for one name
};
// Whether name may be given to an entry of folder (ending in a separator) on this platform.
// detail: the character refused, for ReservedCharacter and ControlCharacter.
NameProblem NewNameProblem(const Text& folder, const Text& name, Text& detail);
// Whether two names of one folder name one entry: Windows ignores case, POSIX compares bytes
// (a Linux file system that ignores case is caught when the rename finds the name taken).
bool SameEntryName(const Text& a, const Text& b);
// The identity of the entry path names itself: a link's own, not its target's.
bool EntryIdentity(const Text& path, FileIdentity& identity);
// Gives the entry at from the path to, in the same folder, never replacing an entry that has
// that name already. False, with the failure noted (FileStep::Rename), when it could not.
bool RenameEntry(const Text& from, const Text& to);
// path from the root of the file system: a relative one joined to the current folder (as it
// stands; nothing is resolved).
Text AbsolutePath(const Text& path);
// Symbolic links as text: what the link at path holds (its target as written); false when
// path is no symbolic link. Windows: a link's text is not read (false).
bool ReadLinkText(const Text& path, Text& text);
// Gives the link at path the text in one step: a new link made beside it is renamed over it.
// False, with the failure noted (FileStep::Rename), when it could not.
bool SetLinkText(const Text& path, const Text& text);
// RenameEntry, and for a change of case only where the file system ignores case (both paths
// name one entry) through a temporary name in the same folder.
bool GiveEntryName(const Text& from, const Text& to);

// ---- The undo folder of a run -----------------------------------------------------------

// A folder of the tool's own, hidden on Windows; true when it exists afterwards.
bool MakeHiddenFolder(const Text& path);
bool RemoveFile(const Text& path);
bool RemoveEmptyFolder(const Text& path);
bool PathExists(const Text& path);
// Bytes free for us on the volume of folder, and its whole size; false when unknown.
bool VolumeSpace(const Text& folder, std::uint64_t& freeBytes, std::uint64_t& totalBytes);
// A file that is only ever appended to (the undo record); each Append reaches the system at
// once, so a killed run leaves every line written before the kill.
struct AppendFile;
struct AppendFileCloser {
    void operator()(AppendFile* file) const;
};
using AppendHandle = std::unique_ptr<AppendFile, AppendFileCloser>;
AppendHandle OpenAppendFile(const Text& path);
bool Append(AppendFile& file, std::string_view bytes);

// ---- Files held by another program ------------------------------------------------------

// A virus scanner, the search indexer or a sync client opens a file for some tens of
// milliseconds right after it changes. A file found in use is tried again after a short pause
// that grows each time: true after the pause, false once about a second has gone by in all or
// a stop has been requested meanwhile (the events are pumped while it waits; see StopAsked).
class InUseRetry {
  public:
    bool PauseBeforeNextTry();

  private:
    int tries_ = 0;
};

// ---- Event pump --------------------------------------------------------------------------

// Dispatches the pending events of the thread (Windows messages up to a queued quit request,
// which stays queued), then calls the pump hook. Never waits. Does nothing on a thread that
// keeps events off.
void PumpEvents();
// From now on PumpEvents does nothing on the calling thread: a walk's worker, whose waits for
// a held file must not run the window's handlers or the front end's hook (the walk's own
// thread pumps meanwhile).
void KeepEventsOffThisThread();
// A front end's own work at every pump: the command line delivers Ctrl+C there, tests drive
// stops through it. Pass nullptr to remove it.
void SetPumpHook(std::function<void()> hook);
// How the platform learns of a stop: the run a thread works for names itself for that thread,
// and a wait for a file held by another program asks it after each pump. A stop requested of
// one run is never seen by another.
class StopQuery {
  public:
    virtual bool StopRequested() const = 0;

  protected:
    ~StopQuery() = default;
};
// For its lifetime the calling thread works for query's run (null: for none); the thread's
// previous one comes back when it ends.
class ThreadStopScope {
  public:
    explicit ThreadStopScope(const StopQuery* query);
    ~ThreadStopScope();
    ThreadStopScope(const ThreadStopScope&) = delete;
    ThreadStopScope& operator=(const ThreadStopScope&) = delete;

  private:
    const StopQuery* previous_;
};
// Whether the run the calling thread works for has been asked to stop (false for none).
bool StopAsked();

// Windows: lets the window handle a message before it is dispatched (dialog navigation with
// Tab and Esc), in pumps as in its own loop. message is an MSG*; answer true when handled.
// Unused on POSIX.
void SetMessagePreTranslator(bool (*preTranslate)(void* message));

// Callable from a signal handler or a console control thread: ends the process with exitCode
// at once, unless a file is being written, in which case it ends right after that write.
void AbortBetweenWrites(int exitCode);
