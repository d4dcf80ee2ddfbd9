// brennic-cli's command line.
#include "cli_arguments.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli_texts.h"
#include "cli_usage.h"
#include "file_limits.h"
#include "platform.h"
#include "user_store.h"

namespace {

// The options that only switch something on.
struct Switch {
    const char* name;
    void (*apply)(CliArguments& arguments);
};
// Each entry only sets one field, so a switch given twice acts as once; --undo, --history and
// --forget-all all set history, so the last of them on the command line wins, and --forget
// (handled apart) overwrites it the same way.
const Switch kSwitches[] = {
    {"--no-subfolders", [](CliArguments& a) { a.inputs.includeSubfolders = false; }},
    {"--backup", [](CliArguments& a) { a.backup = true; }},
    {"--no-backup", [](CliArguments& a) { a.noBackup = true; }},
    {"--undo", [](CliArguments& a) { a.history = CliArguments::HistoryCommand::Undo; }},
    {"--history", [](CliArguments& a) { a.history = CliArguments::HistoryCommand::List; }},
    {"--forget-all", [](CliArguments& a) { a.history = CliArguments::HistoryCommand::ForgetAll; }},
    {"--text", [](CliArguments& a) { a.inputs.matchMode = MatchMode::Unicode; }},
    {"--regex", [](CliArguments& a) { a.inputs.options.regex = true; }},
    {"--ignore-case", [](CliArguments& a) { a.inputs.options.ignoreCase = true; }},
    {"--word", [](CliArguments& a) { a.inputs.options.wholeWords = true; }},
    {"--names", [](CliArguments& a) { a.inputs.replaceNames = true; }},
    {"--preserve-case", [](CliArguments& a) { a.inputs.options.preserveCase = true; }},
    {"--flush", [](CliArguments& a) { a.flush = true; }},
    {"--dry-run", [](CliArguments& a) { a.dryRun = true; }},
    {"--quiet", [](CliArguments& a) { a.quiet = true; }},
    {"--diff", [](CliArguments& a) { a.diff = true; }},
    {"--utf8", [](CliArguments& a) { a.utf8 = true; }},
    {"--interactive", [](CliArguments& a) { a.interactive = true; }},
    {"--include-vcs", [](CliArguments& a) { a.inputs.includeVersionControl = true; }},
    {"--list", [](CliArguments& a) { a.list = true; }},
    {"--only-changed", [](CliArguments& a) { a.onlyChanged = true; }},
    {"--gitignore", [](CliArguments& a) { a.inputs.gitIgnore = true; }},
    {"--keep-time", [](CliArguments& a) { a.inputs.switches.keepTime = true; }},
};

// The options that choose files by date and size, with their values.
bool IsLimitOption(const std::string& name) {
    // Used twice: to let these four options carry an attached "=value", and to route them to
    // SetLimit.
    return name == "--newer" || name == "--older" || name == "--min-size" || name == "--max-size";
}

// Fills the limit that name sets from text: false for a value it cannot take.
bool SetLimit(const std::string& name, const std::string& text, FileLimits& limits) {
    // Each branch stores the parse result in the matching has-flag, so a value that fails leaves
    // that flag false and returns false; SecondsNow() is read on each call and handed to
    // ParseMoment as the reference time.
    if (name == "--newer") return limits.hasNewer = ParseMoment(text, SecondsNow(), limits.newer);
    if (name == "--older") return limits.hasOlder = ParseMoment(text, SecondsNow(), limits.older);
    if (name == "--min-size") return limits.hasMinSize = ParseSize(text, limits.minSize);
    // Reached only for --max-size, since callers pass only names IsLimitOption accepts.
    return limits.hasMaxSize = ParseSize(text, limits.maxSize);
}

// Exact comparison over kSwitches, so a prefix such as "--dry" matches nothing; null sends the
// argument on to the later branches of ParseArguments.
const Switch* SwitchNamed(const std::string& name) {
    for (const Switch& flag : kSwitches) {
        if (name == flag.name) return &flag;
    }
    return nullptr;
}

// -n, -q, -e, -i, -w, alone or together ("-ei"); anything else beginning with "-" is a text.
// Short options, alone or together as people type them: -n, -nq, -j 4, -j4, -nj 4, -nj4.
// Only -j takes a value, and it ends the group.
bool IsShortOptions(const std::string& argument) {
    // A lone "-" and any argument not starting with '-' fail here and become operands.
    if (argument.size() < 2 || argument[0] != '-') return false;
    for (std::size_t i = 1; i < argument.size(); ++i) {
        // The rest of the argument is not checked here: "-nj4x" passes, and ParseArguments then
        // hands "4x" to ParseJobs, which refuses it.
        if (argument[i] == 'j') return true;  // what follows is its number
        // A letter outside the set makes the whole argument a text: "-ex" becomes an operand, not
        // -e plus an unknown option.
        if (std::strchr("nqeiw", argument[i]) == nullptr) return false;
    }
    return true;
}

// -j N: 1 to 64 files at once.
bool ParseJobs(const char* text, std::size_t& jobs) {
    char* end = nullptr;
    // strtol sets errno only on failure (ERANGE for overflow), so it is cleared first to tell an
    // overflow from an earlier error.
    errno = 0;
    const long count = std::strtol(text, &end, 10);
    // end == text catches an empty or non-numeric value, *end != '\0' catches trailing characters:
    // "8" gives 8, while "", "4x", "0" and "65" are all refused.
    if (errno != 0 || end == text || *end != '\0' || count < 1 || count > 64) return false;
    // count lies in 1..64 here, so the cast keeps its value.
    jobs = static_cast<std::size_t>(count);
    return true;
}

// What separates folders in a path: a name given by --names holds neither.
#if defined(_WIN32)
const char kNameSeparators[] = "/\\";
#else
// Searched with find_first_of in each --names replacement; on Windows either slash counts.
const char kNameSeparators[] = "/";
#endif

// "PATTERN=ENC", split at its last "=": a file pattern and an encoding a file can be read in.
bool ParseEncodingRule(const std::string& text, std::vector<EncodingRule>& rules) {
    // Splitting at the last '=' lets the pattern hold '=': "a=b.txt=gbk" gives pattern "a=b.txt"
    // and encoding "gbk"; equals == 0 refuses an empty pattern such as "=gbk".
    const std::size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0) return false;
    EncodingRule rule;
    // Only the pattern is converted to UTF-8; the encoding label is looked up as given.
    rule.pattern = Utf8FromNarrow(text.substr(0, equals));
    if (!EncodingFromLabel(text.substr(equals + 1), rule.encoding)) return false;
    if (rule.encoding == Encoding::Utf8Bom || rule.encoding == Encoding::Utf16Le ||
        rule.encoding == Encoding::Utf16Be) {
        return false;  // a BOM says these, and no rule overrides a BOM
    }
    // Rules are appended in command-line order, so repeated --encoding-of options add up rather
    // than replace each other.
    rules.push_back(rule);
    return true;
}

// Options that cannot go together: what is wrong, or null.
const char* RefusedCombination(const CliArguments& arguments) {
    // Only --interactive has combinations refused here; --backup with --no-backup, and
    // --interactive with --report, are refused in ParseArguments.
    if (!arguments.interactive) return nullptr;
    // The checks run in a fixed order and the first match is returned, so one message names one
    // conflict even when several apply.
    if (arguments.dryRun) return "--interactive asks what to replace: not with -n";
    if (arguments.inputs.convert) {
        return "--interactive asks line by line: not with --to-encoding (-n --list shows the "
               "conversions first)";
    }
    if (arguments.inputs.replaceNames) {
        return "--interactive asks line by line: not with --names (-n --list shows the renames "
               "first)";
    }
    if (arguments.diff) return "--interactive shows each change already: not with --diff";
    return nullptr;
}

}  // namespace

// Works in two passes: the loop applies each option to arguments at once and records operands,
// --pairs and --report only as argv indexes; after the loop those indexes pick the UTF-8 forms
// from UnicodeArguments, history commands return early, and the operand count, combinations, file
// rules and pairs are checked in that order. Any refusal returns Usage's status before later
// checks run.
int ParseArguments(int argc, char** argv, CliArguments& arguments) {
    RunInputs& inputs = arguments.inputs;
    std::vector<int> operands;  // indexes into argv
    // 0 means "not given", since argv[0] is never taken as an option.
    int pairsFile = 0;          // index into argv
    int reportFile = 0;         // index into argv
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // --jobs=4 and --to-encoding=utf-8 as well as with a space.
        std::string attached;
        bool hasAttached = false;
        // Only options that take a value are split at '=': "--jobs=4" becomes "--jobs" with "4",
        // while "--dry-run=x" stays whole and ends as an unknown option. The first '=' splits, so
        // "--encoding-of=a=b=gbk" attaches "a=b=gbk", which ParseEncodingRule then splits at its
        // last '='.
        if (!optionsEnded && argument.rfind("--", 0) == 0 &&
            argument.find('=') != std::string::npos &&
            (argument.rfind("--jobs=", 0) == 0 || argument.rfind("--to-encoding=", 0) == 0 ||
             argument.rfind("--encoding-of=", 0) == 0 ||
             IsLimitOption(argument.substr(0, argument.find('='))))) {
            attached = argument.substr(argument.find('=') + 1);
            argument.resize(argument.find('='));
            hasAttached = true;
        }
        // The value of an option that takes one: attached, or the next argument.
        const auto value = [&](std::string& out) {
            if (hasAttached) {
                out = attached;
                return true;
            }
            // Advancing the loop's own index consumes the next argument, so the loop skips it; a
            // value that looks like an option, such as "--quiet" after --to-encoding, is taken as
            // the value.
            if (++i == argc) return false;
            out = argv[i];
            return true;
        };
        if (!optionsEnded && argument == "--jobs") {
            std::string count;
            if (!value(count) || !ParseJobs(count.c_str(), inputs.jobs)) {
                return Usage("--jobs takes a number of files at once, 1 to 64");
            }
        } else if (!optionsEnded && IsShortOptions(argument)) {
            // Letters are applied left to right; a 'j' ends the group after reading its number.
            for (std::size_t k = 1; k < argument.size(); ++k) {
                const char letter = argument[k];
                if (letter == 'n') arguments.dryRun = true;
                if (letter == 'q') arguments.quiet = true;
                if (letter == 'e') inputs.options.regex = true;
                if (letter == 'i') inputs.options.ignoreCase = true;
                if (letter == 'w') inputs.options.wholeWords = true;
                if (letter != 'j') continue;
                // Digits after the 'j' in the same argument are the number; "-nj4" gives "4",
                // while "-nj 4" leaves count empty and the next argument is read.
                std::string count = argument.substr(k + 1);
                // hasAttached is false for short options, since only arguments starting with "--"
                // are split, so value() here always reads the next argument.
                if ((count.empty() && !value(count)) || !ParseJobs(count.c_str(), inputs.jobs)) {
                    return Usage("-j takes a number of files at once, 1 to 64");
                }
                break;
            }
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-' &&
                   argument[1] == '-') {
            // After "--" every argument, even "--help", is an operand.
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help") {
                // --help and --version return at once, so arguments after them are not checked.
                std::fputs(kUsage, stdout);
                return kExitFinished;
            } else if (argument == "--version") {
                std::puts("brennic-cli " BRENNIC_VERSION);
                return kExitFinished;
            } else if (const Switch* flag = SwitchNamed(argument)) {
                flag->apply(arguments);
            } else if (argument == "--to-encoding") {
                std::string name;
                if (!value(name)) return Usage("--to-encoding takes an encoding");
                // A later --to-encoding overwrites both convert and toEncoding, so the last one
                // given counts.
                inputs.convert = EncodingFromLabel(name, inputs.toEncoding);
                if (!inputs.convert) {
                    return Usage(("unknown encoding " + name +
                                  " (utf-8, utf-8-bom, gbk, gb18030, big5, utf-16le, utf-16be)")
                                     .c_str());
                }
            } else if (argument == "--encoding-of") {
                std::string rule;
                if (!value(rule) || !ParseEncodingRule(rule, inputs.encodingOf)) {
                    return Usage(
                        "--encoding-of takes PATTERN=ENC, ENC one of gbk, gb18030, big5, utf-8 "
                        "(\"*=big5\" for every file)");
                }
            } else if (IsLimitOption(argument)) {
                std::string limit;
                // Chooses which of the two usage texts explains the expected value.
                const bool date = argument == "--newer" || argument == "--older";
                if (!value(limit) || !SetLimit(argument, limit, inputs.limits)) {
                    return Usage((argument + (date ? " takes a date (2026-12-01, \"2026-12-01 "
                                                     "14:30\") or a span back from now (7d, 12h, "
                                                     "30m)"
                                                   : " takes a size in bytes, or with k, M or G "
                                                     "(10k, 5M, 2G)"))
                                     .c_str());
                }
            } else if (argument == "--forget") {
                std::string number;
                // Only digits, at most 12 of them, so std::stoll cannot overflow; the empty check
                // is needed because find_first_not_of finds nothing in an empty string, and <= 0
                // refuses "0" and "000".
                if (!value(number) || number.empty() ||
                    number.find_first_not_of("0123456789") != std::string::npos ||
                    number.size() > 12 || std::stoll(number) <= 0) {
                    return Usage(
                        "--forget takes the number of a run (brennic-cli --history lists them)");
                }
                arguments.history = CliArguments::HistoryCommand::Forget;
                arguments.forgetNumber = std::stoll(number);
            } else if (argument == "--pairs") {
                // Unlike the options above, --pairs and --report never take an attached value:
                // "--pairs=f" is an unknown option; a repeated --pairs keeps the last index.
                if (++i == argc) return Usage("--pairs takes a FILE");
                pairsFile = i;
            } else if (argument == "--report") {
                if (++i == argc) return Usage("--report takes a FILE (.csv)");
                reportFile = i;
            } else {
                return Usage(("unknown option " + argument).c_str());
            }
        } else {
            // Everything not taken as an option, including every argument after "--", is kept by
            // its argv index.
            operands.push_back(i);
        }
    }
    // Indexed like argv: the indexes saved by the loop pick the same arguments from it.
    const std::vector<Text> unicode = UnicodeArguments(argc, argv);
    using HistoryCommand = CliArguments::HistoryCommand;
    // History commands return from this switch, so the checks below (backup, combinations, operand
    // counts) apply only to a replacement run.
    switch (arguments.history) {
        case HistoryCommand::List:
        case HistoryCommand::Undo:
            if (operands.size() > 1) {
                return Usage(arguments.history == HistoryCommand::List
                                 ? "--history takes at most one FOLDER"
                                 : "--undo takes at most one run number or FOLDER");
            }
            if (!operands.empty()) {
                arguments.historyOperand = unicode[static_cast<std::size_t>(operands[0])];
            }
            // -1 lets main go on; it dispatches on arguments.history.
            return -1;
        case HistoryCommand::Forget:
        case HistoryCommand::ForgetAll:
            if (!operands.empty()) return Usage("--forget and --forget-all take no FOLDER");
            return -1;
        case HistoryCommand::None:
            break;
    }
    if (arguments.backup && arguments.noBackup) return Usage("--backup or --no-backup: not both");
    if (const char* refused = RefusedCombination(arguments)) return Usage(refused);
    // With --pairs exactly two operands, FOLDER and PATTERN; without it at least four, or exactly
    // two when --to-encoding was given: three operands are refused either way.
    if (pairsFile > 0) {
        if (operands.size() < 2) return Usage("missing arguments: --pairs FILE FOLDER PATTERN");
        if (operands.size() > 2) return Usage("--pairs FILE takes FOLDER PATTERN and no texts");
    } else if (operands.size() < 4 && !(inputs.convert && operands.size() == 2)) {
        return Usage("missing arguments: FOLDER PATTERN FIND REPLACE");
    }
    // At least two operands are guaranteed by the checks above.
    inputs.folder = unicode[static_cast<std::size_t>(operands[0])];
    inputs.pattern = unicode[static_cast<std::size_t>(operands[1])];
    Text refusedItem;
    if (!CheckFileRules(inputs, refusedItem)) {
        const std::string problem =
            "PATTERN's item \"" + NarrowFromUtf8(refusedItem.c_str()) +
            "\" names no file or folder (leave files out with !*.min.js, folders with "
            "!node_modules\\)";
        return Usage(problem.c_str());
    }
    if (pairsFile > 0) arguments.pairsFile = unicode[static_cast<std::size_t>(pairsFile)];
    if (reportFile > 0) {
        // Checked only here, since this combination needs the report file, which
        // RefusedCombination does not see.
        if (arguments.interactive)
            return Usage("--interactive asks line by line: not with --report");
        arguments.reportFile = unicode[static_cast<std::size_t>(reportFile)];
    }
    // Without --pairs, two operands reach this point only when convert is on, so no pairs are
    // read: the run converts only.
    if (pairsFile == 0 && operands.size() == 2) {  // --to-encoding alone: a conversion only
        inputs.matchMode = MatchMode::Unicode;
        return -1;
    }
    if (inputs.convert) inputs.matchMode = MatchMode::Unicode;  // texts matched as text
    // Both helpers answer as ParseArguments does: -1 to go on, otherwise the exit status to
    // return.
    const int pairs = pairsFile > 0
                          ? PairsFromFile(unicode[static_cast<std::size_t>(pairsFile)], arguments)
                          : PairsFromOperands(argc, argv, operands, arguments);
    if (pairs >= 0) return pairs;
    if (inputs.replaceNames) {
        // Checks shownPairs, the pairs as the user gave them.
        for (const TextPair& pair : arguments.shownPairs) {
            // On POSIX "a/b" is refused while "a\b" is accepted; on Windows both are refused.
            if (pair.replacement.find_first_of(kNameSeparators) != Text::npos) {
                return Usage(("--names: the replacement \"" +
                              NarrowFromUtf8(pair.replacement.c_str()) +
                              "\" holds a folder separator, which no name can hold")
                                 .c_str());
            }
        }
    }
    // Afterwards inputs holds either one pair in find and replacement with pairs empty, or two or
    // more in pairs.
    if (inputs.pairs.size() == 1) {  // the run of one pair, as it always was
        inputs.find = inputs.pairs[0].find;
        inputs.replacement = inputs.pairs[0].replacement;
        inputs.pairs.clear();
    }
    return -1;
}
