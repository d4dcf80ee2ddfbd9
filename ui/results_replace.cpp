// 替换选中的文件: the ticked files (also those the filter hides) and the ticked renames,
// replaced through the same run as 开始替换 after a question, each row then saying what became
// of it.
#include <algorithm>

#include "problem_words.h"
#include "results_state.h"
#include "results_window.h"
#include "window_controls.h"
#include "window_run.h"

void ReplaceChosen() {
    if (results.spent) return;  // a second click: the rows speak of the files before the first
    StopPreview();
    std::vector<ChosenFile> chosen;
    std::vector<int> chosenRows;
    std::vector<int> renameRows;  // in the order the preview found them, not the list's
    std::int64_t places = 0;
    // Every ticked row, also one the filter hides.
    for (int row = 0; row < static_cast<int>(results.rows.size()); ++row) {
        if (!results.ticked[static_cast<std::size_t>(row)]) continue;
        const ResultRow& chosenRow = results.rows[static_cast<std::size_t>(row)];
        if (chosenRow.file.isRename) {
            if (chosenRow.file.rename.left == NameLeft::No) renameRows.push_back(row);
            continue;
        }
        const FileFinding& found = chosenRow.file.finding;
        chosen.push_back(
            {found.path, found.size, found.identity, found.modified, RangesLeft(chosenRow)});
        chosenRows.push_back(row);
        places += found.places - PlacesLeft(chosenRow);
    }
    std::sort(renameRows.begin(), renameRows.end());
    std::vector<NameChange> names;
    for (const int row : renameRows)
        names.push_back(results.rows[static_cast<std::size_t>(row)].file.rename);
    if ((chosen.empty() && names.empty()) || IsRunUnderway()) return;
    // A conversion: the files with places apart from those only converted.
    std::size_t withPlaces = chosen.size(), converted = 0;
    if (results.inputs.convert) {
        withPlaces = 0;
        for (const int row : chosenRows) {
            const FileFinding& found = results.rows[static_cast<std::size_t>(row)].file.finding;
            withPlaces += found.places > 0 ? 1 : 0;
            converted += found.converted ? 1 : 0;
        }
    }
    std::wstring question = L"将在 " + std::to_wstring(withPlaces) + L" 个文件中替换 " +
                            std::to_wstring(places) + L" 处";
    if (converted > 0) question += L"，转换编码 " + std::to_wstring(converted) + L" 个文件";
    if (!names.empty()) question += L"，并改名 " + std::to_wstring(names.size()) + L" 项";
    question += L"。";
    if (ShowMessageBox(results.window, question, kReplaceChosenTitle,
                       MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
        return;
    }
    const ResultsHost host = results.host;  // the window may close during the run
    RunInputs inputs = results.inputs;
    inputs.switches.keepBackups = true;
    std::vector<FileLeft> left;
    bool beganUndoRecord = false;
    {
        WindowRun run(inputs, host.display ? host.display() : RunDisplay());
        ReplaceChosenFiles(inputs, chosen, run.state, run.display(), &run, names);
        left = run.left();
        beganUndoRecord = run.state.undoRecordBegun;
    }
    if (host.afterRun) host.afterRun(RunStartFolder(inputs), beganUndoRecord);
    if (!IsWindow(results.window)) return;  // closed while it ran
    results.spent = true;
    EnableCommands();
    chosenRows.insert(chosenRows.end(), renameRows.begin(), renameRows.end());
    for (std::size_t i = 0; i < chosenRows.size(); ++i) {
        ResultRow& row = results.rows[static_cast<std::size_t>(chosenRows[i])];
        const bool rename = row.file.isRename;
        const bool onlyConverted = row.file.finding.converted && row.file.finding.places == 0;
        row.outcome = rename ? L"已改名" : onlyConverted ? L"已转换编码" : L"已替换";
        for (const FileLeft& file : left) {
            if (file.path != row.file.finding.path || file.nameReason.empty() != !rename) continue;
            if (rename) {
                row.outcome = L"未改名：" + file.nameReason;
            } else if (file.problem != FileProblem::NotBackedUp) {
                row.outcome = file.problem == FileProblem::ChangedSincePreview
                                  ? ProblemReason(file.problem)
                                  : L"未替换：" + LeftReason(file.problem, file.failure);
            }
        }
        ShowRowOutcome(results.files, results.rows, chosenRows[i]);
    }
}
