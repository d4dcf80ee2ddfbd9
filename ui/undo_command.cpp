// The window's undo: the "撤  销" button, the backups of the last run, and the box that says
// what came back.
#include <string>
#include <vector>

#include "main_window.h"
#include "platform.h"
#include "problem_words.h"
#include "undo_record.h"
#include "undo_run.h"
#include "window_run.h"

namespace {

// Where the last run kept the old versions of the files it rewrote, if it kept any.
bool lastRunKept = false;
Text lastRunFolder;

void ShowUndoButtonState() {
    if (HWND button = ControlHandle(kUndo)) EnableWindow(button, lastRunKept ? TRUE : FALSE);
}

}  // namespace

void DropLastRunBackups() {
    if (lastRunKept) DiscardBackups(lastRunFolder);
    lastRunKept = false;
    lastRunFolder.clear();
    ShowUndoButtonState();
}

void NoteRunEnded(const Text& runFolder, bool beganUndoRecord) {
    // A run that changed nothing (or was refused) keeps the undo of the run before it.
    if (beganUndoRecord) {
        if (lastRunKept && lastRunFolder != runFolder) DiscardBackups(lastRunFolder);
        lastRunFolder = runFolder;
        lastRunKept = HasBackups(runFolder);
    } else if (lastRunKept) {
        lastRunKept = HasBackups(lastRunFolder);
    }
    ShowUndoButtonState();
}

void OnUndoClicked() {
    if (IsRunUnderway() || !lastRunKept) return;
    std::vector<Text> left;
    const UndoOutcome outcome =
        UndoLastRun(lastRunFolder, [&](const Text& path, const char*, const FileFailure& failure) {
            const std::wstring why = FailureWords(failure);
            left.push_back(why.empty() ? path : TextJoin({path, u8"：", Utf8FromWide(why)}));
        });
    lastRunKept = false;
    lastRunFolder.clear();
    ShowUndoButtonState();
    Text text =
        TextJoin({u8"撤销完毕! 恢复了 ", IntToText(outcome.restored), u8" 个文件; ",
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
        text = TextJoin({text, i == 0 ? u8":" : "", "\r\n", left[i]});
    }
    if (left.size() > kNamed) text = TextJoin({text, "\r\n..."});
    MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(u8"撤销完毕!").c_str(),
                MB_OK | MB_TASKMODAL);
}
