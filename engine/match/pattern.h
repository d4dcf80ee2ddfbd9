// A find text as a pattern: a regular expression (Perl syntax, as PCRE2 has it) or a literal
// text with ignore case or whole words, compiled once per run for both code unit widths the
// files need (UTF-8 bytes, UTF-16 units), and searched through one small interface. Every call
// into PCRE2 is in pcre2_pattern.cpp (compiling) and pattern_search.cpp (searching), through
// pcre2_binding.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "required_literal.h"

struct PatternOptions {
    bool regex = false;       // the find text is a regular expression, the replacement a template
    bool ignoreCase = false;  // Unicode simple case folding
    bool wholeWords = false;  // no word character right before or right after a match
    // Case is ignored when matching, and each match takes the case form of the text it
    // replaces (case_forms.h): a literal find text in each of its forms, a regular
    // expression by the form of the whole match.
    bool preserveCase = false;
    bool Any() const { return regex || ignoreCase || wholeWords || preserveCase; }
};

// Why a find text or a replacement was refused, and the character (1-based, counted in the
// text the user typed) where it went wrong.
struct PatternError {
    std::string message;
    std::size_t position = 0;
    bool inReplacement = false;
    std::size_t pair = 0;  // of several pairs, the one refused (0 is the first)
};

class Pattern {
  public:
    // How matching reads a file: `^` and `$` at every line (LF, CRLF or CR), `.` no line end,
    // Unicode classes; a byte or unit that begins no valid character matches nothing.
    // nullptr, with error filled in, when find is no valid pattern.
    static std::unique_ptr<Pattern> Compile(std::string_view findUtf8,
                                            const PatternOptions& options, PatternError& error);
    // Several find texts as one pattern that matches, at each place, the first of them that
    // matches there; each keeps its own group numbers, and PatternSearch::Pair tells which one
    // matched. Empty texts are left out. Each text must compile alone (Compile) and must not
    // call into groups or the whole pattern or use backtracking verbs (CombineProblem).
    static std::unique_ptr<Pattern> CompileAlternatives(const std::vector<std::string>& findsUtf8,
                                                        const PatternOptions& options,
                                                        PatternError& error);
    // Why a regular expression cannot be one of several alternatives, or nullptr: a call
    // ((?R), (?1), (?&name), \g<1>) would reach the other pairs, a verb ((*SKIP), (*COMMIT),
    // ...) would cut them off.
    static const char* CombineProblem(std::string_view findUtf8);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    int CaptureCount() const;
    // The number of a named group, or -1 when the pattern has no group of that name.
    int GroupNumber(std::string_view name) const;
    // The longest lookbehind, in characters (\b counts 1): how much text before a search's
    // start it may read.
    std::size_t MaxLookbehind() const;
    // The text every match holds, when it can be told (a single find text only).
    const std::optional<RequiredLiteral>& requiredLiteral() const { return required_; }

    struct Compiled;  // the PCRE2 codes of both widths
    const Compiled& compiled() const { return *compiled_; }

  private:
    explicit Pattern(std::unique_ptr<Compiled> compiled);
    std::unique_ptr<Compiled> compiled_;
    std::optional<RequiredLiteral> required_;
};

enum class SearchResult {
    Found,     // a whole match: Start(0) and End(0)
    Partial,   // text that may begin a match runs into the end: Start(0) is where it begins
    NotFound,  // no match begins at or after from
    TooHard,   // the pattern backtracked past its limits (a runaway pattern)
};

enum class SearchFlags {
    None,
    Anchored,          // only a match that begins exactly at from
    NonEmptyAnchored,  // only a non-empty match that begins exactly at from
};

// Searches subjects of one code unit width: char for UTF-8, char16_t for UTF-16. Owns its
// match data and JIT stack; one per file kind of a run.
template <typename Unit>
class PatternSearch {
  public:
    explicit PatternSearch(const Pattern& pattern);
    ~PatternSearch();
    PatternSearch(const PatternSearch&) = delete;
    PatternSearch& operator=(const PatternSearch&) = delete;

    // The leftmost match in subject[from, length), leftmost-first as Perl. The text before
    // from is there for lookbehind, \b and ^. moreToCome: the subject is cut off at length, so
    // a match that could reach past it is reported Partial. NonEmptyAnchored is the retry
    // after an empty match, as Perl does it.
    SearchResult Find(const Unit* subject, std::size_t length, std::size_t from, bool moreToCome,
                      SearchFlags flags);
    static constexpr std::size_t kUnset = ~std::size_t(0);
    // After Found: where group g begins and ends, kUnset when it took no part.
    std::size_t Start(int group) const;
    std::size_t End(int group) const;
    // After Found with a pattern of alternatives: which find text matched (0 otherwise).
    std::size_t Pair() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
