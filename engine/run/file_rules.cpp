// The pattern list of a run and the folders it never enters.
#include "file_rules.h"

#include "platform.h"
#include "wildcard.h"

// Matched regardless of ASCII case, both as folders EntersFolder will not enter and as file names
// ExclusionOfFile leaves out, unless includeVersionControl is set.
const char* const kVersionControlNames[6] = {".git", ".svn", ".hg", ".bzr", "CVS", "_darcs"};

namespace {

// Folder and file names as the file system of Windows compares them, ASCII letters
// regardless of case: ".GIT" is the same folder there.
bool SameNameIgnoringCase(const Text& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 0x20);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 0x20);
        if (x != y) return false;
    }
    // Equal only when both end together: ".Git" matches ".git", ".gits" does not.
    return i == a.size() && !b[i];
}

bool IsVersionControlName(const Text& name) {
    for (const char* vcs : kVersionControlNames) {
        if (SameNameIgnoringCase(name, vcs)) return true;
    }
    return false;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

Text Trimmed(const Text& item) {
    std::size_t begin = 0, end = item.size();
    while (begin < end && (item[begin] == ' ' || item[begin] == '\t')) ++begin;
    while (end > begin && (item[end - 1] == ' ' || item[end - 1] == '\t')) --end;
    return item.substr(begin, end - begin);
}

// List order decides: the pattern returned is the first that matches, and ExclusionOfFile names it
// as the reason.
const Text* FirstMatch(const std::vector<Text>& patterns, const Text& name) {
    for (const Text& pattern : patterns) {
        if (WildcardMatch(pattern, name)) return &pattern;
    }
    return nullptr;
}

constexpr std::size_t kNamesShown = 8;

void AddOnce(std::vector<Text>& names, const Text& name) {
    for (const Text& known : names) {
        if (known == name) return;
    }
    // Distinct names up to kNamesShown + 1 (9) are kept; the ninth is never shown, it only makes
    // Listed end with "...". Counting is the caller's.
    if (names.size() <= kNamesShown) names.push_back(name);  // one more says "..."
}

Text Listed(std::int64_t count, const char* one, const char* many, const std::vector<Text>& names) {
    // Example: count 3 with names {"a", "b"} gives "3 folders (a, b)"; the count can exceed the
    // names, since repeats and names past the ninth are not kept.
    Text text = TextJoin({IntToText(count), " ", count == 1 ? one : many, " ("});
    for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i) {
        if (i > 0) text += ", ";
        text += names[i];
    }
    if (names.size() > kNamesShown) text += ", ...";
    return text + ")";
}

}  // namespace

bool ParseFileRules(const Text& pattern, FileRules& rules, Text& problem) {
    // rules is reset, but includeVersionControl is kept as the caller set it.
    const bool includeVersionControl = rules.includeVersionControl;
    rules = FileRules();
    rules.includeVersionControl = includeVersionControl;
    const Text whole = Trimmed(pattern);
    // A list only with a ';' somewhere or a leading '!'; otherwise true with every list empty, so
    // Chooses takes every file and nothing but version control is left out by name.
    rules.list = pattern.find(';') != Text::npos || (!whole.empty() && whole[0] == '!');
    if (!rules.list) return true;
    std::size_t start = 0;
    // The <= runs once more after the last ';', for the item after it; empty items are skipped, so
    // "*.c;;*.h;" gives two.
    while (start <= pattern.size()) {
        std::size_t end = pattern.find(';', start);
        if (end == Text::npos) end = pattern.size();
        const Text item = Trimmed(pattern.substr(start, end - start));
        start = end + 1;
        if (item.empty()) continue;
        if (item[0] != '!') {
            for (const char c : item) {
                if (IsSeparator(c)) {
                    problem = item;  // a folder can only be left out
                    return false;
                }
            }
            rules.includes.push_back(item);
            continue;
        }
        Text name = Trimmed(item.substr(1));
        // A trailing separator makes the exclusion a folder's: "!build/" leaves out folder
        // "build", while "!*.log" leaves out files.
        const bool folder = !name.empty() && IsSeparator(name.back());
        while (!name.empty() && IsSeparator(name.back())) name.pop_back();
        bool inside = false;
        for (const char c : name) inside = inside || IsSeparator(c);
        // A separator left inside, as in "!a/b", or nothing after the '!', rejects the item as
        // problem.
        if (name.empty() || inside) {
            problem = item;
            return false;
        }
        (folder ? rules.excludedFolders : rules.excludedFiles).push_back(name);
    }
    return true;
}

Text FileRules::ExclusionOfFile(const Text& name) const {
    // The reason is the name itself for version control, "!" and the pattern for an excluded file,
    // and empty when the file is not excluded.
    if (!includeVersionControl && IsVersionControlName(name)) return name;
    const Text* item = FirstMatch(excludedFiles, name);
    return item ? TextJoin({"!", *item}) : Text();
}

bool FileRules::Chooses(const Text& name) const {
    // With no include patterns every file is chosen.
    return includes.empty() || FirstMatch(includes, name) != nullptr;
}

bool FileRules::EntersFolder(const Text& name) const {
    if (!includeVersionControl && IsVersionControlName(name)) return false;
    return FirstMatch(excludedFolders, name) == nullptr;
}

void RulesLeft::AddFolder(const Text& name) {
    ++folders;
    AddOnce(folderNames, name);
}

void RulesLeft::AddFile(const Text& item) {
    ++files;
    AddOnce(fileItems, item);
}

void RulesLeft::AddIgnoredFolder(const Text& name) {
    ++ignoredFolders;
    AddOnce(ignoredFolderNames, name);
}

Text RulesLeft::Describe() const {
    std::vector<Text> parts;
    if (folders > 0) parts.push_back(Listed(folders, "folder", "folders", folderNames));
    if (files > 0) parts.push_back(Listed(files, "file", "files", fileItems));
    if (ignoredFolders > 0) {
        Text listed = Listed(ignoredFolders, "folder", "folders", ignoredFolderNames);
        // The source goes inside the parentheses: "2 folders (.gitignore: dist, build)".
        listed.insert(listed.find('(') + 1, ".gitignore: ");
        parts.push_back(listed);
    }
    const auto counted = [&parts](std::int64_t count, const char* why) {
        if (count > 0) {
            parts.push_back(
                TextJoin({IntToText(count), count == 1 ? " file (" : " files (", why, ")"}));
        }
    };
    counted(ignoredFiles, ".gitignore");
    counted(bySize, "size");
    counted(byDate, "date");
    Text text;
    // Parts are joined by ", "; the text is empty when nothing was left out.
    for (const Text& part : parts) text += text.empty() ? part : ", " + part;
    return text;
}
