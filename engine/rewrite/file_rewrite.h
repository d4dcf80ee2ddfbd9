// The rewrite layer, over match, undo and platform: the safe rewrite of one file.
// The rewrite of one file: the original is streamed through the replacer in chunks, the new
// content goes to a temporary file that is created only at the first match, and it replaces
// the original only when the original is confirmed unchanged since it was read. Memory per
// file is bounded by a few chunk-sized buffers, whatever the file's size.
//
// What counts as an occurrence depends on how the file spells text (text_encoding.h):
// - Bytes mode (the default): the find and replacement texts are the ANSI bytes as given and
//   match raw, except that in a file of the ANSI code page (no BOM, no NUL, not valid UTF-8)
//   an occurrence that would cut a double-byte character is passed over.
// - Text mode: the texts are Unicode (UTF-8) and are written the way each file writes text:
//   UTF-8, UTF-16 after its BOM, or the ANSI code page; they match only on whole characters,
//   and every byte outside the occurrences stays as it was. Binary files are left alone.
// A decision that needs the whole file (is it valid UTF-8?) reads it once more; it never
// holds it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "file_commit.h"
#include "file_diff.h"
#include "platform.h"
#include "replacer_choice.h"
#include "rewrite_result.h"
#include "text_encoding.h"
#include "transcoder.h"

class TemporaryOutput;

// What the rewrite of one file is given besides the file, by whoever hands it over.
struct FileTerms {
    // Matches to leave as they are, by their order in the file (see
    // ChunkReplacer::SetPlacesToLeave); null: none. places counts only those replaced.
    const std::vector<PlaceRange>* leave = nullptr;
    // Shows the changes, if the file is rewritten (or in a dry run would be), as a unified diff
    // under diffName, before its new content is put in place: a file all in its first read
    // gets it from the pass that matches it, a larger one from one more reading. diffPlaces,
    // when given, is told which replacements each change holds (file_diff.h).
    const DiffOutput* diff = nullptr;
    const DiffPlaces* diffPlaces = nullptr;
    Text diffName;
    // The user's word: where the file has no BOM and is no UTF-8, it is read as this encoding
    // (Ansi or Gb18030: GBK; Big5; Utf8) instead of what its text suggests. Null: its text says.
    const Encoding* readAs = nullptr;
};

// One per worker of a walk: keeps the replacers and their buffers from file to file.
class FileRewriter {
  public:
    // Several pairs are replaced in one pass: at each place the leftmost match of any pair,
    // the earlier pair where several begin at the same place.
    FileRewriter(std::vector<TextPair> pairs, MatchMode mode = MatchMode::AnsiBytes,
                 std::size_t chunk = StreamReplacer::kDefaultChunk);
    FileRewriter(std::string_view find, std::string_view replacement,
                 MatchMode mode = MatchMode::AnsiBytes,
                 std::size_t chunk = StreamReplacer::kDefaultChunk);
    // With a pattern (regular expression, ignore case, whole words): the texts are Unicode
    // and are matched on each file's characters, as in text mode. rule is ready (prepared
    // without error) and outlives the rewriter.
    FileRewriter(const PatternRule& rule, std::size_t chunk = StreamReplacer::kDefaultChunk);

    // A dry run reads and counts as a real run does but writes nothing: no temporary file,
    // no time stamp touched.
    void SetDryRun(bool dryRun) { dryRun_ = dryRun; }
    // A dry run tells each file's TextKind where it holds a match (reading a file without
    // a BOM once more to tell UTF-8 from the ANSI code page).
    void SetTellKind(bool tell) { tellKind_ = tell; }
    // False: a file without a match is left untouched, its time stamps too.
    void SetWriteUnchanged(bool write) { writeUnchanged_ = write; }
    // The old content of every rewritten file is kept for undo: its new content's checksum is
    // taken on the way out, for the undo record (file_commit.h).
    void SetKeepsOldContent(bool keeps) { keepsOld_ = keeps; }
    // Every text file not in target yet is written in target, its text replaced on the way
    // (text mode or a pattern only); binary files never. Off: each file keeps its encoding.
    void SetConvertTo(bool convert, Encoding target = Encoding::Utf8) {
        convert_ = convert;
        target_ = target;
    }

    // Reads source to its end, replacing on the way, on the terms given for this file, and
    // writes its new content beside it; the caller puts it in place (CommitPrepared) before
    // it prepares the next file. A file without a match is to have its last bytes written
    // back in place, unchanged. The diff is shown here, before the commit.
    PreparedFile Prepare(SourceFile& source, const FileTerms& terms = {});
    // A dry run of source on these terms, whatever the rewriter's own dry run is.
    RewriteResult DryPass(SourceFile& source, const FileTerms& terms);

  private:
    // What one more reading of the whole file tells: whether it is valid UTF-8 or ASCII, and
    // how often each counter finds its text.
    struct WholeFileScan {
        Utf8Check utf8;
        FourByteCheck* fourBytes = nullptr;  // asked for by KindOf only
        ChunkReplacer* counters[1] = {nullptr};
    };

    // How the file in hand spells its text, scanned at most once per file.
    TextKind KindOf(SourceFile& source);
    TextKind ScanKind(SourceFile& source);
    static TextKind KindFromScan(const WholeFileScan& scan);
    // Whether the pass that matches should tell the file's kind on the way.
    bool KindWanted(SourceFile& source) const;
    // Converting: the transcoder from the file's encoding (as replacer reads it) to the
    // target; null when the file is in the target already, or nothing is converted.
    std::unique_ptr<Transcoder> TranscoderFor(Encoding source) const;
    Encoding EncodingReadBy(const ChunkReplacer& replacer) const;
    // Without a find text: the file, read as encoding, converted whole.
    RewriteResult ConvertOnly(SourceFile& source, Encoding encoding);
    // A file that is no UTF-8, read as the ANSI code page: searched in text mode (ReplaceAnsi)
    // or by a pattern (ReplaceAnsiByPattern) or converted (ConvertAnsi), unless its head reads as
    // Big5 rather than GBK (ChineseReadingProblem: ReadsAsBig5, GbkOrBig5, else None). Converted
    // then from Big5 where it clearly is; otherwise left and named.
    RewriteResult ReplaceAnsi(SourceFile& source);
    RewriteResult ReplaceAnsiByPattern(SourceFile& source);
    RewriteResult ConvertAnsi(SourceFile& source);
    // Told from the head, or from as much of the file after it as tells (at most 1 MiB), once
    // per file.
    FileProblem ChineseReadingProblem(SourceFile& source);
    RewriteResult RewriteBytes(SourceFile& source);
    RewriteResult RewriteText(SourceFile& source);
    RewriteResult ReplaceSpelled(SourceFile& source, const ReplacerChoice::Spelling& spelling,
                                 MatchBoundary boundary);
    RewriteResult RewriteWithPattern(SourceFile& source);
    // big5: the ANSI bytes are Big5's (the file reads as Big5), not the code page's.
    RewriteResult ReplaceByPattern(SourceFile& source, TextUnits units, std::size_t skip,
                                   bool big5 = false);
    // Through replacer, refusing the file when a pair whose replacement it cannot hold matched.
    RewriteResult ReplaceUnlessUnspellable(SourceFile& source, ChunkReplacer& replacer,
                                           const std::vector<char>& unspellable);
    // Streams the whole file through replacer into a temporary file (when write) and puts
    // the result in place.
    RewriteResult ReplaceThrough(SourceFile& source, ChunkReplacer& replacer, bool write,
                                 FileProblem refusal = FileProblem::None);
    // The two halves of that: the whole file through the replacer, then the new content put
    // in place (or the unchanged content written back).
    RewriteResult Stream(SourceFile& source, ChunkReplacer& replacer, ReplaceOutput& output,
                         WholeFileScan* scan = nullptr, FileDiff* diff = nullptr);
    RewriteResult Finish(SourceFile& source, ChunkReplacer& replacer, TemporaryOutput& output,
                         FileProblem permission);
    // The end of Finish: the new content put in place, with its backup, unless permission
    // refuses it or this is a dry run. replacer (when given) shows the diff.
    RewriteResult PutInPlace(SourceFile& source, TemporaryOutput& output, FileProblem permission,
                             bool converting, ChunkReplacer* replacer, RewriteResult& result);
    // The file's changes by replacer out as a diff: the one held from the pass that matched
    // it, else made by a pass of its own.
    void ShowDiff(SourceFile& source, ChunkReplacer& replacer);
    // diff_ begun for the file in hand as replacer reads it; null when its kind is unknown.
    FileDiff* StartDiff(SourceFile& source, const ChunkReplacer& replacer);
    // Reads the whole file once: whether it is valid UTF-8 or ASCII, and how often each of
    // the counters finds its text.
    bool ScanWholeFile(SourceFile& source, WholeFileScan& scan);
    // One chunk of the file into the scan, counters included.
    static void Feed(WholeFileScan& scan, std::string_view chunk, bool last);
    static void StartCounters(WholeFileScan& scan);

    ReplacerChoice replacers_;
    const std::size_t chunk_;
    // The file in hand reads as Big5: its ANSI bytes are Big5's, not the code page's.
    bool big5File_ = false;
    // Its reading as GBK or Big5, once told.
    bool chineseReadingKnown_ = false;
    FileProblem chineseReading_ = FileProblem::None;
    // While a file is streamed: the pairs whose replacement it cannot hold.
    const std::vector<char>* unspellable_ = nullptr;
    bool dryRun_ = false;
    bool writeUnchanged_ = true;
    bool tellKind_ = false;
    bool convert_ = false;
    Encoding target_ = Encoding::Utf8;
    bool keepsOld_ = false;
    // What the file in hand leaves to its commit, filled by Finish and PutInPlace.
    PreparedFile pending_;
    // The terms of the file in hand, while Rewrite runs.
    const FileTerms* terms_ = nullptr;
    std::string head_;
    TextKind kindOfFile_ = TextKind::Unknown;  // the file in hand's, once scanned
    std::unique_ptr<char[]> scratch_;
    std::unique_ptr<FileDiff> diff_;  // the last file's, its buffers kept for the next
    // The replacer whose pass over the file in hand made the diff that diff_ holds, if any.
    const ChunkReplacer* heldDiffOf_ = nullptr;
};
