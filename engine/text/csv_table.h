// A table as CSV that Excel and WPS open as it is on a Chinese Windows: UTF-8 with a BOM (without
// one they read the bytes as GBK), CR LF between rows, a cell quoted where it holds a comma, a
// quote or a line break. A cell that a spreadsheet would take for a formula (it begins with =,
// +, - or @: a changed line of a file may) gets a ' in front, which the spreadsheet shows as
// text and does not run.
#pragma once

#include <vector>

#include "text.h"

// rows: UTF-8 cells; numbers given as digits stay numbers.
Bytes CsvTable(const std::vector<std::vector<Text>>& rows);
