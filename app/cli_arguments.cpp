// brennic-cli's command line.
#include "cli_arguments.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pair_list.h"
#include "platform.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace {

const char kUsage[] =
    "Usage: brennic-cli [options] FOLDER PATTERN FIND REPLACE [FIND REPLACE]...\n"
    "  or:  brennic-cli [options] --pairs FILE FOLDER PATTERN\n"
    "  or:  brennic-cli --to-encoding ENC [options] FOLDER PATTERN [FIND REPLACE]...\n"
    "  or:  brennic-cli --undo FOLDER\n"
    "\n"
    "Replaces every occurrence of the bytes of FIND by the bytes of REPLACE in each file of\n"
    "FOLDER and its subfolders whose name matches PATTERN (wildcards * and ?, \"*.*\" for\n"
    "every file), writes the files back and prints a summary of three counts. In a file of\n"
    "the ANSI code page (GBK) an occurrence that would cut a double-byte character is passed\n"
    "over. On Windows a FIND or REPLACE that the ANSI code page cannot spell (Korean or an\n"
    "emoji in GBK) is refused, never turned into \"?\": --text matches it in UTF-8 and UTF-16\n"
    "files.\n"
    "\n"
    "PATTERN may be a list separated by \";\": a file is treated when its name matches any\n"
    "item and no item beginning with \"!\"; \"!\" before a name ending in \\ or / leaves every\n"
    "folder of that name unentered. Example: \"*.htm;*.html;*.asp;!*.min.js;!backup\\\".\n"
    "Exclusions alone treat every other file (\"!*.exe;!*.dll\"). Folders of version control\n"
    "(.git, .svn, .hg, .bzr, CVS, _darcs) are never entered, and a .git file is never\n"
    "rewritten: a replacement there breaks the repository or the working copy.\n"
    "\n"
    "Several pairs are replaced in one pass: at each place the leftmost match of any pair,\n"
    "the earlier pair where several match at the same place; replaced text is not searched\n"
    "again, so A B B A swaps A and B. Each line of a pairs FILE holds one pair, the find text\n"
    "and the replacement separated by a tab (UTF-8, UTF-16 with a BOM, or GBK; empty lines\n"
    "are skipped). With more than one pair, a line per pair comes before the summary: its\n"
    "places, a tab, the find text, a tab, the replacement.\n"
    "\n"
    "Options:\n"
    "  --text           match FIND and REPLACE as text, written the way each file writes it:\n"
    "                   UTF-8, UTF-16 (after a BOM) or GBK, on whole characters only; binary\n"
    "                   files are left alone\n"
    "  -e, --regex      FIND is a regular expression (Perl syntax, Unicode-aware; ^ and $ at\n"
    "                   every line) and REPLACE may use $1..$99, ${name}, $$, \\n, \\r, \\t, \\\\\n"
    "  -i, --ignore-case  upper and lower case match each other (Unicode case folding)\n"
    "  -w, --word       match whole words only: no letter, digit or _ right before or after\n"
    "                   (each of -e, -i, -w and --preserve-case matches characters, as\n"
    "                   --text does)\n"
    "  --preserve-case  ignore case, and give each replacement the case of the text it\n"
    "                   replaces: lower, UPPER, Capitalized; a FIND of several words also in\n"
    "                   its word forms (old widget, old_widget, old-widget, oldWidget,\n"
    "                   OldWidget, OLD_WIDGET, Old Widget), each replaced by the same form\n"
    "                   of REPLACE; any other mix by REPLACE as typed; with -e the whole\n"
    "                   match's case decides\n"
    "  --to-encoding ENC  write every text file PATTERN treats in ENC (utf-8, utf-8-bom, gbk,\n"
    "                   utf-16le, utf-16be), replacing FIND on the way (matched as --text\n"
    "                   does); without FIND REPLACE it only converts. A file is converted\n"
    "                   only when every byte is text of its encoding and every character\n"
    "                   can be written in ENC (checked both ways), else left and named;\n"
    "                   binary files never; line ends stay; UTF-16 gets its BOM\n"
    "  --names          replace FIND in the names of the files PATTERN treats and of the\n"
    "                   folders below FOLDER too (as Unicode text, after the contents, the\n"
    "                   deepest first); a name that cannot be given (a character Windows\n"
    "                   refuses, a device name, taken by another item, given to two) is\n"
    "                   left and named; --backup records the renames for --undo\n"
    "  -n, --dry-run    read and count as a run would, write nothing; the summary is the one\n"
    "                   the run would print\n"
    "  -q, --quiet      do not name the files that were left as they were\n"
    "  --pairs FILE     take the pairs from FILE instead of FIND REPLACE\n"
    "  --diff           show each change as a unified diff of the file's text on standard\n"
    "                   output (UTF-8; in colour on a terminal); with -n nothing is written\n"
    "  --interactive    show each changed line as --diff does and ask: y replace this line's\n"
    "                   places, n leave them, a this line and the rest of the file, d none\n"
    "                   of the rest of the file, q stop (the file in hand gets the lines\n"
    "                   accepted so far); answers are read a line each from standard input\n"
    "                   (the terminal, or what a script pipes in); not with -n or --diff\n"
    "  --utf8           write UTF-8 to a pipe or a file (Windows; a console always shows\n"
    "                   every name, and POSIX always writes UTF-8)\n"
    "  --list           print a line for each file that holds a match, before the summary:\n"
    "                   its places, a tab and its path (with -n, nothing is written); with\n"
    "                   --names also \"renamed\", a tab, the old path, a tab, the new path\n"
    "  --no-subfolders  treat only FOLDER's own files\n"
    "  --include-vcs    enter the folders of version control too\n"
    "  --only-changed   write back only the files where something was replaced, so the\n"
    "                   others keep their time stamps (by default every matching file is\n"
    "                   written back)\n"
    "  -j, --jobs N     treat N files at once (default: one per logical processor); the\n"
    "                   output, the files and the undo record are the same for every N,\n"
    "                   -j 1 treats one file after the other\n"
    "  --flush          force every rewritten file to the disk before it replaces the old one\n"
    "  --backup         keep the old version of every rewritten file, so that --undo can put\n"
    "                   it back (in FOLDER's hidden .brennic-undo folder, dropped by the next\n"
    "                   run with --backup or by --undo)\n"
    "  --undo FOLDER    put back every file of the last --backup run under FOLDER whose content\n"
    "                   is still what that run left; name the files left as they are\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "  --               end of options\n"
    "\n"
    "Each matching file that could not be read, and each file holding FIND that could not be\n"
    "rewritten, is named on standard error with the reason. The last line on standard output\n"
    "is the summary; with --names a line on standard error before it says how many files\n"
    "and folders were renamed.\n"
    "\n"
    "A product renamed across a tree, in text and names, in every case form:\n"
    "  brennic-cli --backup --names --preserve-case src '*.*' 'old widget' 'new gadget'\n"
    "\n"
    "Ctrl+C stops at the next folder and prints the counts reached; a second Ctrl+C ends at\n"
    "once, between two files, never inside a write (during a large file, once it is done).\n"
    "\n"
    "Exit status: 0 the run went to its end and every file holding FIND was rewritten;\n"
    "3 it went to its end, but a matching file could not be read, a file holding FIND could\n"
    "not be rewritten or a name could not be given (named on standard error); 1 it was\n"
    "stopped; 2 wrong arguments, no such FOLDER, an invalid pattern, replacement or pairs\n"
    "FILE (nothing was touched);\n"
    "130 ended by a second Ctrl+C. --undo: 0 every file was put back, 3 a file was left as\n"
    "it is (named on standard error), 2 there is no run to undo.\n";

// The arguments as Unicode (UTF-8). The folder and the pattern name files: on Windows they
// come from the wide command line, so any folder can be named, also one whose name the ANSI
// code page cannot hold. So do the find and replacement texts: with --text they are matched
// as Unicode; without it they are spelled in the ANSI code page exactly, or refused.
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

// -n, -q, -e, -i, -w, alone or together ("-ei"); anything else beginning with "-" is a text.
// Short options, alone or together as people type them: -n, -nq, -j 4, -j4, -nj 4, -nj4.
// Only -j takes a value, and it ends the group.
bool IsShortOptions(const std::string& argument) {
    if (argument.size() < 2 || argument[0] != '-') return false;
    for (std::size_t i = 1; i < argument.size(); ++i) {
        if (argument[i] == 'j') return true;  // what follows is its number
        if (std::strchr("nqeiw", argument[i]) == nullptr) return false;
    }
    return true;
}

// -j N: 1 to 64 files at once.
bool ParseJobs(const char* text, std::size_t& jobs) {
    char* end = nullptr;
    errno = 0;
    const long count = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || count < 1 || count > 64) return false;
    jobs = static_cast<std::size_t>(count);
    return true;
}

// What separates folders in a path: a name given by --names holds neither.
#if defined(_WIN32)
const char kNameSeparators[] = "/\\";
#else
const char kNameSeparators[] = "/";
#endif

int Usage(const char* problem) {
    std::fprintf(stderr, "brennic-cli: %s\nTry 'brennic-cli --help'.\n", problem);
    return kExitUsage;
}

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

// FIND REPLACE [FIND REPLACE]... from the operands after FOLDER and PATTERN.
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

}  // namespace

int ParseArguments(int argc, char** argv, CliArguments& arguments) {
    RunInputs& inputs = arguments.inputs;
    std::vector<int> operands;  // indexes into argv
    int pairsFile = 0;          // index into argv
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // --jobs=4 and --to-encoding=utf-8 as well as with a space.
        std::string attached;
        bool hasAttached = false;
        if (!optionsEnded && argument.rfind("--", 0) == 0 &&
            argument.find('=') != std::string::npos &&
            (argument.rfind("--jobs=", 0) == 0 || argument.rfind("--to-encoding=", 0) == 0)) {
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
            for (std::size_t k = 1; k < argument.size(); ++k) {
                const char letter = argument[k];
                if (letter == 'n') arguments.dryRun = true;
                if (letter == 'q') arguments.quiet = true;
                if (letter == 'e') inputs.options.regex = true;
                if (letter == 'i') inputs.options.ignoreCase = true;
                if (letter == 'w') inputs.options.wholeWords = true;
                if (letter != 'j') continue;
                std::string count = argument.substr(k + 1);
                if ((count.empty() && !value(count)) || !ParseJobs(count.c_str(), inputs.jobs)) {
                    return Usage("-j takes a number of files at once, 1 to 64");
                }
                break;
            }
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-' &&
                   argument[1] == '-') {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help") {
                std::fputs(kUsage, stdout);
                return kExitFinished;
            } else if (argument == "--version") {
                std::puts("brennic-cli " BRENNIC_VERSION);
                return kExitFinished;
            } else if (argument == "--no-subfolders") {
                inputs.includeSubfolders = false;
            } else if (argument == "--backup") {
                arguments.backup = true;
            } else if (argument == "--undo") {
                arguments.undo = true;
            } else if (argument == "--text") {
                inputs.matchMode = MatchMode::Unicode;
            } else if (argument == "--regex") {
                inputs.options.regex = true;
            } else if (argument == "--ignore-case") {
                inputs.options.ignoreCase = true;
            } else if (argument == "--word") {
                inputs.options.wholeWords = true;
            } else if (argument == "--to-encoding") {
                std::string name;
                if (!value(name)) return Usage("--to-encoding takes an encoding");
                inputs.convert = EncodingFromLabel(name, inputs.toEncoding);
                if (!inputs.convert) {
                    return Usage(("unknown encoding " + name +
                                  " (utf-8, utf-8-bom, gbk, gb18030, utf-16le, utf-16be)")
                                     .c_str());
                }
            } else if (argument == "--names") {
                inputs.replaceNames = true;
            } else if (argument == "--preserve-case") {
                inputs.options.preserveCase = true;
            } else if (argument == "--flush") {
                arguments.flush = true;
            } else if (argument == "--dry-run") {
                arguments.dryRun = true;
            } else if (argument == "--quiet") {
                arguments.quiet = true;
            } else if (argument == "--diff") {
                arguments.diff = true;
            } else if (argument == "--utf8") {
                arguments.utf8 = true;
            } else if (argument == "--interactive") {
                arguments.interactive = true;
            } else if (argument == "--include-vcs") {
                inputs.includeVersionControl = true;
            } else if (argument == "--list") {
                arguments.list = true;
            } else if (argument == "--only-changed") {
                arguments.onlyChanged = true;
            } else if (argument == "--pairs") {
                if (++i == argc) return Usage("--pairs takes a FILE");
                pairsFile = i;
            } else {
                return Usage(("unknown option " + argument).c_str());
            }
        } else {
            operands.push_back(i);
        }
    }
    const std::vector<Text> unicode = UnicodeArguments(argc, argv);
    if (arguments.undo) {
        if (operands.size() != 1) return Usage("--undo takes one FOLDER and nothing else");
        arguments.undoFolder = unicode[static_cast<std::size_t>(operands[0])];
        return -1;
    }
    if (arguments.interactive && arguments.dryRun) {
        return Usage("--interactive asks what to replace: not with -n");
    }
    if (arguments.interactive && inputs.convert) {
        return Usage(
            "--interactive asks line by line: not with --to-encoding (-n --list shows "
            "the conversions first)");
    }
    if (arguments.interactive && inputs.replaceNames) {
        return Usage(
            "--interactive asks line by line: not with --names (-n --list shows the "
            "renames first)");
    }
    if (arguments.interactive && arguments.diff) {
        return Usage("--interactive shows each change already: not with --diff");
    }
    if (pairsFile > 0) {
        if (operands.size() < 2) return Usage("missing arguments: --pairs FILE FOLDER PATTERN");
        if (operands.size() > 2) return Usage("--pairs FILE takes FOLDER PATTERN and no texts");
    } else if (operands.size() < 4 && !(inputs.convert && operands.size() == 2)) {
        return Usage("missing arguments: FOLDER PATTERN FIND REPLACE");
    }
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
    if (pairsFile == 0 && operands.size() == 2) {  // --to-encoding alone: a conversion only
        inputs.matchMode = MatchMode::Unicode;
        return -1;
    }
    if (inputs.convert) inputs.matchMode = MatchMode::Unicode;  // texts matched as text
    const int pairs = pairsFile > 0
                          ? PairsFromFile(unicode[static_cast<std::size_t>(pairsFile)], arguments)
                          : PairsFromOperands(argc, argv, operands, arguments);
    if (pairs >= 0) return pairs;
    if (inputs.replaceNames) {
        for (const TextPair& pair : arguments.shownPairs) {
            if (pair.replacement.find_first_of(kNameSeparators) != Text::npos) {
                return Usage(("--names: the replacement \"" +
                              NarrowFromUtf8(pair.replacement.c_str()) +
                              "\" holds a folder separator, which no name can hold")
                                 .c_str());
            }
        }
    }
    if (inputs.pairs.size() == 1) {  // the run of one pair, as it always was
        inputs.find = inputs.pairs[0].find;
        inputs.replacement = inputs.pairs[0].replacement;
        inputs.pairs.clear();
    }
    return -1;
}
