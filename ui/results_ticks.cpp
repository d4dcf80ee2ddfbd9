// The ticks of the results window: a tick on each file and on each of its changed lines, kept
// in step. A file whose every line is unticked is unticked; ticking or unticking a file ticks
// or unticks its lines; a line ticked in an unticked file ticks the file (and only that line).
#include "results_state.h"

namespace {

constexpr UINT_PTR kTickAllLines = 1, kTickNoLine = 2;

int TickImage(UINT state) {
    return static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12);
}

// Sets a tick without taking it for the user's own.
void SetTickQuietly(HWND list, int item, int image) {
    results.syncingTicks = true;
    ListView_SetItemState(list, item, INDEXTOSTATEIMAGEMASK(image), LVIS_STATEIMAGEMASK);
    results.syncingTicks = false;
}

// The lower list shows the row's ticks again.
void ShowLineTicks(const ResultRow& row) {
    const int count = ListView_GetItemCount(results.lines);
    for (int item = 0; item < count; ++item) {
        LVITEMW query = {};
        query.mask = LVIF_PARAM;
        query.iItem = item;
        SendMessageW(results.lines, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
        const auto index = static_cast<std::size_t>(query.lParam);
        if (query.lParam < 0 || index >= row.lineTicked.size() ||
            row.file.lines[index].places == 0) {
            continue;
        }
        SetTickQuietly(results.lines, item, row.lineTicked[index] ? 2 : 1);
    }
}

// After the lines of row changed: its 处数, and its own tick where the lines decide it.
void LinesChanged(int rowIndex) {
    ResultRow& row = results.rows[static_cast<std::size_t>(rowIndex)];
    const int item = ItemOfRow(results.files, rowIndex);
    if (item < 0) return;
    ShowRowPlaces(results.files, results.rows, rowIndex);
    bool anyTicked = false, anyChoosable = false;
    for (std::size_t i = 0; i < row.lineTicked.size(); ++i) {
        if (row.file.lines[i].places == 0) continue;
        anyChoosable = true;
        anyTicked = anyTicked || row.lineTicked[i];
    }
    if (!anyChoosable) return;
    const bool fileTicked = ListView_GetCheckState(results.files, item) != FALSE;
    if (fileTicked != anyTicked) SetTickQuietly(results.files, item, anyTicked ? 2 : 1);
    if (!results.filling) ShowTitle();
}

void TickShownLines(bool tick) {
    if (results.shownRow < 0) return;
    ResultRow& row = results.rows[static_cast<std::size_t>(results.shownRow)];
    row.lineTicked.assign(row.lineTicked.size(), tick ? 1 : 0);
    ShowLineTicks(row);
    LinesChanged(results.shownRow);
}

}  // namespace

void OnFileItemChanged(const NMLISTVIEW& change) {
    if (!(change.uChanged & LVIF_STATE)) return;
    const int was = TickImage(change.uOldState), now = TickImage(change.uNewState);
    // Every tick, the user's or the window's own, is the row's from now on.
    if (now != 0 && change.lParam >= 0 &&
        static_cast<std::size_t>(change.lParam) < results.ticked.size()) {
        results.ticked[static_cast<std::size_t>(change.lParam)] = now == 2;
    }
    if (results.syncingTicks) return;
    if (was == now || now == 0 || was == 0) return;  // a tick given or taken, not its first image
    const auto rowIndex = static_cast<int>(change.lParam);
    if (rowIndex < 0 || static_cast<std::size_t>(rowIndex) >= results.rows.size()) return;
    ResultRow& row = results.rows[static_cast<std::size_t>(rowIndex)];
    // Its lines go with it: an unticked file shows none of its lines ticked ("0/5").
    row.lineTicked.assign(row.lineTicked.size(), now == 2 ? 1 : 0);
    ShowRowPlaces(results.files, results.rows, rowIndex);
    if (rowIndex == results.shownRow) ShowLineTicks(row);
    if (!results.filling) ShowTitle();
}

void OnLineItemChanged(const NMLISTVIEW& change) {
    if (results.syncingTicks || !(change.uChanged & LVIF_STATE) || results.shownRow < 0) return;
    const int was = TickImage(change.uOldState), now = TickImage(change.uNewState);
    if (was == now) return;
    ResultRow& row = results.rows[static_cast<std::size_t>(results.shownRow)];
    const auto index = static_cast<std::size_t>(change.lParam);
    const bool choosable =
        change.lParam >= 0 && index < row.lineTicked.size() && row.file.lines[index].places > 0;
    if (!choosable || now == 0) {  // no box of its own, or one taken away: as it was
        SetTickQuietly(results.lines, change.iItem, choosable ? was : 0);
        return;
    }
    row.lineTicked[index] = now == 2 ? 1 : 0;
    LinesChanged(results.shownRow);
}

void ShowLinesMenu() {
    if (results.shownRow < 0) return;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kTickAllLines, L"全选");
    AppendMenuW(menu, MF_STRING, kTickNoLine, L"全不选");
    const UINT chosen = ChooseFromMenu(menu);
    if (chosen == kTickAllLines || chosen == kTickNoLine) TickShownLines(chosen == kTickAllLines);
}
