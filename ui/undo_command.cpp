// The window's undo: the "撤销" button (the newest run of the history in the window's
// folder), the box that says what came back, and the entries the history's rules dropped.
#include <string>
#include <vector>

#include "history.h"
#include "platform.h"
#include "problem_words.h"
#include "undo_command.h"
#include "undo_run.h"
#include "user_store.h"
#include "window_inputs.h"
#include "window_run.h"

namespace {

// The folder of the window's last run: 撤销 falls back to it when the folder box names
// none with an entry of its own.
Text lastRunFolder;

// The folder the box names, as a run would start in it.
Text FolderInBox() {
    RunInputs inputs;
    inputs.folder = ReadControlUtf8(kTbp);
    inputs.pattern = ReadControlUtf8(kTbf);
    return inputs.folder.empty() ? Text() : RunStartFolder(inputs);
}

bool NewestToUndo(HistoryEntry& entry) {
    const Text inBox = FolderInBox();
    return (!inBox.empty() && FindHistoryEntry(0, inBox, entry)) ||
           (!lastRunFolder.empty() && FindHistoryEntry(0, lastRunFolder, entry));
}

}  // namespace

void ShowUndoButtonState() {
    HistoryEntry newest;
    if (HWND button = ControlHandle(kUndo)) {
        EnableWindow(button, NewestToUndo(newest) ? TRUE : FALSE);
    }
}

void NoteRunEnded(const Text& runFolder, bool /*beganUndoRecord*/) {
    lastRunFolder = runFolder;
    ShowUndoButtonState();
}

void NoteWindowClosed() {
    lastRunFolder.clear();
}

void ShowUndoOutcome(HWND owner, const UndoOutcome& outcome, const std::vector<Text>& left) {
    // The status line no longer speaks of the run that was undone.
    if (ControlHandle(k搜索文件显示)) {
        WriteControlUtf8(k搜索文件显示, TextJoin({u8"撤销完毕：恢复了 ",
                                                  IntToText(outcome.restored), u8" 个文件"}));
    }
    Text text =
        TextJoin({u8"撤销完毕！恢复了 ", IntToText(outcome.restored), u8" 个文件；",
                  IntToText(outcome.left), u8" 个文件在替换后被改动、移走或删除，保持原样"});
    if (outcome.namesRestored > 0) {
        text = TextJoin({text, u8"\r\n恢复原名 ", IntToText(outcome.namesRestored), u8" 项"});
    }
    if (!outcome.temporariesRemoved.empty()) {
        text = TextJoin({text, u8"\r\n删除了被中断的运行留下的临时文件 ",
                         IntToText(static_cast<std::int64_t>(outcome.temporariesRemoved.size())),
                         u8" 个"});
    }
    // The box names the files left, the first ten of them.
    constexpr std::size_t kNamed = 10;
    for (std::size_t i = 0; i < left.size() && i < kNamed; ++i) {
        text = TextJoin({text, i == 0 ? u8"：" : "", "\r\n", left[i]});
    }
    if (left.size() > kNamed) text = TextJoin({text, "\r\n..."});
    if (outcome.leftForLaterRun > 0) {
        text = TextJoin({text,
                         u8"\r\n\r\n被之后的运行再次改动的文件，撤销那次运行后再撤销这一次"
                         u8"即可恢复：这次运行仍留在历史记录中。"});
    }
    ShowMessageBox(owner, WideFromUtf8(text), L"撤销完毕", MB_OK | MB_TASKMODAL);
}

UndoOutcome UndoHistoryEntry(const HistoryEntry& entry, std::vector<Text>& left) {
    return UndoEntry(entry, [&](const Text& path, const Text& why, const FileFailure& failure) {
        const std::wstring words = FailureWords(failure);
        Text reason = Utf8FromWide(words);
        const std::size_t later = why.find('#');
        if (reason.empty() && later != Text::npos) {  // "changed again by a later run (#7)"
            reason = TextJoin({u8"之后的运行 ", why.substr(later, why.find(')', later) - later),
                               u8" 又改动了它"});
        }
        left.push_back(reason.empty() ? path : TextJoin({path, u8"：", reason}));
    });
}

void OnUndoClicked() {
    HistoryEntry entry;
    if (IsRunUnderway() || !NewestToUndo(entry)) return;
    std::vector<Text> left;
    const UndoOutcome outcome = UndoHistoryEntry(entry, left);
    ShowUndoButtonState();
    ShowUndoOutcome(nullptr, outcome, left);
}
