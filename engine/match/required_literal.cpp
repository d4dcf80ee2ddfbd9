// Reading a pattern for the text every match must hold: the pattern as a sequence of items,
// each a character that must stand there, a stretch of characters of a set, or an assertion
// that takes none; a run of required characters is the text.
#include "required_literal.h"

#include <algorithm>
#include <cctype>

#include "pattern_classes.h"

namespace {

constexpr std::size_t kUnbounded = RequiredLiteral::kUnbounded;
constexpr int kDeepest = 32;             // groups inside groups read, at most
constexpr std::size_t kLongest = 16;     // characters of the text searched for, at most
constexpr std::size_t kRepeatsRead = 8;  // a{3} is read as aaa up to this many

std::size_t Plus(std::size_t a, std::size_t b) {
    return a == kUnbounded || b == kUnbounded ? kUnbounded : a + b;
}
std::size_t Times(std::size_t a, std::size_t b) {
    if (a == 0 || b == 0) return 0;
    return a == kUnbounded || b == kUnbounded ? kUnbounded : a * b;
}

struct Item {
    enum class Kind { Character, Stretch, Assertion } kind = Kind::Assertion;
    char32_t character = 0;  // Character: this one, in either case when eitherCase
    bool eitherCase = false;
    CharacterSet set;  // Stretch: up to most characters of set; Character: itself
    std::size_t most = 0;

    std::size_t Most() const { return kind == Kind::Character ? 1 : most; }
};

struct Quantifier {
    std::size_t least = 1, most = 1;
};

// What a group holds: its items when it is one sequence, and for any group the characters
// it may take and how many at most.
struct Body {
    std::vector<Item> items;
    bool alternatives = false;
    CharacterSet set;
    std::size_t most = 0;
};

class PatternReader : PatternCursor {
  public:
    PatternReader(std::string_view text, bool ignoreCase) : PatternCursor(text, ignoreCase) {}

    bool Read(std::vector<Item>& items) {
        Body body;
        if (!ReadBody(body, 0) || at_ != text_.size() || body.alternatives) return false;
        items = std::move(body.items);
        return true;
    }

  private:
    Item CharacterItem(char32_t c) const {
        Item item;
        const bool exact = !ignoreCase_ || (c < 128 ? !IsAsciiLetter(c) : Caseless(c));
        // With ignore case, k and s also match characters beyond ASCII; other letters only
        // their two ASCII cases.
        const bool folded = ignoreCase_ && IsAsciiLetter(c) && Lower(c) != 'k' && Lower(c) != 's';
        if (exact || folded) {
            item.kind = Item::Kind::Character;
            item.character = folded ? Lower(c) : c;
            item.eitherCase = folded;
        } else {
            item.kind = Item::Kind::Stretch;
            item.most = 1;
        }
        item.set = SetOf(c);
        return item;
    }

    static Item StretchOf(const CharacterSet& set, std::size_t most) {
        Item item;
        item.kind = Item::Kind::Stretch;
        item.set = set;
        item.most = most;
        return item;
    }

    bool ReadNumber(std::size_t& number) {
        if (Peek() < '0' || Peek() > '9') return false;
        number = 0;
        while (Peek() >= '0' && Peek() <= '9') {
            number = std::min<std::size_t>(number * 10 + (text_[at_++] - '0'), 1u << 20);
        }
        return true;
    }

    // ?, *, +, {n}, {n,}, {n,m}, each maybe lazy or possessive. A brace that is no quantifier
    // of these forms (a literal brace, or {,m} of newer PCRE2) is not read.
    bool ReadQuantifier(std::optional<Quantifier>& quantifier) {
        Quantifier q;
        if (Take('*')) {
            q = {0, kUnbounded};
        } else if (Take('+')) {
            q = {1, kUnbounded};
        } else if (Take('?')) {
            q = {0, 1};
        } else if (Take('{')) {
            if (!ReadNumber(q.least)) return false;
            q.most = q.least;
            if (Take(',')) {
                q.most = kUnbounded;
                if (Peek() != '}' && (!ReadNumber(q.most) || q.most < q.least)) return false;
            }
            if (!Take('}')) return false;
        } else {
            return true;
        }
        if (!Take('?')) Take('+');
        quantifier = q;
        return true;
    }

    bool NextIsLiteral() const {
        const char c = Peek();
        return c != '\0' && std::string_view("\\()|[.^$*+?{").find(c) == std::string_view::npos;
    }

    // A character, repeated: what is required of it becomes characters, the rest a stretch.
    // The stretch goes first when a literal character follows (ne+dle reads n, e*, edle).
    void AddRepeated(const Item& one, const Quantifier& q, std::vector<Item>& out) const {
        if (one.kind != Item::Kind::Character || q.least == 0 || q.least > kRepeatsRead) {
            out.push_back(StretchOf(one.set, Times(1, q.most)));
            return;
        }
        const bool more = q.most != q.least;
        const bool stretchFirst = more && NextIsLiteral();
        const std::size_t rest = q.most == kUnbounded ? kUnbounded : q.most - q.least;
        if (stretchFirst) out.push_back(StretchOf(one.set, rest));
        for (std::size_t i = 0; i < q.least; ++i) out.push_back(one);
        if (more && !stretchFirst) out.push_back(StretchOf(one.set, rest));
    }

    bool ReadBody(Body& body, int depth) {
        if (depth > kDeepest) return false;
        std::vector<Item> branch;
        const auto endBranch = [&] {
            std::size_t most = 0;
            for (const Item& item : branch) {
                most = Plus(most, item.Most());
                if (item.kind != Item::Kind::Assertion) body.set.Add(item.set);
            }
            body.most = std::max(body.most, most);
            if (!body.alternatives) body.items = std::move(branch);
            branch.clear();
        };
        while (!AtEnd() && Peek() != ')') {
            if (Take('|')) {
                endBranch();
                body.alternatives = true;
                continue;
            }
            if (!ReadAtom(branch, depth)) return false;
        }
        endBranch();
        return true;
    }

    bool ReadGroup(std::vector<Item>& out, int depth) {
        enum class Kind { Sequence, Opaque, Lookaround } kind = Kind::Sequence;
        if (Take('?')) {
            if (Take(':')) {
            } else if (Take('>')) {
                kind = Kind::Opaque;
            } else if (Take('=') || Take('!')) {
                kind = Kind::Lookaround;
            } else if (Peek() == '<' && (Peek(1) == '=' || Peek(1) == '!')) {
                at_ += 2;
                kind = Kind::Lookaround;
            } else if (Take('<') || (Take('P') && Take('<'))) {
                if (!ReadName('>')) return false;
            } else if (Take('\'')) {
                if (!ReadName('\'')) return false;
            } else {
                return false;  // options, comments, calls, conditionals, branch resets
            }
        } else if (Peek() == '*') {
            return false;  // verbs, (*UTF) and the like
        }
        Body body;
        if (!ReadBody(body, depth + 1) || !Take(')')) return false;
        std::optional<Quantifier> q;
        if (!ReadQuantifier(q)) return false;
        if (kind == Kind::Lookaround) {
            if (q) return false;
            out.push_back(Item());
            return true;
        }
        if (!q && !body.alternatives && kind == Kind::Sequence) {
            out.insert(out.end(), body.items.begin(), body.items.end());
            return true;
        }
        out.push_back(StretchOf(body.set, Times(body.most, q ? q->most : 1)));
        return true;
    }

    bool ReadName(char close) {
        const std::size_t from = at_;
        while (!AtEnd() && Peek() != close) {
            const char c = text_[at_++];
            const bool word =
                (c >= '0' && c <= '9') || IsAsciiLetter(static_cast<unsigned char>(c)) || c == '_';
            if (!word) return false;
        }
        return at_ > from && Take(close);
    }

    bool ReadAtom(std::vector<Item>& out, int depth) {
        const char c = Peek();
        if (c == '(') {
            ++at_;
            return ReadGroup(out, depth);
        }
        std::vector<Item> atom;  // the item before its quantifier
        if (c == '[') {
            ++at_;
            CharacterSet set;
            if (!ReadClass(set)) return false;
            atom.push_back(StretchOf(set, 1));
        } else if (c == '.') {
            ++at_;
            CharacterSet set;
            set.AddAll();
            set.ascii.reset('\n');
            set.ascii.reset('\r');
            atom.push_back(StretchOf(set, 1));
        } else if (c == '^' || c == '$') {
            ++at_;
            atom.push_back(Item());
        } else if (c == '\\') {
            ++at_;
            if (AtEnd()) return false;
            const char e = text_[at_++];
            if (std::string_view("bBAzZG").find(e) != std::string_view::npos) {
                atom.push_back(Item());
            } else if (e == 'R') {
                CharacterSet set;
                for (char32_t v = '\n'; v <= '\r'; ++v) set.ascii.set(v);
                set.beyondAscii = true;
                atom.push_back(StretchOf(set, 2));
            } else if (e == 'X') {
                CharacterSet set;
                set.AddAll();
                atom.push_back(StretchOf(set, kUnbounded));
            } else if (e == 'N') {
                if (Peek() == '{') return false;
                CharacterSet set;
                set.AddAll();
                set.ascii.reset('\n');
                set.ascii.reset('\r');
                atom.push_back(StretchOf(set, 1));
            } else if (e == 'c') {
                if (AtEnd()) return false;
                ++at_;
                CharacterSet set;
                set.AddAll();
                atom.push_back(StretchOf(set, 1));
            } else {
                CharacterSet set;
                char32_t single = 0;
                bool isSingle = false;
                if (!ReadClassEscape(e, set, single, isSingle)) return false;
                atom.push_back(isSingle ? CharacterItem(single) : StretchOf(set, 1));
            }
        } else if (std::string_view(")|*+?{").find(c) != std::string_view::npos) {
            return false;
        } else {
            atom.push_back(CharacterItem(TakeCharacter()));
        }
        std::optional<Quantifier> q;
        if (!ReadQuantifier(q)) return false;
        if (!q) {
            out.push_back(atom.front());
            return true;
        }
        if (atom.front().kind == Item::Kind::Assertion) return false;
        AddRepeated(atom.front(), *q, out);
        return true;
    }
};

std::size_t Utf8Length(const std::u32string& characters) {
    std::size_t bytes = 0;
    for (const char32_t c : characters) bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    return bytes;
}

}  // namespace

std::optional<RequiredLiteral> RequiredLiteral::Read(std::string_view patternText,
                                                     bool ignoreCase) {
    std::vector<Item> items;
    if (!PatternReader(patternText, ignoreCase).Read(items)) return std::nullopt;
    std::optional<RequiredLiteral> best;
    std::size_t bestBytes = 0;
    for (std::size_t i = 0; i < items.size();) {
        if (items[i].kind != Item::Kind::Character) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < items.size() && items[end].kind == Item::Kind::Character) ++end;
        RequiredLiteral literal;
        for (std::size_t k = i; k < end && k - i < kLongest; ++k) {
            literal.characters += items[k].character;
            literal.eitherCase.push_back(items[k].eitherCase);
        }
        literal.mostBefore = 0;
        for (std::size_t k = 0; k < i; ++k) {
            literal.mostBefore = Plus(literal.mostBefore, items[k].Most());
            if (items[k].kind != Item::Kind::Assertion) literal.before.Add(items[k].set);
        }
        literal.mostAfter = 0;
        for (std::size_t k = i + literal.characters.size(); k < items.size(); ++k) {
            literal.mostAfter = Plus(literal.mostAfter, items[k].Most());
        }
        const std::size_t bytes = Utf8Length(literal.characters);
        // A text with anything at all of any length before it says nothing of where a match
        // begins; one ASCII character is found too often to help.
        const bool narrows = literal.mostBefore != kUnbounded || !literal.before.All();
        if (narrows && bytes >= 2 && bytes > bestBytes) {
            best = std::move(literal);
            bestBytes = bytes;
        }
        i = end;
    }
    return best;
}
