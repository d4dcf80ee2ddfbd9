// The history of runs on the command line.
#include "cli_history.h"

#include <cstdio>

#include "cli_arguments.h"
#include "cli_output.h"
#include "problem_text.h"
#include "undo_run.h"
#include "user_store.h"

namespace {

// Inner quotes in text are not escaped.
Text Quoted(const Text& text) {
    return TextJoin({"\"", text, "\""});
}

// What the run did: "\"old\" -> \"new\"", with the pairs, names and conversion it had.
Text WhatItDid(const RunLabel& label) {
    // Parts are joined with ", ": find "old", replacement "new", pairs 3, names set and convertTo
    // "utf-8" give "\"old\" -> \"new\" (+2 pairs), names too, to utf-8". With an empty find and at
    // most one pair the arrow part is left out.
    Text what;
    if (!label.find.empty() || label.pairs > 1) {
        what = TextJoin({Quoted(label.find), " -> ", Quoted(label.replacement)});
        if (label.pairs > 1) what = TextJoin({what, " (+", IntToText(label.pairs - 1), " pairs)"});
    }
    if (label.names) what = TextJoin({what, what.empty() ? "" : ", ", "names too"});
    if (!label.convertTo.empty()) {
        what = TextJoin({what, what.empty() ? "" : ", ", "to ", label.convertTo});
    }
    return what;
}

Text EntryName(const HistoryEntry& entry) {
    // An entry with number 0 or less has no run number and is shown as "(undo folder)".
    return entry.number > 0 ? TextJoin({"#", IntToText(entry.number)}) : Text("(undo folder)");
}

Text Counted(std::int64_t count, const char* one, const char* many) {
    return TextJoin({IntToText(count), " ", count == 1 ? one : many});
}

Text WithSeparator(Text folder) {
    // Takes folder by value, so the caller's text is unchanged; an empty folder stays empty.
    if (!folder.empty() && folder.back() != kPathSeparator[0]) folder += kPathSeparator;
    return folder;
}

bool IsEntryNumber(const Text& operand, std::int64_t& number) {
    // An optional leading '#' is dropped: "#12" and "12" both give 12. At most 12 digits fit in
    // int64; "0", "#" and any non-digit make the operand a folder instead.
    const Text digits = !operand.empty() && operand[0] == '#' ? operand.substr(1) : operand;
    if (digits.empty() || digits.size() > 12 ||
        digits.find_first_not_of("0123456789") != Text::npos) {
        return false;
    }
    number = static_cast<std::int64_t>(Number(digits));
    return number > 0;
}

}  // namespace

Text DroppedText(const HistoryEntry& entry, DropReason why) {
    // Any reason other than the three named falls through to "as asked".
    const char* reason = why == DropReason::TooMany  ? "past 20 runs"
                         : why == DropReason::TooOld ? "past 30 days"
                         : why == DropReason::Room   ? "to keep room free on its volume"
                                                     : "as asked";
    return TextJoin({"brennic-cli: history: ", EntryName(entry), " (",
                     LocalTimeText(entry.label.when), ", ", entry.label.runFolder,
                     ") dropped: ", reason});
}

int ListHistoryCommand(const Text& folder) {
    const std::vector<HistoryEntry> entries = ListHistory(folder, true);
    // An absolute path ending in a separator, so the prefix test matches the folder and its
    // subfolders: "/srv/site" matches "/srv/site/a/" but not "/srv/site2/".
    Text wanted = folder.empty() ? Text() : AbsolutePath(folder);
    if (!wanted.empty() && wanted.back() != kPathSeparator[0]) wanted += kPathSeparator;
    std::int64_t shown = 0;
    for (const HistoryEntry& entry : entries) {
        if (!wanted.empty() && entry.label.runFolder.rfind(wanted, 0) != 0) continue;
        ++shown;
        Text line = TextJoin({EntryName(entry), "  ", LocalTimeText(entry.label.when), "  ",
                              entry.label.runFolder, "  ", Quoted(entry.label.pattern), "  ",
                              WhatItDid(entry.label), "  ", Counted(entry.files, "file", "files")});
        if (entry.names > 0) line = TextJoin({line, ", ", Counted(entry.names, "name", "names")});
        line = TextJoin({line, "; undo puts back ", IntToText(entry.filesAsLeft), " of ",
                         IntToText(entry.files)});
        PrintLine(stdout, line);
    }
    // Nothing shown is reported on standard error, and the exit status is still 0.
    if (shown == 0) {
        PrintLine(stderr, folder.empty()
                              ? Text("brennic-cli: the history is empty")
                              : TextJoin({"brennic-cli: no run in the history under ", folder}));
    }
    return kExitFinished;
}

int UndoCommand(const Text& operand) {
    std::int64_t number = 0;
    // An operand that is not a positive number is looked up as a folder; an empty operand looks up
    // with number 0 and an empty folder, which the header's comment gives as the newest entry.
    const bool byNumber = IsEntryNumber(operand, number);
    HistoryEntry entry;
    if (!FindHistoryEntry(byNumber ? number : 0, byNumber ? Text() : operand, entry)) {
        // What a run of an earlier version killed before its first backup left in the folder.
        if (!byNumber && !operand.empty()) {
            // Only when a named folder has no entry, before the message is printed.
            DropRecord(UndoFolderOf(WithSeparator(AbsolutePath(operand))));
        }
        PrintLine(
            stderr,
            byNumber ? TextJoin({"brennic-cli: no run #", operand.substr(operand[0] == '#' ? 1 : 0),
                                 " in the history (brennic-cli --history lists them)"})
            : operand.empty() ? Text("brennic-cli: no run to undo: the history is empty")
                              : TextJoin({"brennic-cli: no run to undo under ", operand}));
        return kExitUsage;
    }
    PrintLine(stderr,
              TextJoin({"brennic-cli: undoing ", EntryName(entry), " (",
                        LocalTimeText(entry.label.when), ", ", entry.label.runFolder, ")"}));
    const UndoOutcome outcome =
        UndoEntry(entry, [](const Text& path, const Text& why, const FileFailure& failure) {
            // FileStep::None marks a file left without a failed system step, so the plain reason
            // is printed instead of FailureText.
            const Text reason = failure.step == FileStep::None ? why : FailureText(failure);
            PrintLine(stderr, "brennic-cli: " + path + ": left as it is: " + reason);
        });
    for (const Text& path : outcome.temporariesRemoved) {
        PrintLine(stderr, "brennic-cli: " + path +
                              ": a temporary file left by a run that was killed: removed");
    }
    if (outcome.namesRestored > 0) {
        std::printf("undo: %lld names put back\n", static_cast<long long>(outcome.namesRestored));
    }
    std::printf("undo: %lld files put back, %lld left as they are\n",
                static_cast<long long>(outcome.restored), static_cast<long long>(outcome.left));
    if (outcome.leftForLaterRun > 0) {
        PrintLine(stderr, TextJoin({"brennic-cli: ", EntryName(entry),
                                    " stays in the history for the files a later run changed "
                                    "again: undo that run, then this one again"}));
    }
    // Only files left decide the status (3 versus 0); leftForLaterRun adds a message but does not
    // change it.
    return outcome.left > 0 ? kExitIncomplete : kExitFinished;
}

int ForgetCommand(std::int64_t number, bool all) {
    std::int64_t dropped = 0;
    for (const HistoryEntry& entry : ListHistory()) {
        // Without all, only entries with the given number are dropped; with all, every entry is.
        if (!all && entry.number != number) continue;
        DropEntry(entry);
        PrintLine(stderr, DroppedText(entry, DropReason::Asked));
        ++dropped;
    }
    // --forget-all on an empty history drops nothing and still answers 0.
    if (!all && dropped == 0) {
        PrintLine(stderr, TextJoin({"brennic-cli: no run #", IntToText(number),
                                    " in the history (brennic-cli --history lists them)"}));
        return kExitUsage;
    }
    return kExitFinished;
}
