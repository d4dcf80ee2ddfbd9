// Case forms: the words of a name, the form of a text, and the variants a find text is
// searched in with the replacement each gets.
#include "case_forms.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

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
    EXPECT_EQ(ToLowerCase(u8"ÀÉÎ ΣΑΣ ЁЖ Ａ"), u8"àéî σασ ёж ａ");
}

TEST(CaseForms, EveryFormOfSeveralWordsGetsTheSameFormOfTheReplacement) {
    std::map<std::string, std::string> variants;
    for (const CaseVariant& v : CaseVariants("old widget", "new gadget")) {
        EXPECT_TRUE(variants.emplace(v.find, v.replacement).second) << "twice: " << v.find;
    }
    const std::map<std::string, std::string> expected = {
        {"old widget", "new gadget"}, {"old_widget", "new_gadget"}, {"old-widget", "new-gadget"},
        {"oldWidget", "newGadget"},   {"OldWidget", "NewGadget"},   {"OLD_WIDGET", "NEW_GADGET"},
        {"Old Widget", "New Gadget"}, {"OLD WIDGET", "NEW GADGET"}, {"Old widget", "New gadget"},
        {"oldwidget", "newgadget"},   {"OLDWIDGET", "NEWGADGET"},
    };
    for (const auto& [find, replacement] : expected) {
        ASSERT_TRUE(variants.count(find)) << find;
        EXPECT_EQ(variants[find], replacement) << find;
    }
}

TEST(CaseForms, OneWordHasThreeFormsAndTheReplacementKeepsItsOwnInnerCase) {
    std::map<std::string, std::string> variants;
    for (const CaseVariant& v : CaseVariants("widget", "iPhone")) variants[v.find] = v.replacement;
    EXPECT_EQ(variants, (std::map<std::string, std::string>{
                            {"widget", "iphone"}, {"WIDGET", "IPHONE"}, {"Widget", "IPhone"}}));
    // A find text of letters without case has one form.
    EXPECT_EQ(CaseVariants(u8"公司", u8"集团").size(), 1u);
}
