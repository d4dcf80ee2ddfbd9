// Runs the real brennic-cli binary beside the test program, natively or under Wine, and
// gives its exit status, standard output and standard error.
#pragma once

#include <cstdio>
#include <string>

#include "fixture.h"
#include "platform.h"
#include "text_encoding.h"

#if defined(_WIN32)
#define popen _popen
#define pclose _pclose
#endif

inline std::string CliPath() {
#if defined(_WIN32)
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path = self;
    return path.substr(0, FolderPartLength(path)) + "brennic-cli.exe";
#else
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, length > 0 ? static_cast<std::size_t>(length) : 0);
    return path.substr(0, FolderPartLength(path)) + "brennic-cli";
#endif
}

// What the program prints of a text for the user: the system's narrow bytes (GBK under code
// page 936, UTF-8 on Linux).
inline std::string Printed(const Text& utf8) {
    return NarrowFromUtf8(utf8.c_str());
}

inline std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

// The tree's folder without its final separator: the Windows C runtime reads \" inside a
// quoted argument as an escaped quote.
inline std::string FolderArgument(const TempTree& tree) {
    const std::string root = tree.Root();
    return Quote(root.substr(0, root.size() - 1));
}

struct Outcome {
    int status;
    std::string out;
};

// Runs the program; its standard error goes to errors when asked for. The arguments are the
// narrow bytes of the command line (GBK under code page 936) unless unicode says they are
// UTF-8, which reaches a Windows program through its wide command line.
inline Outcome RunCli(const std::string& arguments, std::string* errors = nullptr,
                      bool unicode = false) {
    static const TempTree logs;  // outside every tree the program walks
    const std::string errorFile = logs.Path("stderr.txt");
#if defined(_WIN32)
    const std::string discard = "nul";
#else
    const std::string discard = "/dev/null";
#endif
    std::string command =
        Quote(CliPath()) + " " + arguments + " 2>" + (errors ? Quote(errorFile) : discard);
#if defined(_WIN32)
    command = "\"" + command + "\"";  // cmd strips one pair of outer quotes
#endif
    Outcome outcome{-1, ""};
    // Under Wine, cmd now and then fails to start the program at all (status 9009, "not
    // recognized", or -1 from the pipe) with nothing printed: the program never ran, so it
    // is started again, a few times at most (three in a row were seen to fail in CI).
    constexpr int kAttempts = 5;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
#if defined(_WIN32)
        FILE* pipe =
            unicode ? _wpopen(WideFromUtf8(command).c_str(), L"r") : popen(command.c_str(), "r");
#else
        (void)unicode;  // UTF-8 is the narrow encoding
        FILE* pipe = popen(command.c_str(), "r");
#endif
        outcome = Outcome{-1, ""};
        if (!pipe) return outcome;
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            outcome.out.append(buffer, got);
        }
        const int status = pclose(pipe);
#if defined(_WIN32)
        outcome.status = status;
        if ((status == 9009 || status == -1) && outcome.out.empty()) {
            // Seen in runs right after another Wine session ended: the tries are spread out
            // so that a passing state of Wine's server is not met three times in a row.
            static const DWORD kPauses[kAttempts] = {200, 1000, 2000, 4000, 0};
            Sleep(kPauses[attempt]);
            continue;
        }
#else
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
        break;
    }
    if (errors) *errors = logs.Read("stderr.txt");
    return outcome;
}

// Whether text holds piece, with the line ends of standard error on Windows read as "\n".
inline bool Holds(std::string text, const std::string& piece) {
    for (std::size_t cr; (cr = text.find("\r\n")) != std::string::npos;) text.erase(cr, 1);
    return text.find(piece) != std::string::npos;
}

inline std::string LastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::size_t newline = text.rfind('\n');
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

// One argument for the shell that runs the program: single quotes for sh, which would expand
// $1 inside double ones; double quotes for cmd (the texts here hold no " or %).
inline std::string Argument(const std::string& text) {
#if defined(_WIN32)
    return "\"" + text + "\"";
#else
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

enum class Kind { Utf8, Utf8Bom, Utf16Le, Utf16Be, Gbk };

// A UTF-8 text as a file of that kind holds it.
inline std::string FileBytes(Kind kind, const std::string& utf8) {
    std::string bytes;
    switch (kind) {
        case Kind::Utf8:
            return utf8;
        case Kind::Utf8Bom:
            return "\xEF\xBB\xBF" + utf8;
        case Kind::Utf16Le:
            SpellUtf16(utf8, false, bytes);
            return "\xFF\xFE" + bytes;
        case Kind::Utf16Be:
            SpellUtf16(utf8, true, bytes);
            return "\xFE\xFF" + bytes;
        case Kind::Gbk:
            break;
    }
    EXPECT_TRUE(SpellInAnsiCodePage(utf8, bytes)) << utf8;
    return bytes;
}

constexpr Kind kKinds[] = {Kind::Utf8, Kind::Utf8Bom, Kind::Utf16Le, Kind::Utf16Be, Kind::Gbk};
constexpr const char* kKindNames[] = {"UTF-8", "UTF-8 BOM", "UTF-16 LE", "UTF-16 BE", "GBK"};
