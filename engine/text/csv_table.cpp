// Cells into CSV.
#include "csv_table.h"

namespace {

// True for a leading =, @, tab or CR, and for + or - unless only digits and dots follow: "-5.2"
// stays a number, while "-A1" and a lone "-" get the quote.
bool LooksLikeFormula(const Text& cell) {
    if (cell.empty()) return false;
    const char first = cell[0];
    if (first == '=' || first == '@' || first == '\t' || first == '\r') return true;
    if (first != '+' && first != '-') return false;
    // "-5" and "+3" are numbers, and stay numbers.
    for (std::size_t i = 1; i < cell.size(); ++i) {
        if ((cell[i] < '0' || cell[i] > '9') && cell[i] != '.') return true;
    }
    return cell.size() == 1;
}

// The quote mark is added before the check for quoting, so it ends up inside the quotes; inner
// double quotes are doubled, so a"b is written as "a""b".
void AppendCell(Bytes& out, const Text& cell) {
    const Text shown = LooksLikeFormula(cell) ? "'" + cell : cell;
    if (shown.find_first_of(",\"\r\n") == Text::npos) {
        out += shown;
        return;
    }
    out += '"';
    for (char c : shown) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

Bytes CsvTable(const std::vector<std::vector<Text>>& rows) {
    Bytes out = "\xEF\xBB\xBF";
    for (const std::vector<Text>& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out += ',';
            AppendCell(out, row[i]);
        }
        out += "\r\n";
    }
    return out;
}
