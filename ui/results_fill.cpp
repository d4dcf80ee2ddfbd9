// The preview that fills the results window, on a thread of its own: rows handed over in
// batches, one message for what piles up meanwhile, and a stop that ends it at once.
#include "platform.h"
#include "results_state.h"

Results results;

// A row starts ticked when the run would rewrite the file; a binary file of the default mode
// holds its matches as bytes, and bytes replaced inside an image or a database break it.
bool StartsTicked(const PreviewFile& file) {
    if (file.isRename) return file.rename.left == NameLeft::No;
    if (file.finding.converted) return file.finding.replaced;
    if (!file.finding.replaced || file.finding.places == 0) return false;
    return !(file.finding.kind == TextKind::Binary &&
             results.inputs.matchMode == MatchMode::AnsiBytes && !results.inputs.options.Any());
}

void TakeArrivedRows() {
    std::vector<PreviewFile> arrived;
    {
        std::lock_guard<std::mutex> lock(results.pendingLock);
        arrived.swap(results.pending);
    }
    const std::size_t first = results.rows.size();
    for (PreviewFile& file : arrived) {
        ResultRow row;
        const Text& path = file.finding.path;
        const Text shown = path.compare(0, results.startFolder.size(), results.startFolder) == 0
                               ? path.substr(results.startFolder.size())
                               : path;
        row.shownPath = WideFromUtf8(shown);
        // A rename: "旧名 → 新名", the old one with its folder below the chosen one.
        if (file.isRename) row.shownPath += L" → " + WideFromUtf8(file.rename.newName);
        results.places += file.finding.places;
        row.encoding = EncodingCell(file, results.inputs.toEncoding);
        results.ticked.push_back(StartsTicked(file));
        // A row that starts unticked starts with its lines unticked too: 处数 says "0/5".
        row.lineTicked.assign(file.lines.size(), results.ticked.back() ? 1 : 0);
        row.file = std::move(file);
        results.rows.push_back(std::move(row));
    }
    if (results.rows.size() > first) {
        results.syncingTicks = true;
        AddFileRows(results.files, results.rows, first, results.ticked, results.filterText);
        results.syncingTicks = false;
        SortRows();
    }
}

void JoinWorker() {
    if (results.worker.joinable()) results.worker.join();
    results.filling = false;
}

void StartPreview() {
    results.filling = true;
    const HWND window = results.window;
    const RunInputs inputs = results.inputs;
    results.previewState = std::make_unique<RunState>();
    RunState* state = results.previewState.get();
    results.worker = std::thread([window, inputs, state] {
        PreviewSink sink;
        sink.OnFile = [window](PreviewFile&& file) {
            bool first;
            {
                std::lock_guard<std::mutex> lock(results.pendingLock);
                first = results.pending.empty();
                results.pending.push_back(std::move(file));
            }
            // One message for what piles up meanwhile: the queue never fills.
            if (first) PostMessageW(window, kRowsArrived, 0, 0);
        };
        RunPreview(inputs, *state, sink);
        PostMessageW(window, kPreviewEnded, 0, 0);
    });
}

bool EndPreview() {
    if (!results.worker.joinable()) return false;
    RequestStop(*results.previewState);
    JoinWorker();
    return true;
}
