// The command line's words for a file left as it was.
#include "problem_text.h"

#include <vector>

#include "name_change.h"

// Answers the words for a problem and sets incomplete: true for every listed problem except
// Vanished, NotAFile, RunInput, BrokenLink, LinkRetargeted, LeftTemporary, LeftTemporaryRemoved
// and NotBackedUp, which set it false.
const char* ProblemText(FileProblem problem, bool& incomplete) {
    // Set before the switch so that each case returning without touching it answers true.
    incomplete = true;
    switch (problem) {
        case FileProblem::ReadOnly:
#if defined(_WIN32)
            return "read-only (its read-only attribute is set)";
#else
            return "read-only (its owner has no write permission)";
#endif
        case FileProblem::InUse:
            return "in use by another program";
        case FileProblem::HardLinked:
            return "more than one hard link";
        case FileProblem::Changed:
            return "changed by another program during the run";
        case FileProblem::Unreadable:
            return "could not be read";
        case FileProblem::WriteFailed:
            return "could not be written";
        case FileProblem::Vanished:
            incomplete = false;
            return "gone before it could be read (or a link to nothing)";
        case FileProblem::NotAFile:
            incomplete = false;
            return "not a regular file";
        case FileProblem::ReplacementUnspellable:
            return "the replacement cannot be written in the file's encoding (GBK, Big5)";
        case FileProblem::AmbiguousEncoding:
            return "reads as UTF-8 and as GBK, and holds the text in both spellings";
        case FileProblem::PatternTooSlow:
            return "the pattern takes too long in this file";
        case FileProblem::MatchTooLong:
            return "a match would run longer than 16 MiB";
        case FileProblem::RunInput:
            incomplete = false;
            return "the pairs file of this run: left as it is";
        case FileProblem::ChangedSincePreview:
            return "changed since the preview: not replaced";
        case FileProblem::NotTextOfItsEncoding:
            return "holds bytes that are not text of its encoding";
        case FileProblem::UnwritableInNewEncoding:
            return "holds a character the new encoding cannot write";
        case FileProblem::ReadsAsBig5:
            return "reads as Big5 (traditional Chinese), not as GBK: left as it is";
        case FileProblem::GbkOrBig5:
            return "reads as GBK or as Big5, and too little of it tells which: left as it is";
        case FileProblem::FolderUnlisted:
            return "cannot list this folder";
        case FileProblem::BrokenLink:
            incomplete = false;
            return "a link that leads to no file";
        case FileProblem::LinkRetargeted:
            incomplete = false;
            // Ends in "at " with no target; LeftReason appends the new target from failure.detail.
            return "a link to an item this run renamed: it now points at ";
        case FileProblem::LinkLeftDangling:
            // Leaves a parenthesis open; LeftReason adds the link's text and closes it.
            return "a link to an item this run renamed: it leads to nothing now (its text: ";
        case FileProblem::LeftTemporary:
            incomplete = false;
            return "a temporary file left by a run that was killed (a run removes it)";
        case FileProblem::LeftTemporaryRemoved:
            incomplete = false;
            return "a temporary file left by a run that was killed: removed";
        case FileProblem::NotBackedUp:
            incomplete = false;
            return "rewritten, but undo will not cover it (no room left for its old version, or "
                   "no second name for it there)";
        case FileProblem::None:
            break;
    }
    // None, and any value no case returns for, gets an empty text with incomplete false.
    incomplete = false;
    return "";
}

// Builds a phrase for the step that failed, followed by the system's reason for failure.code.
// FileStep::None, or a step no case names, gives an empty text.
Text FailureText(const FileFailure& failure) {
    const Text reason = SystemReason(failure.code);
    switch (failure.step) {
        case FileStep::None:
            break;
        case FileStep::Open:
            return TextJoin({"could not be opened: ", reason});
        case FileStep::Read:
            return TextJoin({"could not be read: ", reason});
        case FileStep::CheckWritable:
            return TextJoin({"may not be written by this user: ", reason});
        case FileStep::CreateBeside:
            return TextJoin({"cannot make a file in this folder: ", reason});
        case FileStep::WriteNew:
            return TextJoin({"could not write its new content: ", reason});
        case FileStep::KeepAttribute:
            // An empty detail means the attributes could not be read at all; otherwise detail
            // names the one attribute that could not be kept.
            return failure.detail.empty()
                       ? TextJoin({"its extended attributes cannot be read: ", reason})
                       : TextJoin({"its extended attribute ", failure.detail,
                                   " cannot be kept: ", reason});
        case FileStep::KeepMode:
            return TextJoin({"its mode ", failure.detail, " cannot be kept: ", reason});
        case FileStep::PutInPlace:
            return TextJoin({"could not put its new content in its place: ", reason});
        case FileStep::WriteBack:
            return TextJoin({"could not be written back: ", reason});
        case FileStep::PutBack:
            return TextJoin({"could not be put back: ", reason});
        case FileStep::Rename:
            return TextJoin({"could not be renamed: ", reason});
        case FileStep::ListFolder:
            return TextJoin({"cannot list this folder: ", reason});
        case FileStep::FollowLink:
            return TextJoin({"a link that leads to no file: ", reason});
        case FileStep::WriteRecord:
            return TextJoin({"the undo record cannot be written: ", reason});
    }
    return Text();
}

namespace {

// The fields of a conversion's detail (platform.h), split at its tabs.
std::vector<Text> DetailFields(const Text& detail) {
    std::vector<Text> fields;
    // Always yields at least one field: "GBK\t12" gives {"GBK", "12"}, an empty detail gives one
    // empty field, and a trailing tab adds an empty last field.
    for (std::size_t start = 0;;) {
        const std::size_t tab = detail.find('\t', start);
        fields.push_back(detail.substr(start, tab == Text::npos ? Text::npos : tab - start));
        if (tab == Text::npos) return fields;
        start = tab + 1;
    }
}

}  // namespace

Text LeftReason(FileProblem problem, const FileFailure& failure, bool& incomplete) {
    // incomplete is set here by ProblemText, whichever branch below then builds the text.
    const char* words = ProblemText(problem, incomplete);
    const std::vector<Text> detail = DetailFields(failure.detail);
    // "holds bytes that are not GBK text (line 12)", "😀 (line 3) cannot be written in GBK"
    if (problem == FileProblem::NotTextOfItsEncoding && detail.size() == 2) {
        return TextJoin({"holds bytes that are not ", detail[0], " text (line ", detail[1], ")"});
    }
    // Both detailed texts need their exact field count; any other count falls through to the rules
    // below.
    if (problem == FileProblem::UnwritableInNewEncoding && detail.size() == 3) {
        return TextJoin({detail[0], " (line ", detail[1], ") cannot be written in ", detail[2]});
    }
    // "... it now points at new/b.txt", "... it leads to nothing now (its text: /abs/b.txt)"
    if (problem == FileProblem::LinkRetargeted) return TextJoin({words, failure.detail});
    // Closes the parenthesis ProblemText opened, then, when a step is recorded, adds that step's
    // failure text after a semicolon.
    if (problem == FileProblem::LinkLeftDangling) {
        const Text why = failure.step == FileStep::None ? Text() : "; " + FailureText(failure);
        return TextJoin({words, failure.detail, ")", why});
    }
    // Without a recorded step the problem's own words are the whole text; from here on the failure
    // decides the text.
    if (failure.step == FileStep::None) return Text(words);
    // Swaps the general explanation in ProblemText (no room, no second name) for the step that
    // actually failed and the system's reason.
    if (problem == FileProblem::NotBackedUp) {
        return TextJoin({"rewritten, but undo will not cover it: ", FailureText(failure)});
    }
    // In use: the state says what to do (close the other program); the system says why.
    if (problem == FileProblem::InUse) return TextJoin({words, ": ", SystemReason(failure.code)});
    // Any other problem with a failed step is told by the failure alone: a ReadOnly file whose
    // Open step failed reads "could not be opened: " followed by the system's reason.
    return FailureText(failure);
}

namespace {

// Words for why a new name is refused, quoting the new name where it helps; NameProblem::None
// gives an empty text.
Text NameProblemText(const NameChange& change) {
    const Text quoted = TextJoin({"\"", change.newName, "\""});
    switch (change.problem) {
        case NameProblem::Empty:
            return "nothing would be left of its name";
        case NameProblem::DotName:
            return TextJoin({"the new name ", quoted, " names a folder itself"});
        case NameProblem::ReservedCharacter:
#if defined(_WIN32)
            // On Windows problemDetail holds the refused character; on POSIX the text always names
            // "/".
            return TextJoin({"the new name ", quoted, " would hold \"", change.problemDetail,
                             "\", which Windows does not allow in a name"});
#else
            return TextJoin(
                {"the new name ", quoted, " would hold \"/\", which separates folders"});
#endif
        case NameProblem::ControlCharacter:
            return TextJoin(
                {"the new name would hold the control character ", change.problemDetail});
        case NameProblem::EndsInSpaceOrDot:
            return TextJoin(
                {"the new name ", quoted, " would end in a space or a dot, which Windows drops"});
        case NameProblem::DeviceName:
            return TextJoin({"the new name ", quoted, " is a device name of Windows"});
        case NameProblem::TooLong:
            return "the new name would be longer than the file system allows";
        case NameProblem::None:
            break;
    }
    return Text();
}

}  // namespace

// Says why a rename was not done, as the report puts after its keep-the-old-name prefix;
// NameLeft::No, a rename that went ahead, gives an empty text.
Text NameLeftText(const NameChange& change) {
    switch (change.left) {
        case NameLeft::Invalid:
            return NameProblemText(change);
        case NameLeft::Taken:
            return TextJoin(
                {"another item of its folder is named \"", change.newName, "\" already"});
        case NameLeft::Shared:
            return TextJoin(
                {"another item of its folder would be named \"", change.newName, "\" too"});
        case NameLeft::Failed:
            // A rename that failed at a step shares FailureText's words, e.g. "could not be
            // renamed: " followed by the system's reason.
            return FailureText(change.failure);
        case NameLeft::Changed:
            return "no longer there under its old name";
        case NameLeft::NoRecord:
            return "the undo record could not be written";
        case NameLeft::No:
            break;
    }
    return Text();
}
