// Making the options of a run from its inputs.
#include "run_plan.h"

#include "platform.h"

namespace {

// Where a run starts and what its folder search asks for. One pattern may name a subfolder
// ("sub\*.txt"): the walk starts there. A list names files by their names alone, and starts in
// the folder itself.
void SplitStartPath(const RunInputs& inputs, bool list, Text& startFolder, Text& filePattern) {
    const Text path =
        NormalizeSeparators(BuildStartPath(inputs.folder, list ? Text() : inputs.pattern));
    const std::size_t folderLength = FolderPartLength(path);
    startFolder = path.substr(0, folderLength);
    filePattern = path.substr(folderLength);
}

}  // namespace

PlanProblem MakeRunOptions(const RunInputs& inputs, RunOptions& options, PatternError& patternError,
                           Text& listProblem) {
    options = RunOptions();
    options.rules.includeVersionControl = inputs.includeVersionControl;
    if (!ParseFileRules(inputs.pattern, options.rules, listProblem)) {
        return PlanProblem::InvalidFileList;
    }
    SplitStartPath(inputs, options.rules.list, options.startFolder, options.filePattern);
    options.pairs = RunPairs(inputs);
    options.patternAsGiven = inputs.pattern;
    options.mode = inputs.matchMode;
    options.options = inputs.options;
    options.recurse = inputs.includeSubfolders;
    options.replaceNames = inputs.replaceNames;
    options.convert = inputs.convert;
    options.toEncoding = inputs.toEncoding;
    options.jobs = inputs.jobs;
    options.encodingOf = inputs.encodingOf;
    options.switches = inputs.switches;
    options.limits = inputs.limits;
    options.gitIgnore = inputs.gitIgnore;
    // A file whose content stays is written back only by a plain run, as the window's runs
    // always were: one that keeps times, renames or converts leaves it, and its time, alone.
    if (options.switches.keepTime || options.replaceNames || options.convert) {
        options.switches.onlyChanged = true;
    }
    if (options.convert) {
        options.mode = MatchMode::Unicode;
        bool anyFind = false;
        for (const TextPair& pair : options.pairs) anyFind = anyFind || !pair.find.empty();
        if (!anyFind) options.options = PatternOptions();
    }
    if (options.options.Any()) {
        auto rule = std::make_shared<PatternRule>();
        if (!PatternRule::Prepare(options.pairs, options.options, *rule, patternError)) {
            return PlanProblem::InvalidPattern;
        }
        options.rule = std::move(rule);
    }
    return PlanProblem::None;
}

bool CheckPattern(const RunInputs& inputs, PatternError& error) {
    RunOptions options;
    Text problem;
    return MakeRunOptions(inputs, options, error, problem) != PlanProblem::InvalidPattern;
}

bool CheckFileRules(const RunInputs& inputs, Text& problem) {
    FileRules rules;
    return ParseFileRules(inputs.pattern, rules, problem);
}

Text RunStartFolder(const RunInputs& inputs) {
    FileRules rules;
    Text problem;
    // An invalid list starts nowhere; its folder is still the one a run would have used.
    if (!ParseFileRules(inputs.pattern, rules, problem)) {
        return StartFolderOf(BuildStartPath(inputs.folder, Text()));
    }
    Text startFolder, filePattern;
    SplitStartPath(inputs, rules.list, startFolder, filePattern);
    return startFolder;
}

std::vector<TextPair> RunPairs(const RunInputs& inputs) {
    if (!inputs.pairs.empty()) return inputs.pairs;
    return {TextPair{inputs.find, inputs.replacement}};
}

Text BuildStartPath(const Text& folder, const Text& pattern) {
    Text path = NormalizeSeparators(folder);
    // Look at the last character, not the last byte: on a double-byte code page a name may
    // end in a character whose second byte is 0x5C, which is no separator.
    if (!EndsWithSeparator(path)) path = TextJoin({path, kPathSeparator});
    return TextJoin({path, pattern});
}

Text StartFolderOf(const Text& pathPattern) {
    const Text path = NormalizeSeparators(pathPattern);
    return path.substr(0, FolderPartLength(path));
}
