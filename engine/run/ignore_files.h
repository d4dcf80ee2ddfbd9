// The ignore files a walk meets (--gitignore): .gitignore and .ignore in every folder it
// enters, and, where the start folder lies in a Git repository, those of the folders between
// the repository's top and the start folder, and its .git/info/exclude. Each is read once,
// when its folder is entered. A deeper file's rules come before a higher one's, .ignore's
// before .gitignore's in one folder, and .git/info/exclude's last, as git and ripgrep read
// them. The start folder itself is the user's choice and is never left out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ignore_rules.h"
#include "text.h"

class IgnoreFiles {
  public:
    // startFolder ends in a separator.
    explicit IgnoreFiles(const Text& startFolder);
    // A folder the walk enters (the start folder or one below it, ending in a separator): its
    // own ignore files are read. Answers what Leave takes when the walk leaves it.
    std::size_t Enter(const Text& folder);
    void Leave(std::size_t layers);
    // Whether the entry name of folder is to be left.
    bool Ignores(const Text& folder, const Text& name, bool isFolder) const;

  private:
    struct Layer {
        std::string folder;  // from base_, "/" between names and at the end; "" for base_
        IgnoreRules rules;
    };
    std::string Relative(const Text& folder) const;
    void Read(const Text& path, const std::string& relative);

    Text base_;  // the repository's top, or the start folder outside one
    std::vector<Layer> layers_;
};
