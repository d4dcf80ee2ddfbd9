// A preview of a tree, as the results window fills it, without the window: the time it takes
// and how many files and lines it keeps. bench/preview.sh sets it beside brennic-cli -n.
//
//   preview_bench FOLDER PATTERN FIND REPLACE
//   BRENNIC_BENCH_JOBS=N   the workers (default: one per logical processor)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "preview.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: preview_bench FOLDER PATTERN FIND REPLACE\n", stderr);
        return 2;
    }
    RunInputs inputs;
    inputs.folder = argv[1];
    inputs.pattern = argv[2];
    inputs.find = argv[3];
    inputs.replacement = argv[4];
    if (const char* jobs = std::getenv("BRENNIC_BENCH_JOBS")) {
        inputs.jobs = static_cast<std::size_t>(std::strtoul(jobs, nullptr, 10));
    }
    long long files = 0, lines = 0, notKept = 0;
    PreviewSink sink;
    sink.OnFile = [&](PreviewFile&& file) {
        ++files;
        lines += static_cast<long long>(file.lines.size());
        notKept += file.linesNotKept;
    };
    const auto start = std::chrono::steady_clock::now();
    RunState state;
    RunPreview(inputs, state, sink);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f s, %lld files, %lld lines kept, %lld not kept, %lld places\n", took.count(),
                files, lines, notKept, static_cast<long long>(state.placesReplaced));
    return 0;
}
