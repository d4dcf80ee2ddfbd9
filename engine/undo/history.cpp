// The history of runs: its folder, its entries listed and found, and the rules that drop them.
#include "history.h"

#include <algorithm>

#include "user_store.h"

namespace {

bool IsNumberName(const Text& name) {
    // Only folders named by a plain number are entries: digits only, no leading zero (so "0" and
    // "007" are not entries), and at most 18 digits, which always fit an int64.
    return !name.empty() && name.size() < 19 &&
           name.find_first_not_of("0123456789") == Text::npos && name[0] != '0';
}

Text WithSeparator(Text folder) {
    // An empty folder stays empty, so an unset path is not turned into a lone separator.
    if (!folder.empty() && folder.back() != kPathSeparator[0]) folder += kPathSeparator;
    return folder;
}

// What the record in folder says, and what of it an undo would still put back.
HistoryEntry EntryOf(std::int64_t number, const Text& folder, const RunRecord& record,
                     bool countAsLeft) {
    // Only records marked done and not undone count. A rename or relink counts as a name; anything
    // else counts as a kept file.
    HistoryEntry entry;
    entry.number = number;
    entry.folder = folder;
    entry.label = record.label;
    for (const auto& numbered : record.entries) {
        const RecordEntry& item = numbered.second;
        if (item.undone || !item.done) continue;
        if (item.rename || item.relink) {
            ++entry.names;
            continue;
        }
        ++entry.files;
        if (!countAsLeft) continue;
        FileProblem problem;
        // With countAsLeft, a file counts as left only when it opens, its identity is the recorded
        // nowInPlace, its size equals the recorded size and its backup still exists. A file
        // replaced or resized since then, or one whose backup is gone, does not count.
        SourceHandle now = OpenSource(item.path, problem);
        if (now && SourceIdentity(*now) == item.nowInPlace && SourceSize(*now) == item.size &&
            PathExists(item.backupPath)) {
            ++entry.filesAsLeft;
        }
    }
    return entry;
}

std::vector<HistoryEntry> EntriesIn(const Text& historyFolder, bool countAsLeft = false) {
    std::vector<HistoryEntry> entries;
    if (historyFolder.empty()) return entries;
    SearchState search;
    std::vector<Text> names;
    for (Text name = FindEntry(TextJoin({historyFolder, "*"}), kFolderAttribute, search);
         !name.empty(); name = FindEntry(Text(), kFolderAttribute, search)) {
        // Only folder entries are searched, and of those only number-named ones are kept. Their
        // records are read once the search is over.
        if (IsNumberName(name)) names.push_back(name);
    }
    for (const Text& name : names) {
        const Text folder = TextJoin({historyFolder, name, kPathSeparator});
        const RunRecord record = ReadRunRecord(folder);
        // A folder whose record is not written yet is a run beginning right now.
        if (!record.found) continue;
        // The entry's number comes from its folder's name, not from the record.
        entries.push_back(
            EntryOf(static_cast<std::int64_t>(Number(name)), folder, record, countAsLeft));
    }
    return entries;
}

void NewestFirst(std::vector<HistoryEntry>& entries) {
    // Newest run time first. Runs of the same second put the higher number first, and stable_sort
    // keeps any remaining tie in listed order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const HistoryEntry& a, const HistoryEntry& b) {
                         if (a.label.when != b.label.when) return a.label.when > b.label.when;
                         return a.number > b.number;
                     });
}

}  // namespace

bool KeepsOldVersions(const Text& folderName) {
    // rfind with position 0 only tests whether the name begins with kVolumeStorePrefix, so every
    // user's store folder matches.
    return folderName == kUndoFolderName || folderName.rfind(kVolumeStorePrefix, 0) == 0;
}

Text HistoryFolder() {
    const Text asked = EnvironmentText("BRENNIC_HISTORY");
    // A relative BRENNIC_HISTORY is made absolute and given a separator, so every entry folder
    // built from it is absolute too.
    if (!asked.empty()) return WithSeparator(AbsolutePath(asked));
    const Text data = UserDataFolder();
    return data.empty() ? Text() : TextJoin({data, "history", kPathSeparator});
}

bool MakeHistoryFolder(const Text& folder) {
    if (folder.empty()) return false;
    // The folders above it as far as they are missing (~/.local/state may not be there yet).
    const Text path =
        folder.back() == kPathSeparator[0] ? folder.substr(0, folder.size() - 1) : folder;
    // Each separator ends a parent: for /a/b/c/ the loop tries /a and then /a/b, and starting at 1
    // keeps a leading separator from giving an empty name. A drive such as C: is skipped, as is
    // any folder that exists.
    for (std::size_t at = path.find(kPathSeparator[0], 1); at != Text::npos;
         at = path.find(kPathSeparator[0], at + 1)) {
        const Text above = path.substr(0, at);
        if (above.empty() || above.back() == ':' || PathExists(above)) continue;
        MakeNewFolder(above);
    }
    return MakePrivateFolder(path);
}

std::vector<HistoryEntry> ListHistory(const Text& runFolder, bool countAsLeft) {
    std::vector<HistoryEntry> entries = EntriesIn(HistoryFolder(), countAsLeft);
    // The run folder's own record is listed as entry 0, since no history folder name gives it a
    // number.
    if (!runFolder.empty()) {
        const Text own = UndoFolderOf(WithSeparator(AbsolutePath(runFolder)));
        const RunRecord record = ReadRunRecord(own);
        if (record.found) {
            HistoryEntry entry = EntryOf(0, own, record, countAsLeft);
            // A record an earlier version left says nothing of its run: its folder is known.
            if (entry.label.runFolder.empty()) {
                entry.label.runFolder = WithSeparator(AbsolutePath(runFolder));
            }
            entries.push_back(entry);
        }
    }
    // The list is sorted after that entry is added, so the run folder's entry stands among the
    // others by time.
    NewestFirst(entries);
    return entries;
}

bool FindHistoryEntry(std::int64_t number, const Text& runFolder, HistoryEntry& entry) {
    const Text wanted = runFolder.empty() ? Text() : WithSeparator(AbsolutePath(runFolder));
    for (const HistoryEntry& candidate : ListHistory(runFolder)) {
        // A positive number finds only that entry, so the run folder's entry 0 is reached only
        // with a number of 0 or below. It is then the first, and so the newest, entry whose run
        // folder matches.
        const bool fits = number > 0 ? candidate.number == number
                                     : wanted.empty() || candidate.label.runFolder == wanted;
        if (fits) {
            entry = candidate;
            return true;
        }
    }
    return false;
}

void DropEntry(const HistoryEntry& entry) {
    DropRecord(entry.folder);
}

void TrimHistory(const Text& historyFolder, const DropReport& dropped) {
    std::vector<HistoryEntry> entries = EntriesIn(historyFolder);
    NewestFirst(entries);
    // kDaysKept days in seconds: 30 * 86400 = 2592000 seconds before now.
    const std::int64_t oldest = SecondsNow() - kDaysKept * 24 * 60 * 60;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        DropReason why;
        if (entries[i].label.when < oldest) {
            why = DropReason::TooOld;
        } else if (static_cast<std::int64_t>(i) >= kEntriesKept - 1) {
            why = DropReason::TooMany;
        } else {
            continue;
        }
        DropEntry(entries[i]);
        // dropped may be empty. When set, it is told after each drop, with the first reason that
        // held.
        if (dropped) dropped(entries[i], why);
    }
}

bool DropOldestOnVolumeOf(const Text& folder, const Text& keep, const DropReport& dropped) {
    FileIdentity volume;
    // An empty folder means the current one. If its volume cannot be told, nothing is dropped.
    if (!FolderIdentityOf(folder.empty() ? Text(".") : folder, volume)) return false;
    std::vector<HistoryEntry> entries = EntriesIn(HistoryFolder());
    NewestFirst(entries);
    // The walk starts from the oldest, so the first entry found with an old version on that volume
    // is the oldest such entry. Only that one entry is dropped.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->folder == keep) continue;
        for (const auto& numbered : ReadRunRecord(it->folder).entries) {
            FileIdentity kept;
            // Renames and relinks keep no old version, and a backup whose identity cannot be read
            // is passed over.
            if (numbered.second.rename || numbered.second.relink ||
                !EntryIdentity(numbered.second.backupPath, kept) || kept.volume != volume.volume) {
                continue;
            }
            DropEntry(*it);
            if (dropped) dropped(*it, DropReason::Room);
            return true;
        }
    }
    return false;
}
