// Runs in the engine's tests: the inputs of a run over a path pattern, as the window joins its
// folder and pattern, with a fixed number of workers, whatever the machine has.
#pragma once

#include <functional>
#include <string>

#include "line_choice.h"
#include "platform.h"
#include "replacement_run.h"
#include "run_observer.h"
#include "run_plan.h"

// The inputs of a run over pathPattern: its folder part, then the pattern ("…/*.txt").
inline RunInputs InputsOver(const std::string& pathPattern, const std::string& find,
                            const std::string& with, bool recurse = true, std::size_t jobs = 2) {
    const Text folder = StartFolderOf(pathPattern);
    RunInputs inputs;
    inputs.folder = folder;
    inputs.pattern = NormalizeSeparators(pathPattern).substr(folder.size());
    inputs.find = find;
    inputs.replacement = with;
    inputs.includeSubfolders = recurse;
    inputs.jobs = jobs;
    return inputs;
}

// An observer made of the functions a test gives; one not given is not called.
struct TestObserver final : RunObserver {
    std::function<void(const Text& path, FileProblem problem, const FileFailure& failure)> left;
    std::function<void(const FileFinding& finding)> found;
    std::function<void(const NameChange& change)> names;
    LineQuestion question;  // asks line by line, as --interactive does

    void LeftAsItWas(const Text& path, FileProblem problem, const FileFailure& failure) override {
        if (left) left(path, problem, failure);
    }
    bool WantsFindings() const override { return static_cast<bool>(found); }
    void FileFound(const FileFinding& finding) override { found(finding); }
    void NameChanged(const NameChange& change) override {
        if (names) names(change);
    }
    bool ChoosesPlaces() const override { return static_cast<bool>(question); }
    PlaceChoice ChoosePlaces(const Text& path, FileRewriter& rewriter,
                             SourceFile& source) override {
        return AskLineByLine(question, path, rewriter, source);
    }
};
