// The command line's words for a file left as it was.
#include "problem_text.h"

const char* ProblemText(FileProblem problem, bool& incomplete) {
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
            return "the replacement cannot be written in GBK, the file's encoding";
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
        case FileProblem::NotBackedUp:
            incomplete = false;
            return "rewritten, but undo will not cover it (no room left for its old version, or "
                   "no second name for it there)";
        case FileProblem::None:
            break;
    }
    incomplete = false;
    return "";
}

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
    }
    return Text();
}

Text LeftReason(FileProblem problem, const FileFailure& failure, bool& incomplete) {
    const char* words = ProblemText(problem, incomplete);
    if (failure.step == FileStep::None) return Text(words);
    // In use: the state says what to do (close the other program); the system says why.
    if (problem == FileProblem::InUse) return TextJoin({words, ": ", SystemReason(failure.code)});
    return FailureText(failure);
}
