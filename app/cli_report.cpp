// The rows of --report, in the columns of the results window's 导出….
#include "cli_report.h"

#include "csv_table.h"
#include "platform.h"
#include "problem_text.h"

// dryRun_ picks the future-tense notes in Write. changed_ keeps a file's changed lines only within
// PreviewLimits() and counts the rest.
RunReport::RunReport(bool dryRun, Encoding target)
    : dryRun_(dryRun), target_(target), changed_(PreviewLimits()) {}

// A large file's worker calls this while FileFound and NameChanged come from the walk's thread, so
// every member function takes lock_ before it touches changed_ or files_.
void RunReport::Take(DiffLine kind, std::string_view text) {
    const std::lock_guard<std::mutex> held(lock_);
    changed_.Take(kind, text);
}

void RunReport::TakePlaces(std::uint64_t first, std::uint64_t count) {
    const std::lock_guard<std::mutex> held(lock_);
    changed_.TakePlaces(first, count);
}

void RunReport::FileFound(const FileFinding& finding) {
    const std::lock_guard<std::mutex> held(lock_);
    PreviewFile file;
    file.finding = finding;
    // Hands over the lines gathered since the previous FileFound. A file's Take calls must
    // therefore come before its own FileFound, or its lines end up under the next file.
    changed_.FinishFile(file.lines, file.linesNotKept);
    files_.push_back(std::move(file));
}

void RunReport::NameChanged(const NameChange& change) {
    const std::lock_guard<std::mutex> held(lock_);
    PreviewFile file;
    file.isRename = true;
    file.rename = change;
    // A rename gets no lines. Its old path fills the file column, and its size column stays blank
    // in Write.
    file.finding.path = change.OldPath();
    files_.push_back(std::move(file));
}

bool RunReport::Write(const Text& path) const {
    const std::lock_guard<std::mutex> held(lock_);
    const unsigned codePage = AnsiCodePageNumber();
    // The header has ten columns, and every row pushed below also holds ten, with blanks where a
    // column does not apply.
    std::vector<std::vector<Text>> rows = {{u8"文件", u8"处数", u8"编码", u8"大小（字节）",
                                            u8"说明", u8"新名称", u8"行号", u8"选中", u8"原文",
                                            u8"替换后"}};
    for (const PreviewFile& file : files_) {
        const FileFinding& found = file.finding;
        Text note;
        // The note is a rename's outcome, else a problem's reason. Otherwise, for a replaced file
        // or any file in a dry run, it says whether only the encoding changed (converted with zero
        // places) or text was replaced; a file found but not replaced in a real run gets no note.
        if (file.isRename) {
            note = file.rename.left == NameLeft::No ? (dryRun_ ? u8"将改名" : u8"已改名")
                                                    : u8"保留原名：" + NameLeftText(file.rename);
        } else if (found.problem != FileProblem::None) {
            bool incomplete = false;
            note = LeftReason(found.problem, found.failure, incomplete);
        } else if (found.replaced || dryRun_) {
            const bool onlyConverted = found.converted && found.places == 0;
            note = dryRun_ ? (onlyConverted ? u8"将转换编码" : u8"将替换")
                           : (onlyConverted ? u8"已转换编码" : u8"已替换");
        }
        Text encoding = TextKindName(found.kind, codePage);
        if (found.converted) {
            encoding = EncodingName(found.convertedFrom, codePage) + " \xE2\x86\x92 " +
                       EncodingName(target_, codePage);
        }
        rows.push_back({found.path, found.places > 0 ? IntToText(found.places) : Text(), encoding,
                        file.isRename ? Text() : IntToText(static_cast<std::int64_t>(found.size)),
                        note, file.isRename ? file.rename.NewPath() : Text(), Text(), Text(),
                        Text(), Text()});
        // One row for each kept line, with its line number, marked selected, and its text before
        // and after.
        for (const PreviewLine& line : file.lines) {
            rows.push_back({found.path, Text(), Text(), Text(), Text(), Text(),
                            IntToText(static_cast<std::int64_t>(line.number)), u8"是", line.before,
                            line.after});
        }
        // Then one row counting the changed lines that went beyond the limits and were not kept.
        if (file.linesNotKept > 0) {
            rows.push_back({found.path, Text(), Text(), Text(), Text(), Text(), Text(), Text(),
                            TextJoin({u8"另有 ", IntToText(file.linesNotKept), u8" 行改动未列出"}),
                            Text()});
        }
    }
    return WriteWholeFile(path, CsvTable(rows));
}
