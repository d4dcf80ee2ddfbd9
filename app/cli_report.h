// --report FILE.csv: every file the run found with its changed lines and what became of it, as
// the table the results window's 导出… saves (csv_table.h), so a list of changes can be handed
// on or opened in Excel or WPS. Fed by the command line's observer; written once the run ends.
#pragma once

#include <mutex>
#include <string_view>
#include <vector>

#include "preview.h"
#include "run_observer.h"

class RunReport {
  public:
    RunReport(bool dryRun, Encoding target);
    // The diff of the file in hand (its changed lines), then the file itself.
    void Take(DiffLine kind, std::string_view text);
    void TakePlaces(std::uint64_t first, std::uint64_t count);
    void FileFound(const FileFinding& finding);
    void NameChanged(const NameChange& change);
    // False, with the failure noted, when the file cannot be written.
    bool Write(const Text& path) const;

  private:
    const bool dryRun_;
    const Encoding target_;
    // A large file's diff comes from its worker, the files from the walk's thread.
    mutable std::mutex lock_;
    ChangedLines changed_;
    std::vector<PreviewFile> files_;
};
