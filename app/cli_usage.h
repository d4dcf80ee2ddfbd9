// brennic-cli --help, and the line that refuses a command line.
#pragma once

// The text of --help.
extern const char kUsage[];
// Names what is wrong with the command line on standard error and answers the exit status
// of a usage error.
int Usage(const char* problem);
