// 按…读取: the user's word on how the selected files read. Each is previewed again read that
// way, and a run from the window reads it so too.
#include "results_read_as.h"

#include "platform.h"
#include "results_state.h"

namespace {

void ReadRowAs(int index, Encoding encoding) {
    ResultRow& row = results.rows[static_cast<std::size_t>(index)];
    if (row.file.isRename) return;
    const Text path = row.file.finding.path;
    // The word holds for this path alone, the newest word for it.
    std::vector<EncodingRule>& rules = results.inputs.encodingOf;
    for (auto it = rules.begin(); it != rules.end();) {
        it = it->pattern == path ? rules.erase(it) : it + 1;
    }
    rules.push_back({path, encoding});
    // The one file, previewed again as the run would treat it now.
    RunInputs one = results.inputs;
    one.folder = path.substr(0, FolderPartLength(path));
    one.pattern = path.substr(FolderPartLength(path));
    one.includeSubfolders = false;
    one.replaceNames = false;
    std::vector<PreviewFile> found;
    PreviewSink sink;
    sink.OnFile = [&](PreviewFile&& file) { found.push_back(std::move(file)); };
    RunState state;
    RunPreview(one, state, sink);
    results.places -= row.file.finding.places;
    if (found.empty()) {
        // Read that way it holds nothing to replace or convert.
        const std::int64_t size = row.file.finding.size;
        row.file = PreviewFile();
        row.file.finding.path = path;
        row.file.finding.size = size;
        row.file.finding.read = true;
    } else {
        row.file = std::move(found.front());
    }
    results.places += row.file.finding.places;
    row.encoding = EncodingCell(row.file, results.inputs.toEncoding);
    row.lineTicked.assign(row.file.lines.size(), StartsTicked(row.file) ? 1 : 0);
    results.syncingTicks = true;
    ShowRowAgain(results.files, results.rows, index, StartsTicked(row.file));
    if (index == results.shownRow) ShowLinesOf(results.lines, &row);
    results.syncingTicks = false;
}

}  // namespace

void ReadSelectedFileAs(Encoding encoding) {
    // Not while the list fills (the menu offers it only when it does not).
    if (results.spent || results.filling) return;
    for (int item = ListView_GetNextItem(results.files, -1, LVNI_SELECTED); item >= 0;
         item = ListView_GetNextItem(results.files, item, LVNI_SELECTED)) {
        const int index = RowOfItem(results.files, item);
        if (index >= 0) ReadRowAs(index, encoding);
    }
    ShowTitle();
}
