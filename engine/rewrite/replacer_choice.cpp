/*
 * Builds and caches the replacers that one rewriter hands out. In text mode the constructor spells
 * every pair up front in UTF-8, the ANSI code page and both UTF-16 byte orders; the Big5 spelling
 * is made on the first call to big5(). Literal and Pattern build each replacer the first time its
 * key is asked for and return the same object afterwards. Pattern also hands back which of the
 * rule's replacements the file's spelling cannot hold.
 */
#include "replacer_choice.h"

#include "platform.h"
#include "text_encoding.h"
#include "transcoder.h"

namespace {

// The pairs through spellText (UTF-8 in, the file's bytes out, false where it cannot).
template <typename SpellText>
ReplacerChoice::Spelling SpellPairs(const std::vector<TextPair>& pairs, SpellText spellText) {
    ReplacerChoice::Spelling spelling;
    for (const TextPair& pair : pairs) {
        TextPair spelled;
        // A find that cannot be spelled is emptied, so it finds nothing.
        if (!spellText(pair.find, spelled.find)) spelled.find.clear();
        const bool replacementOk = spellText(pair.replacement, spelled.replacement);
        // One flag per pair, at the pair's index: 1 where the replacement cannot be spelled.
        spelling.unspellable.push_back(replacementOk ? 0 : 1);
        spelling.anyFind = spelling.anyFind || !spelled.find.empty();
        spelling.pairs.push_back(std::move(spelled));
    }
    return spelling;
}

}  // namespace

ReplacerChoice::ReplacerChoice(std::vector<TextPair> pairs, MatchMode mode, std::size_t chunk)
    : pairs_(std::move(pairs)), mode_(mode), chunk_(chunk > 0 ? chunk : 1) {
    // In bytes mode the pairs are used as given, so no spellings are made.
    if (mode_ != MatchMode::Unicode) return;
    utf8_ = SpellPairs(pairs_, [](const std::string& text, std::string& bytes) {
        bytes = text;
        return IsValidUtf8(text);
    });
    ansi_ = SpellPairs(pairs_, SpellInAnsiCodePage);
    utf16le_ = SpellPairs(pairs_, [](const std::string& text, std::string& bytes) {
        return SpellUtf16(text, false, bytes);
    });
    utf16be_ = SpellPairs(pairs_, [](const std::string& text, std::string& bytes) {
        return SpellUtf16(text, true, bytes);
    });
    // Short GBK texts can be valid UTF-8 by chance (说说 is CB B5 CB B5).
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
        const std::string& ansi = ansi_.pairs[p].find;
        const bool alike = !ansi.empty() && ansi != utf8_.pairs[p].find && IsValidUtf8(ansi);
        // One entry per pair keeps the indices aligned: the ANSI find is kept only when it is not
        // empty, differs from the UTF-8 find and is valid UTF-8 itself; otherwise the entry is an
        // empty string.
        ansiLikeUtf8_.push_back({alike ? ansi : std::string(), std::string()});
        anyAnsiLikeUtf8_ = anyAnsiLikeUtf8_ || alike;
    }
}

ReplacerChoice::ReplacerChoice(const PatternRule& rule, std::size_t chunk)
    : mode_(MatchMode::Unicode), chunk_(chunk > 0 ? chunk : 1), rule_(&rule) {}

bool ReplacerChoice::SpellBig5(std::string_view utf8, std::string& bytes) {
    // A new transcoder on each call, with no BOM to skip and the whole text fed as the last chunk.
    Transcoder big5(Encoding::Utf8, Encoding::Big5, 0, AnsiCodePageTable(), Big5Table());
    bytes.clear();
    return big5.Feed(utf8, true, bytes);
}

const ReplacerChoice::Spelling& ReplacerChoice::big5() {
    // Made on the first call and kept for the rewriter's lifetime.
    if (!big5_) big5_ = std::make_unique<Spelling>(SpellPairs(pairs_, SpellBig5));
    return *big5_;
}

ChunkReplacer& ReplacerChoice::Literal(const std::vector<TextPair>& pairs, MatchBoundary boundary) {
    if (pairs.size() == 1) {
        // Keyed on both texts and the boundary, so the same pair with another boundary gets a
        // replacer of its own.
        std::unique_ptr<StreamReplacer>& replacer =
            replacers_[{pairs[0].find, pairs[0].replacement, boundary}];
        if (!replacer) {
            replacer = std::make_unique<StreamReplacer>(pairs[0].find, pairs[0].replacement, chunk_,
                                                        boundary);
        }
        return *replacer;
    }
    // Keyed on the vector's address, not its contents: equal pairs held in another vector build
    // another replacer.
    std::unique_ptr<PairsReplacer>& replacer = pairsReplacers_[{&pairs, boundary}];
    if (!replacer) replacer = std::make_unique<PairsReplacer>(pairs, chunk_, boundary);
    return *replacer;
}

PatternReplacer& ReplacerChoice::Pattern(TextUnits units, std::size_t skip, bool big5,
                                         const std::vector<char>*& unspellable) {
    // One replacer per combination of units, skip and Big5.
    SpelledPattern& entry = patternReplacers_[{units, skip, big5}];
    if (!entry.replacer) {
        const auto spell = [units, big5](std::string_view utf8, std::string& bytes) {
            // Big5 takes precedence over units.
            if (big5) return SpellBig5(utf8, bytes);
            switch (units) {
                case TextUnits::Utf8:
                    bytes.assign(utf8.data(), utf8.size());
                    return true;
                case TextUnits::Utf16Le:
                case TextUnits::Utf16Be:
                    return SpellUtf16(utf8, units == TextUnits::Utf16Be, bytes);
                case TextUnits::Ansi:
                    break;
            }
            return SpellInAnsiCodePage(utf8, bytes);
        };
        std::vector<ReplacementTemplate> replacements;
        for (const ReplacementTemplate& replacement : rule_->replacements) {
            replacements.emplace_back();
            // A replacement the file cannot hold: its pair only counts, and a file where it
            // matches is left as it was.
            const bool spelled = replacement.Spell(spell, replacements.back());
            // An unspellable replacement keeps its original template.
            if (!spelled) replacements.back() = replacement;
            entry.unspellable.push_back(spelled ? 0 : 1);
        }
        entry.replacer = std::make_unique<PatternReplacer>(*rule_->pattern, std::move(replacements),
                                                           units, skip, chunk_,
                                                           units != TextUnits::Ansi ? nullptr
                                                           : big5                   ? Big5Table()
                                                                  : AnsiCodePageTable());
        entry.replacer->SetCaseFollowsMatch(rule_->caseFollowsMatch, big5 ? Big5Table() : nullptr);
    }
    // Points at the entry's flags, one per replacement in the rule's order.
    unspellable = &entry.unspellable;
    return *entry.replacer;
}
