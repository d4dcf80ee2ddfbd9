// The texts of brennic-cli's command line.
#include "cli_texts.h"

#include <cstdio>
#include <string>

#include "cli_usage.h"
#include "pair_list.h"
#include "platform.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace {

// A text for the default mode, which matches the ANSI bytes: on Windows the ANSI code page
// must be able to spell it (no best-fit substitute may be searched for or written). On POSIX
// the texts are the bytes as given.
bool NarrowExactly(const Text& utf8, Text& narrow) {
#if defined(_WIN32)
    return SpellInAnsiCodePage(utf8, narrow);
#else
    narrow = utf8;
    return true;
#endif
}

}  // namespace

std::vector<Text> UnicodeArguments(int argc, char** argv) {
    std::vector<Text> arguments;
#if defined(_WIN32)
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        if (count == argc) {
            for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
        }
        LocalFree(wide);
    }
    if (arguments.empty()) {  // split differently: take the ANSI arguments as they are
        for (int i = 0; i < argc; ++i) arguments.push_back(Utf8FromNarrow(argv[i]));
    }
#else
    arguments.assign(argv, argv + argc);
#endif
    return arguments;
}

int PairsFromOperands(int argc, char** argv, const std::vector<int>& operands,
                      CliArguments& arguments) {
    const std::vector<Text> unicode = UnicodeArguments(argc, argv);
    const bool asText =
        arguments.inputs.matchMode == MatchMode::Unicode || arguments.inputs.options.Any();
    const std::size_t texts = operands.size() - 2;
    if (texts % 2 != 0) {
        const std::string problem =
            "the find text in argument " + std::to_string(operands.back()) +
            " has no replacement (FIND REPLACE go in pairs; quote texts that hold spaces)";
        return Usage(problem.c_str());
    }
    for (std::size_t i = 2; i < operands.size(); i += 2) {
        const auto find = static_cast<std::size_t>(operands[i]);
        const auto replacement = static_cast<std::size_t>(operands[i + 1]);
        if (texts > 2 && unicode[find].empty()) {
            const std::string problem =
                "the find text in argument " + std::to_string(operands[i]) + " is empty";
            return Usage(problem.c_str());
        }
        // One empty FIND would walk the tree for nothing (and write back every file), unless
        // the run converts: then it only converts.
        if (unicode[find].empty() && !arguments.inputs.convert) {
            return Usage("the find text is empty: there is nothing to replace");
        }
        arguments.shownPairs.push_back({unicode[find], unicode[replacement]});
        if (asText) {
            arguments.inputs.pairs.push_back({unicode[find], unicode[replacement]});
            continue;
        }
        // The ANSI bytes the run matches, spelled exactly: argv's own conversion would have
        // turned a character the code page lacks into "?", and found every "?" of the tree.
        TextPair narrow;
        const bool findSpelled = NarrowExactly(unicode[find], narrow.find);
        if (!findSpelled || !NarrowExactly(unicode[replacement], narrow.replacement)) {
            const std::string which = findSpelled ? "the replacement" : "the find text";
            const std::string where =
                texts > 2
                    ? " in argument " + std::to_string(findSpelled ? operands[i + 1] : operands[i])
                    : std::string();
            const std::string problem = which + where + " cannot be written in code page " +
                                        std::to_string(AnsiCodePageNumber()) + ": use --text";
            std::fprintf(stderr, "brennic-cli: %s\n", problem.c_str());
            return kExitUsage;
        }
        arguments.inputs.pairs.push_back(std::move(narrow));
    }
    return -1;
}

int PairsFromFile(const Text& path, CliArguments& arguments) {
    std::vector<TextPair> pairs;
    PairListProblem problem;
    const Text shownPath = NarrowFromUtf8(path.c_str());
    if (!ReadPairsFile(path, pairs, problem)) {
        if (problem.line > 0) {
            std::fprintf(stderr, "brennic-cli: %s, line %zu: %s\n", shownPath.c_str(), problem.line,
                         problem.what.c_str());
        } else {
            std::fprintf(stderr, "brennic-cli: %s: %s\n", shownPath.c_str(), problem.what.c_str());
        }
        return kExitUsage;
    }
    const bool asText =
        arguments.inputs.matchMode == MatchMode::Unicode || arguments.inputs.options.Any();
    arguments.shownPairs = pairs;
    for (std::size_t i = 0; i < pairs.size() && !asText; ++i) {
        TextPair narrow;
        if (!NarrowExactly(pairs[i].find, narrow.find) ||
            !NarrowExactly(pairs[i].replacement, narrow.replacement)) {
            std::fprintf(stderr,
                         "brennic-cli: %s, pair %zu: the ANSI code page cannot spell it (use "
                         "--text)\n",
                         shownPath.c_str(), i + 1);
            return kExitUsage;
        }
        pairs[i] = std::move(narrow);
    }
    arguments.inputs.pairs = std::move(pairs);
    return -1;
}
