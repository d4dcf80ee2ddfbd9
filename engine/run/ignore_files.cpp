// The ignore files of a walk, layer by layer.
#include "ignore_files.h"

#include "platform.h"

namespace {

#if defined(_WIN32)
constexpr bool kIgnoreCase = true;  // as git for Windows sets core.ignorecase
#else
constexpr bool kIgnoreCase = false;
#endif

// A path counts as existing when it is a folder or its file details can be read, so a ".git"
// folder and a ".git" file both mark a repository's top.
bool Exists(const Text& path) {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    return IsFolder(path) || FileDetailsOf(path, size, modified);
}

// The folder above folder (both ending in a separator); empty at the top.
Text ParentOf(const Text& folder) {
    // The last separator is cut off so that the folder part of what remains is the parent. A
    // result not ending in a separator, or no shorter than the folder, counts as the top and ends
    // the upward walk.
    if (folder.size() < 2) return Text();
    const Text withoutEnd = folder.substr(0, folder.size() - 1);
    const std::size_t length = FolderPartLength(withoutEnd);
    if (length == 0 || length >= folder.size()) return Text();
    const Text parent = withoutEnd.substr(0, length);
    return parent.back() == kPathSeparator[0] ? parent : Text();
}

}  // namespace

IgnoreFiles::IgnoreFiles(const Text& startFolder) : base_(startFolder) {
    // The repository around the start folder: the first folder upwards that holds .git.
    std::vector<Text> above;  // from the start folder's parent up to the top
    Text top;
    // The walk upwards stops at the first folder holding .git. Folders passed on the way, but not
    // the start folder, are kept, because the walk reads the start folder's own files when it
    // calls Enter.
    for (Text folder = startFolder; !folder.empty(); folder = ParentOf(folder)) {
        if (Exists(TextJoin({folder, ".git"}))) {
            top = folder;
            break;
        }
        if (folder != startFolder) above.push_back(folder);
    }
    // Outside a repository nothing is read here, and relative paths are taken from the start
    // folder.
    if (top.empty()) return;
    base_ = top;
    // exclude is pushed first, so it lies at the bottom of layers_ and Ignores asks it last. Its
    // folder "" puts every path under it.
    Read(TextJoin({top, ".git", kPathSeparator, "info", kPathSeparator, "exclude"}), "");
    if (top == startFolder) return;
    // The list runs from the start folder's parent up to the top and is read from its end. Higher
    // folders are therefore pushed first, and a deeper folder's layers sit later in layers_, where
    // Ignores asks them first.
    above.push_back(top);
    for (auto folder = above.rbegin(); folder != above.rend(); ++folder) Enter(*folder);
}

// For example, base_ "C:\repo\" and folder "C:\repo\src\lib\" give "src/lib/", and base_ itself
// gives "", the form Layer::folder expects.
std::string IgnoreFiles::Relative(const Text& folder) const {
    std::string relative = folder.size() > base_.size() ? folder.substr(base_.size()) : Text();
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    return relative;
}

void IgnoreFiles::Read(const Text& path, const std::string& relative) {
    const Bytes content = ReadWholeFile(path);
    // An empty or unreadable file, or one without a single rule, pushes no layer. Enter's count
    // then holds only what was pushed, which is exactly what Leave removes.
    if (content.empty()) return;
    IgnoreRules rules(content, kIgnoreCase);
    if (!rules.empty()) layers_.push_back({relative, std::move(rules)});
}

std::size_t IgnoreFiles::Enter(const Text& folder) {
    const std::size_t before = layers_.size();
    const std::string relative = Relative(folder);
    Read(TextJoin({folder, ".gitignore"}), relative);
    // .ignore is pushed after .gitignore, so within one folder it is asked first.
    Read(TextJoin({folder, ".ignore"}), relative);
    return layers_.size() - before;
}

void IgnoreFiles::Leave(std::size_t layers) {
    // Leave must take what the matching Enter answered, in reverse order of entering, so that only
    // that folder's layers are removed.
    layers_.erase(layers_.end() - static_cast<std::ptrdiff_t>(layers), layers_.end());
}

bool IgnoreFiles::Ignores(const Text& folder, const Text& name, bool isFolder) const {
    if (layers_.empty()) return false;
    const std::string path = Relative(folder) + name;
    // The last layer is asked first. A layer judges only paths under its folder, with the path
    // made relative to that folder. The first Ignored or Included verdict decides, and None passes
    // the path on to the next layer up.
    for (auto layer = layers_.rbegin(); layer != layers_.rend(); ++layer) {
        if (path.compare(0, layer->folder.size(), layer->folder) != 0) continue;
        switch (layer->rules.Judge(std::string_view(path).substr(layer->folder.size()), isFolder)) {
            case IgnoreRules::Verdict::Ignored:
                return true;
            case IgnoreRules::Verdict::Included:
                return false;
            case IgnoreRules::Verdict::None:
                break;
        }
    }
    return false;
}
