// The end of a file's conversion to the run's new encoding, after its stream: the rest of the
// text carried over (the whole file when nothing matched) and checked.
#pragma once

#include "rewrite_result.h"
#include "temporary_output.h"

// False, with result told why (the text that cannot be carried over, or the write that
// failed), when the file is to be left. converting: whether the file changes at all (an ASCII
// file between UTF-8 and GBK, or an empty one, does not: its temporary file is dropped).
// result tells the encoding it came from and, converting, an encoding its text declares that
// the new one is not.
bool EndConversion(TemporaryOutput& output, RewriteResult& result, bool& converting);
