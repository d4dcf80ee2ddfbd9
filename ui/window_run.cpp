// A run the window has in hand.
#include "window_run.h"

#include <algorithm>
#include <mutex>

#include "platform.h"
#include "user_store.h"

namespace {
WindowRun* runInHand = nullptr;
// Told on a worker's thread, read on the window's.
std::mutex dropNotesLock;
std::vector<std::wstring> dropNotes;
}  // namespace

WindowRun::WindowRun(const RunInputs& inputs, RunDisplay windowDisplay)
    : display_(std::move(windowDisplay)), outer_(runInHand) {
    runInHand = this;
    const bool converting = inputs.convert;
    const Encoding target = inputs.toEncoding;
    display_.ShowSummary = [this, converting, target, show = display_.ShowSummary](
                               const Text& text, const Text& title) {
        if (!show) return;
        // A run that renames says so on the line under the counts.
        const bool renamed = state.filesRenamed + state.foldersRenamed > 0 ||
                             std::any_of(left_.begin(), left_.end(), [](const FileLeft& file) {
                                 return !file.nameReason.empty();
                             });
        Text lines =
            renamed ? TextJoin({"\n", BuildRenamedText(state.filesRenamed, state.foldersRenamed)})
                    : Text();
        // A run that converts says how many files it wrote in the new encoding.
        if (converting) {
            lines = TextJoin({lines, "\n", BuildConvertedText(state.filesConverted, target)});
        }
        // What 筛选 left, so that the counts never look like the whole tree's.
        const std::wstring filtered = FilteredText(state.rulesLeft);
        if (!filtered.empty()) lines = TextJoin({lines, "\n", Utf8FromWide(filtered)});
        show(TextJoin({text, lines, Utf8FromWide(FilesLeftText(left_))}), title);
    };
}

WindowRun::~WindowRun() {
    runInHand = outer_;
}

void WindowRun::LeftAsItWas(const Text& path, FileProblem problem, const FileFailure& failure) {
    left_.push_back({path, problem, failure, std::wstring()});
}

void WindowRun::NameChanged(const NameChange& change) {
    if (change.left != NameLeft::No) {
        left_.push_back(
            {change.OldPath(), FileProblem::None, change.failure, NameLeftWords(change)});
    }
}

WindowRun* RunInHand() {
    return runInHand;
}

bool IsRunUnderway() {
    return runInHand != nullptr;
}

void WindowRun::HistoryDropped(const HistoryEntry& entry, DropReason why) {
    const wchar_t* reason = why == DropReason::TooMany  ? L"超过 20 次运行"
                            : why == DropReason::TooOld ? L"超过 30 天"
                            : why == DropReason::Room   ? L"为磁盘留出空间"
                                                        : L"已清除";
    const std::lock_guard<std::mutex> hold(dropNotesLock);
    dropNotes.push_back(L"已删除记录 #" + std::to_wstring(entry.number) + L"（" +
                        WideFromUtf8(LocalTimeText(entry.label.when)) + L"）：" + reason);
}

std::vector<std::wstring> HistoryDropNotes() {
    const std::lock_guard<std::mutex> hold(dropNotesLock);
    return dropNotes;
}
