// Parsing and spelling a replacement template.
#include "replacement_template.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// 1-based character of text at byte index.
std::size_t CharacterAt(std::string_view text, std::size_t index) {
    // Counts the bytes before index that are not UTF-8 continuation bytes (10xxxxxx). For example,
    // in "é$9" (é is two bytes), index 2 counts one character and gives position 2.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < index && i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++characters;
    }
    return characters + 1;
}

}  // namespace

void ReplacementTemplate::AddLiteral(std::string_view text) {
    if (text.empty()) return;
    // A new literal piece starts only when there is none yet or the last piece is a group, so
    // adjacent literal text merges. For example, "ab$1c" gives the pieces "ab", group 1 and "c".
    if (pieces_.empty() || pieces_.back().group >= 0) pieces_.emplace_back();
    pieces_.back().literal.append(text.data(), text.size());
}

ReplacementTemplate ReplacementTemplate::Literal(std::string_view utf8) {
    ReplacementTemplate literal;
    literal.AddLiteral(utf8);
    return literal;
}

bool ReplacementTemplate::Parse(std::string_view utf8, const Pattern& pattern,
                                ReplacementTemplate& parsed, PatternError& error) {
    // Clearing first means a reused template starts empty. On refusal, the pieces read before the
    // error stay in parsed.
    parsed.pieces_.clear();
    const int groups = pattern.CaptureCount();
    auto refuse = [&](std::size_t at, const char* message) {
        error.message = message;
        error.position = CharacterAt(utf8, at);
        error.inReplacement = true;
        return false;
    };
    auto addGroup = [&](int number) {
        ReplacementPiece piece;
        piece.group = number;
        parsed.pieces_.push_back(std::move(piece));
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const char c = utf8[i];
        const char next = i + 1 < utf8.size() ? utf8[i + 1] : '\0';
        if (c == '\\') {
            const char* escaped = next == 'n'    ? "\n"
                                  : next == 'r'  ? "\r"
                                  : next == 't'  ? "\t"
                                  : next == '\\' ? "\\"
                                                 : nullptr;
            if (escaped) {
                parsed.AddLiteral(escaped);
                i += 2;
            } else {
                parsed.AddLiteral("\\");
                i += 1;
            }
            continue;
        }
        if (c != '$') {
            // Bytes are added one at a time, but a multibyte UTF-8 character still ends up whole
            // in one literal piece because AddLiteral appends to the last literal.
            parsed.AddLiteral(std::string_view(&utf8[i], 1));
            ++i;
            continue;
        }
        if (next == '$') {
            parsed.AddLiteral("$");
            i += 2;
        } else if (IsDigit(next)) {
            int number = next - '0';
            std::size_t end = i + 2;
            // At most two digits are read, so "$123" is group 12 followed by a literal "3".
            if (end < utf8.size() && IsDigit(utf8[end])) number = number * 10 + (utf8[end++] - '0');
            if (number > groups) return refuse(i, "reference to a group the pattern does not have");
            addGroup(number);
            i = end;
        } else if (next == '{') {
            // The search starts after "${", so "${}" gives an empty name, which keeps number -1
            // and is refused.
            const std::size_t close = utf8.find('}', i + 2);
            if (close == std::string_view::npos) return refuse(i, "missing } after ${");
            const std::string_view name = utf8.substr(i + 2, close - i - 2);
            int number = -1;
            if (!name.empty() && name.size() <= 2 && IsDigit(name[0]) &&
                (name.size() == 1 || IsDigit(name[1]))) {
                number = name.size() == 1 ? name[0] - '0' : (name[0] - '0') * 10 + (name[1] - '0');
                // A one- or two-digit name above the count is refused; it is not looked up as a
                // name.
                if (number > groups) number = -1;
            } else if (!name.empty()) {
                // Any other name, including three digits such as "007", goes to GroupNumber, and a
                // negative answer is refused just below.
                number = pattern.GroupNumber(name);
            }
            if (number < 0) return refuse(i, "reference to a group the pattern does not have");
            addGroup(number);
            i = close + 1;
        } else {
            parsed.AddLiteral("$");
            i += 1;
        }
    }
    return true;
}

bool ReplacementTemplate::Spell(const Speller& spell, ReplacementTemplate& spelled) const {
    spelled.pieces_.clear();
    for (const ReplacementPiece& piece : pieces_) {
        ReplacementPiece out;
        out.group = piece.group;
        // Group pieces keep an empty literal and only literal pieces go through spell. The first
        // failure returns false, and spelled then holds only the pieces before it.
        if (piece.group < 0 && !spell(piece.literal, out.literal)) return false;
        spelled.pieces_.push_back(std::move(out));
    }
    return true;
}
