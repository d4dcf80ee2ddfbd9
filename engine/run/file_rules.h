// Which files a run treats and which folders it enters: the pattern list of a run
// ("*.htm;*.html;!*.min.js;!node_modules\") and the folders of version control, which a run
// never enters unless asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text.h"

// The folders of version control, at any depth: their files are a repository's or a working
// copy's own database, and a replacement inside them breaks it (a "*.*" run over a Subversion
// working copy rewrote .svn/wc.db). A file of such a name (the ".git" file of a work tree or
// submodule) is never treated either.
extern const char* const kVersionControlNames[6];

struct FileRules {
    // Without ";" and "!" the pattern is one item, taken exactly as it always was (it may even
    // name a subfolder: "sub\*.txt"); the rules below are empty then.
    bool list = false;
    std::vector<Text> includes;         // a file is treated when its name matches any
    std::vector<Text> excludedFiles;    // ... and none of these ("!*.min.js")
    std::vector<Text> excludedFolders;  // folders never entered ("!node_modules\")
    bool includeVersionControl = false;

    // A name found in a folder: whether the list's items to treat name it (every name when
    // the list has none). Only for a list.
    bool Chooses(const Text& name) const;
    // What leaves this file: the exclusion item, or the file's own name where it is one of
    // version control; empty when nothing does. For one item too.
    Text ExclusionOfFile(const Text& name) const;
    // Whether a subfolder of that name is entered (the chosen folder itself always is).
    bool EntersFolder(const Text& name) const;
};

// Parses a pattern list: items separated by ";", spaces around an item ignored, empty items
// skipped; "!" before an item leaves what it names, and an item ending in "\" or "/" names
// folders by their name. A list with exclusions only treats every other file. False, with
// the item in problem, for an item that names nothing ("!", "!\"), and for one with a
// separator inside it or an item to treat that names a folder: rules are about names.
bool ParseFileRules(const Text& pattern, FileRules& rules, Text& problem);

// What the rules left out of a run: folders not entered and files not treated, with the names
// of the folders and the exclusion items, each once, a few at most.
struct RulesLeft {
    std::int64_t folders = 0;
    std::int64_t files = 0;
    std::vector<Text> folderNames;
    std::vector<Text> fileItems;
    // Left by the ignore files, by size and by date (file_limits.h), each counted on its own.
    std::int64_t ignoredFolders = 0;
    std::int64_t ignoredFiles = 0;
    std::int64_t bySize = 0;
    std::int64_t byDate = 0;
    std::vector<Text> ignoredFolderNames;
    void AddFolder(const Text& name);
    void AddFile(const Text& item);
    void AddIgnoredFolder(const Text& name);
    // "3 folders (.git, .svn, node_modules), 120 files (!*.min.js), 2 folders (.gitignore:
    // build, dist), 12 files (.gitignore), 3 files (size), 1 file (date)"; empty when none.
    Text Describe() const;
};
