// Searching with a compiled pattern: one match data and JIT stack per width and file kind.
#include "pcre2_binding.h"

// Holds one search's PCRE2 objects for one code unit width: the two compiled codes are borrowed
// from the Pattern, while the context, JIT stack and match data are owned and freed with the
// search.
template <typename Unit>
struct PatternSearch<Unit>::State {
    using Lib = Pcre2<Unit>;
    const typename Lib::Code* code = nullptr;
    const typename Lib::Code* anchored = nullptr;
    typename Owned<Unit, typename Lib::MatchContext>::Pointer context;
    typename Owned<Unit, typename Lib::JitStack>::Pointer stack;
    typename Owned<Unit, typename Lib::MatchData>::Pointer data;
    PCRE2_SIZE* ovector = nullptr;
};

namespace {
// The null pointer of the unit type only picks the overload, and so the width of the code.
const pcre2_code_8* CodeOf(const Pattern::Compiled& compiled, char*, bool anchored) {
    return anchored ? compiled.utf8Anchored.get() : compiled.utf8.get();
}
const pcre2_code_16* CodeOf(const Pattern::Compiled& compiled, std::uint16_t*, bool anchored) {
    return anchored ? compiled.utf16Anchored.get() : compiled.utf16.get();
}
}  // namespace

template <typename Unit>
PatternSearch<Unit>::PatternSearch(const Pattern& pattern) : state_(std::make_unique<State>()) {
    using Lib = Pcre2<Unit>;
    state_->code = CodeOf(pattern.compiled(), static_cast<Unit*>(nullptr), false);
    state_->anchored = CodeOf(pattern.compiled(), static_cast<Unit*>(nullptr), true);
    state_->context.reset(Lib::NewMatchContext());
    Lib::SetLimits(state_->context.get());
    state_->stack.reset(Lib::NewJitStack());
    // If the stack could not be made, none is assigned and the JIT keeps PCRE2's own default
    // stack.
    if (state_->stack) Lib::Assign(state_->context.get(), state_->stack.get());
    // Both codes come from the same text, so match data sized by the unanchored one also fits
    // anchored matches.
    state_->data.reset(Lib::NewMatchData(state_->code));
    // The ovector lives inside data and is refilled by every Match, so Start and End read the last
    // search.
    state_->ovector = Lib::Ovector(state_->data.get());
}

template <typename Unit>
PatternSearch<Unit>::~PatternSearch() = default;

template <typename Unit>
SearchResult PatternSearch<Unit>::Find(const Unit* subject, std::size_t length, std::size_t from,
                                       bool moreToCome, SearchFlags flags) {
    std::uint32_t options = 0;
    // A match that reaches the subject's end is reported as partial, even if it could already be
    // complete, so the caller waits for more text.
    if (moreToCome) options |= PCRE2_PARTIAL_HARD;
    if (flags == SearchFlags::NonEmptyAnchored) options |= PCRE2_NOTEMPTY_ATSTART;
    // Any flag other than None searches with the anchored code, which can only match at from.
    const auto* code = flags == SearchFlags::None ? state_->code : state_->anchored;
    const int result = Pcre2<Unit>::Match(code, subject, length, from, options, state_->data.get(),
                                          state_->context.get());
    // Past an invalid sequence PCRE2 10.42 starts a fragment afresh and may report an
    // anchored match there: anchored means at from, nowhere else.
    if ((result >= 0 || result == PCRE2_ERROR_PARTIAL) && flags != SearchFlags::None &&
        state_->ovector[0] != from) {
        return SearchResult::NotFound;
    }
    if (result >= 0) return SearchResult::Found;
    if (result == PCRE2_ERROR_PARTIAL) return SearchResult::Partial;
    if (result == PCRE2_ERROR_NOMATCH) return SearchResult::NotFound;
    return SearchResult::TooHard;  // a limit, or memory
}

template <typename Unit>
std::size_t PatternSearch<Unit>::Start(int group) const {
    // Group n's start and end sit at 2n and 2n+1: group 1 reads ovector[2] and ovector[3].
    const PCRE2_SIZE at = state_->ovector[2 * group];
    return at == PCRE2_UNSET ? kUnset : at;
}

template <typename Unit>
std::size_t PatternSearch<Unit>::End(int group) const {
    const PCRE2_SIZE at = state_->ovector[2 * group + 1];
    return at == PCRE2_UNSET ? kUnset : at;
}

template <typename Unit>
std::size_t PatternSearch<Unit>::Pair() const {
    const auto* mark = Pcre2<Unit>::Mark(state_->data.get());
    std::size_t pair = 0;
    // The mark set by "(*:12)" reads as "12": pair is 1, then 12; with no mark, pair stays 0.
    for (; mark && *mark >= '0' && *mark <= '9'; ++mark) pair = pair * 10 + (*mark - '0');
    return pair;
}

template class PatternSearch<char>;
template class PatternSearch<std::uint16_t>;
