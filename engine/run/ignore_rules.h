// What the ignore files of a tree say (.gitignore, .ignore, .git/info/exclude), read with
// git's rules: "#" comments, "!" to take a name back, a trailing "/" for folders only, a "/"
// at the start or inside to anchor a pattern at its file's folder, "*", "?", "[a-z]" that
// never cross a "/", and "**" across folders. Written against git's documentation
// (gitignore(5)) and checked against `git check-ignore`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text.h"

// git's wildmatch with WM_PATHNAME: whether text (a path with "/" between its folders)
// matches pattern. ignoreCase folds ASCII letters only, as git does with core.ignorecase.
bool WildMatch(std::string_view pattern, std::string_view text, bool ignoreCase);

// The rules of one ignore file.
class IgnoreRules {
  public:
    enum class Verdict { None, Ignored, Included };
    // content: the file as it is (UTF-8; a BOM and "\r\n" line ends are taken).
    explicit IgnoreRules(std::string_view content, bool ignoreCase);
    bool empty() const { return rules_.empty(); }
    // path: the entry's path from this file's folder, with "/" between folders; the last
    // matching rule decides, and None says that no rule names it.
    Verdict Judge(std::string_view path, bool isFolder) const;

  private:
    struct Rule {
        std::string pattern;
        bool negated = false;
        bool foldersOnly = false;
        bool nameOnly = false;  // no "/" in it: matched against the entry's own name
    };
    std::vector<Rule> rules_;
    bool ignoreCase_;
};
