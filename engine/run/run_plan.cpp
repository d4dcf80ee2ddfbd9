// Making the plan of a run.
#include "run_plan.h"

#include "platform.h"
#include "run_state.h"

PlanProblem MakeRunPlan(const RunInputs& inputs, RunPlan& plan, PatternError& patternError,
                        Text& listProblem) {
    plan = RunPlan();
    plan.rules.includeVersionControl = inputs.includeVersionControl;
    if (!ParseFileRules(inputs.pattern, plan.rules, listProblem)) {
        return PlanProblem::InvalidFileList;
    }
    // One pattern may name a subfolder ("sub\*.txt"): the walk starts there. A list names
    // files by their names alone, and starts in the folder itself.
    const Text path = NormalizeSeparators(
        BuildStartPath(inputs.folder, plan.rules.list ? Text() : inputs.pattern));
    const std::size_t folderLength = FolderPartLength(path);
    plan.startFolder = path.substr(0, folderLength);
    plan.filePattern = path.substr(folderLength);
    plan.pairs = RunPairs(inputs);
    plan.mode = inputs.matchMode;
    plan.options = inputs.options;
    plan.recurse = inputs.includeSubfolders;
    plan.replaceNames = inputs.replaceNames;
    plan.convert = inputs.convert;
    plan.toEncoding = inputs.toEncoding;
    plan.jobs = inputs.jobs;
    if (plan.convert) {
        plan.mode = MatchMode::Unicode;
        bool anyFind = false;
        for (const TextPair& pair : plan.pairs) anyFind = anyFind || !pair.find.empty();
        if (!anyFind) plan.options = PatternOptions();
    }
    if (plan.options.Any()) {
        PatternRule rule;
        if (!PatternRule::Prepare(plan.pairs, plan.options, rule, patternError)) {
            return PlanProblem::InvalidPattern;
        }
    }
    return PlanProblem::None;
}
