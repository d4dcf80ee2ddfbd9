// The questions of --interactive on standard output, the answers from standard input.
#include "cli_interactive.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cli_output.h"
#include "platform.h"

#if defined(_WIN32)
#include <io.h>
// Evaluated where it is used, once per TerminalQuestion call.
#define BRENNIC_STDIN_IS_TERMINAL (_isatty(0) != 0)
#else
#include <unistd.h>
#define BRENNIC_STDIN_IS_TERMINAL (isatty(0) != 0)
#endif

namespace {

// The reset code is appended only when coloured, so plain output carries no escape codes.
void Print(const char* colour, bool coloured, const std::string& text) {
    PrintLine(stdout, coloured ? colour + text + "\x1b[0m" : text);
}

// One answer line: its letter, lower case, when it holds one letter alone. Answers that come
// from a file or a pipe are echoed, so the transcript reads as a session at a terminal does.
char ReadAnswer(bool echo) {
    char line[256];
    if (!std::fgets(line, sizeof line, stdin)) {
        if (echo) std::printf("(no more answers: q)\n");
        // End of input or a read error answers q, so a run fed from a short file stops instead of
        // asking forever.
        return 'q';
    }
    // Adds the newline that a last line without one lacks, so the next prompt starts on its own
    // line.
    if (echo) std::printf("%s%s", line, std::strchr(line, '\n') ? "" : "\n");
    std::size_t length = std::strlen(line);
    // Only trailing newline, carriage return and spaces are trimmed: "Y\r\n" gives 'y', while " y"
    // keeps length 2 and gives '?'.
    while (length > 0 &&
           (line[length - 1] == '\n' || line[length - 1] == '\r' || line[length - 1] == ' ')) {
        --length;
    }
    if (length != 1) return '?';
    return static_cast<char>(line[0] >= 'A' && line[0] <= 'Z' ? line[0] - 'A' + 'a' : line[0]);
}

}  // namespace

LineQuestion TerminalQuestion(bool colour, std::function<void()> beforePrinting) {
    // Shared by every copy of the returned function, so a file's header is printed once however
    // the question is copied.
    auto shownFile = std::make_shared<Text>();
    // Read once when the question is made; answers are echoed only when standard input is not a
    // terminal.
    const bool answersTyped = BRENNIC_STDIN_IS_TERMINAL;
    return [colour, beforePrinting, shownFile, answersTyped](
               const Text& path, const std::vector<PreviewLine>& change) -> LineAnswer {
        if (beforePrinting) beforePrinting();
        if (*shownFile != path) {
            Print("\x1b[1m", colour, "--- " + path);
            *shownFile = path;
        }
        // Every line the change removes, then every line it adds, as a diff shows them.
        const PreviewLine& first = change.front();
        std::uint64_t lastRemoved = first.number;
        for (const PreviewLine& line : change) {
            if (line.removes) lastRemoved = line.number;
        }
        Print("\x1b[36m", colour,
              lastRemoved == first.number ? "@@ line " + std::to_string(first.number) + " @@"
                                          : "@@ lines " + std::to_string(first.number) + "-" +
                                                std::to_string(lastRemoved) + " @@");
        for (const PreviewLine& line : change) {
            if (line.removes) Print("\x1b[31m", colour, "-" + line.before);
        }
        for (const PreviewLine& line : change) {
            if (line.adds) Print("\x1b[32m", colour, "+" + line.after);
        }
        const std::string places =
            first.places == 1 ? "its place" : "its " + std::to_string(first.places) + " places";
        // Asks until one of the five letters comes: '?' from ReadAnswer and any other letter print
        // the help and ask again.
        for (;;) {
            std::printf("Replace %s? [y,n,a,d,q] ", places.c_str());
            std::fflush(stdout);
            switch (ReadAnswer(!answersTyped)) {
                case 'y':
                    return LineAnswer::Replace;
                case 'n':
                    return LineAnswer::Leave;
                case 'a':
                    return LineAnswer::ReplaceRest;
                case 'd':
                    return LineAnswer::LeaveRest;
                case 'q':
                    return LineAnswer::Quit;
                default:
                    std::printf(
                        "y: replace this line, n: leave it, a: this line and the rest "
                        "of the file, d: none of the rest of the file, q: stop\n");
            }
        }
    };
}
