// Case forms: the words of a name, the form of a text, and the variants a find text is
// searched in with the replacement each gets.
#include "case_forms.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Each case gives the words SplitWords must return. Spaces, underscores and hyphens separate words
// and are dropped, so leading or trailing separators leave no empty word. A small letter followed
// by a capital starts a new word, and a run of capitals gives its last capital to the word that
// follows, so "HTTPServer" splits as "HTTP" and "Server". A run of letters without case stays one
// word.
TEST(CaseForms, WordsOfAName) {
    const struct {
        const char* name;
        std::vector<std::string> words;
    } cases[] = {
        {"old widget", {"old", "widget"}},  {"oldWidget", {"old", "Widget"}},
        {"OLD_WIDGET", {"OLD", "WIDGET"}},  {"old-widget v2", {"old", "widget", "v2"}},
        {"HTTPServer", {"HTTP", "Server"}}, {u8"旧公司", {u8"旧公司"}},
        {u8"ÖlFass", {u8"Öl", "Fass"}},     {"  trimmed__", {"trimmed"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitWords(c.name), c.words) << c.name;
}

// A text with no cased letter is NoCase, and letters without case are otherwise ignored, so
// "公司Abc" is Capitalized from its cased letters alone. Mixed covers both a small first letter with
// a later capital and a capital inside a word. Greek, Cyrillic, accented and full-width Latin
// letters all count as cased.
TEST(CaseForms, FormOfAText) {
    const struct {
        const char* text;
        CaseForm form;
    } cases[] = {
        {"widget", CaseForm::Lower},       {"WIDGET", CaseForm::Upper},
        {"Widget", CaseForm::Capitalized}, {"wIdget", CaseForm::Mixed},
        {"WidGet", CaseForm::Mixed},       {u8"公司", CaseForm::NoCase},
        {"42", CaseForm::NoCase},          {u8"公司Abc", CaseForm::Capitalized},
        {u8"ΑΒΓ", CaseForm::Upper},        {u8"Привет", CaseForm::Capitalized},
        {u8"ＡＢＣ", CaseForm::Upper},     {u8"éte", CaseForm::Lower},
    };
    for (const auto& c : cases) EXPECT_EQ(CaseFormOf(c.text), c.form) << c.text;
    EXPECT_EQ(ToUpperCase(u8"straße ölfass ÿ"), u8"STRAßE ÖLFASS Ÿ");
    EXPECT_EQ(ToLowerCase(u8"ÀÉÎ ΣΑΣ ЁЖ Ａ"), u8"àéî σας ёж ａ");  // a word's last Σ is ς
}

TEST(CaseForms, EveryFormOfSeveralWordsGetsTheSameFormOfTheReplacement) {
    std::map<std::string, std::string> variants;
    for (const CaseVariant& v : CaseVariants("old widget", "new gadget")) {
        // emplace leaves an existing key alone and returns false, so a find text produced twice
        // fails here instead of being overwritten.
        EXPECT_TRUE(variants.emplace(v.find, v.replacement).second) << "twice: " << v.find;
    }
    // Separator and case carry over word by word: "oldWidget" gives "newGadget", and "Old widget"
    // capitalizes only the first word on both sides.
    const std::map<std::string, std::string> expected = {
        {"old widget", "new gadget"}, {"old_widget", "new_gadget"}, {"old-widget", "new-gadget"},
        {"oldWidget", "newGadget"},   {"OldWidget", "NewGadget"},   {"OLD_WIDGET", "NEW_GADGET"},
        {"Old Widget", "New Gadget"}, {"OLD WIDGET", "NEW GADGET"}, {"Old widget", "New gadget"},
        {"oldwidget", "newgadget"},   {"OLDWIDGET", "NEWGADGET"},
    };
    // Only the listed forms are checked, so a variant beyond them would not fail this test.
    for (const auto& [find, replacement] : expected) {
        ASSERT_TRUE(variants.count(find)) << find;
        EXPECT_EQ(variants[find], replacement) << find;
    }
}

// The replacement takes each variant's case form, and Capitalized upper-cases only its first
// letter. So "iPhone" becomes "IPhone" against "Widget", while the lower form folds it to
// "iphone". The whole map is compared, so exactly these three variants must come out.
TEST(CaseForms, OneWordHasThreeFormsAndTheReplacementKeepsItsOwnInnerCase) {
    std::map<std::string, std::string> variants;
    for (const CaseVariant& v : CaseVariants("widget", "iPhone")) variants[v.find] = v.replacement;
    EXPECT_EQ(variants, (std::map<std::string, std::string>{
                            {"widget", "iphone"}, {"WIDGET", "IPHONE"}, {"Widget", "IPhone"}}));
    // A find text of letters without case has one form.
    EXPECT_EQ(CaseVariants(u8"公司", u8"集团").size(), 1u);
}

TEST(CaseForms, EveryScriptWithCaseHasItsForms) {
    // Greek with its tonos, Cyrillic, Latin with accents, full-width Latin: the UPPER and
    // Capitalized forms of the find text and of its replacement.
    const struct {
        const char* find;
        const char* replacement;
        const char* upperFind;
        const char* upperReplacement;
        const char* capitalReplacement;
    } cases[] = {
        {u8"ωμέγα", u8"βήτα", u8"ΩΜΈΓΑ", u8"ΒΉΤΑ", u8"Βήτα"},
        {u8"ωμεγα", u8"άλφα", u8"ΩΜΕΓΑ", u8"ΆΛΦΑ", u8"Άλφα"},
        {u8"όνομα", u8"ύψος", u8"ΌΝΟΜΑ", u8"ΎΨΟΣ", u8"Ύψος"},
        {u8"привет", u8"ёлка", u8"ПРИВЕТ", u8"ЁЛКА", u8"Ёлка"},
        {u8"été", u8"œuvre", u8"ÉTÉ", u8"ŒUVRE", u8"Œuvre"},
        {u8"ǆungla", u8"ơn", u8"ǄUNGLA", u8"ƠN", u8"Ơn"},
        {u8"ｆｏｏ", u8"ｂａｒ", u8"ＦＯＯ", u8"ＢＡＲ", u8"Ｂａｒ"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> variants;
        for (const CaseVariant& v : CaseVariants(c.find, c.replacement)) {
            variants[v.find] = v.replacement;
        }
        ASSERT_TRUE(variants.count(c.upperFind)) << c.find;
        EXPECT_EQ(variants[c.upperFind], c.upperReplacement) << c.find;
        EXPECT_EQ(CaseFormOf(c.upperFind), CaseForm::Upper) << c.upperFind;
        // Only the first letter is raised, so a leading accented or full-width letter needs its
        // own capital: "ơn" becomes "Ơn".
        EXPECT_EQ(InCaseForm(c.replacement, CaseForm::Capitalized), c.capitalReplacement);
        // Lower-casing the upper replacement must give the replacement back, accents included, so
        // no tonos or diaeresis is lost either way.
        EXPECT_EQ(ToLowerCase(c.upperReplacement), c.replacement) << c.upperReplacement;
    }
    // The final sigma is a small sigma; ß has no one-letter capital and stays.
    EXPECT_EQ(ToUpperCase(u8"λόγος"), u8"ΛΌΓΟΣ");
    EXPECT_EQ(CaseFormOf(u8"ß"), CaseForm::NoCase);
}
