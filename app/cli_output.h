// What brennic-cli writes for the user. Texts are UTF-8 inside; on Windows a console is
// written through the wide call, so a Korean or emoji name shows whatever the console's code
// page, and a pipe or a file gets the ANSI code page (what scripts of a Chinese Windows read),
// or UTF-8 with --utf8. On POSIX everything is UTF-8 as it stands.
#pragma once

#include <cstdio>
#include <mutex>

#include "text.h"

// Everything written for the user goes through one lock: a worker streams a large file's diff
// while the walk's thread redraws the progress line. Held across a group of writes that
// belong together (clearing the progress line, then a line); a thread may take it again.
std::unique_lock<std::recursive_mutex> LockOutput();

// --utf8: pipes and files get UTF-8.
void SetUtf8Output(bool utf8);
void WriteText(std::FILE* stream, const Text& utf8);
// The text and a line end.
void PrintLine(std::FILE* stream, const Text& utf8);
