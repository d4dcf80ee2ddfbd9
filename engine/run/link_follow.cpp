// Links that follow a rename: paths as lists of names, compared and rebuilt by their names.
#include "link_follow.h"

#include <string_view>

namespace {

bool IsSeparator(char c) {
#if defined(_WIN32)
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// A path as its names, with "." dropped and ".." taking the name before it away where there
// is one; root: the path begins at the root of the file system.
struct Names {
    bool root = false;
    std::vector<Text> names;
};

Names Split(std::string_view path) {
    Names split;
    split.root = !path.empty() && IsSeparator(path.front());
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i])) continue;
        const std::string_view name = path.substr(start, i - start);
        start = i + 1;
        if (name.empty() || name == ".") continue;
        if (name == ".." && !split.names.empty() && split.names.back() != "..") {
            split.names.pop_back();
            continue;
        }
        split.names.emplace_back(name);
    }
    return split;
}

Text Join(const Names& path, std::size_t count) {
    Text joined = path.root ? Text(kPathSeparator) : Text();
    for (std::size_t i = 0; i < count && i < path.names.size(); ++i) {
        if (i > 0) joined += kPathSeparator;
        joined += path.names[i];
    }
    return joined;
}

bool Within(const Names& path, const Names& folder) {
    if (path.root != folder.root || path.names.size() <= folder.names.size()) return false;
    for (std::size_t i = 0; i < folder.names.size(); ++i) {
        if (path.names[i] != folder.names[i]) return false;
    }
    return true;
}

// The relative text that leads from folder to target (both from the same root).
Text RelativeText(const Names& folder, const Names& target) {
    std::size_t common = 0;
    while (common < folder.names.size() && common < target.names.size() &&
           folder.names[common] == target.names[common]) {
        ++common;
    }
    Text text;
    for (std::size_t i = common; i < folder.names.size(); ++i) text += "../";
    for (std::size_t i = common; i < target.names.size(); ++i) {
        text += target.names[i];
        if (i + 1 < target.names.size()) text += "/";
    }
    return text.empty() ? Text(".") : text;
}

}  // namespace

// Links and renames are kept from the root of the file system: an absolute link's text is
// compared with them as it stands.
void LinkFollower::NoteLink(const Text& path) {
    links_.push_back({path, AbsolutePath(path)});
}

void LinkFollower::NoteRename(const NameChange& change) {
    if (change.left != NameLeft::No) return;
    const Names old = Split(AbsolutePath(change.OldPath()));
    renamed_[Join(old, old.names.size())] = change.newName;
}

Text LinkFollower::NewPathOf(const Text& oldPath) const {
    const Names old = Split(oldPath);
    Names now = old;
    for (std::size_t i = 0; i < old.names.size(); ++i) {
        const auto found = renamed_.find(Join(old, i + 1));
        if (found != renamed_.end()) now.names[i] = found->second;
    }
    return Join(now, now.names.size());
}

void LinkFollower::Follow(const Text& runFolder, bool dryRun, UndoRecord* undo,
                          const std::function<void(const Followed&)>& tell) const {
    if (renamed_.empty()) return;
    const Names run = Split(AbsolutePath(runFolder));
    for (const Link& noted : links_) {
        const Text& linkOld = noted.absolute;
        const Names link = Split(linkOld);
        Followed followed;
        followed.oldLink = noted.given;
        // Its path now, in the form the walk met it: its last names as they are now.
        const Names now = Split(NewPathOf(linkOld));
        Names shown = Split(noted.given);
        for (std::size_t i = 0; i < shown.names.size() && i < now.names.size(); ++i) {
            shown.names[shown.names.size() - 1 - i] = now.names[now.names.size() - 1 - i];
        }
        followed.link = Join(shown, shown.names.size());
        Text text;
        if (!ReadLinkText(Join(now, now.names.size()), text) || text.empty()) continue;
        // The target in the names of before the run: the link's text read from the link's
        // folder as it was.
        Names linkFolder = link;
        linkFolder.names.pop_back();
        const bool relative = !IsSeparator(text.front());
        const Names targetOld =
            relative ? Split(Join(linkFolder, linkFolder.names.size()) + kPathSeparator + text)
                     : Split(text);
        const Text targetNow = NewPathOf(Join(targetOld, targetOld.names.size()));
        if (targetNow == Join(targetOld, targetOld.names.size())) continue;  // not renamed
        if (!relative || !Within(targetOld, run) || !Within(link, run)) {
            followed.problem = FileProblem::LinkLeftDangling;
            followed.failure.detail = text;
            tell(followed);
            continue;
        }
        const Names folderNow = Split(NewPathOf(Join(linkFolder, linkFolder.names.size())));
        followed.newText = RelativeText(folderNow, Split(targetNow));
        followed.problem = FileProblem::LinkRetargeted;
        followed.failure.detail = followed.newText;
        if (!dryRun) {
            ClearFileFailure();
            const Text nowPath = Join(now, now.names.size());
            if (undo && !undo->PrepareRelink(nowPath, text, followed.newText)) {
                followed.problem = FileProblem::LinkLeftDangling;
                followed.failure = LastFileFailure();
                followed.failure.detail = text;
            } else if (!SetLinkText(nowPath, followed.newText)) {
                followed.problem = FileProblem::LinkLeftDangling;
                followed.failure = LastFileFailure();
                followed.failure.detail = text;
            } else if (undo) {
                undo->CommitRename();
            }
        }
        tell(followed);
    }
}
