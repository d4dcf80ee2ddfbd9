// git's pattern rules where a tree of files (file_choice_test.sh, against git itself) does
// not reach easily: classes, escapes, case, "**" that is no component, and a pattern made to
// backtrack.
#include "ignore_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

TEST(WildMatch, GitsRules) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"*.txt", "a.txt", true},
        {"*.txt", "d/a.txt", false},  // "*" never crosses "/"
        {"d/*", "d/e/f", false},
        {"d/**", "d/e/f", true},
        {"**/f", "f", true},  // no folder at all
        {"**/f", "d/e/f", true},
        {"d/**/f", "d/f", true},
        {"d/**/f", "d/e/g/f", true},
        {"d**/f", "dx/f", true},  // "**" inside a name is one "*"
        {"d**/f", "dx/y/f", false},
        {"?.txt", "/.txt", false},
        {"[a-c].txt", "b.txt", true},
        {"[!a-c].txt", "b.txt", false},
        {"[^a-c].txt", "d.txt", true},
        {"[]x].txt", "].txt", true},  // "]" first is itself
        {"[[:digit:]]x", "7x", true},
        {"[[:digit:]]x", "ax", false},
        {"a[/]b", "a/b", false},  // a class never matches "/"
        {"\\*.txt", "*.txt", true},
        {"\\*.txt", "a.txt", false},
        {"\\#a", "#a", true},
        {"[a-", "a", false},  // an open class matches nothing
        {"中文/*.md", "中文/说明.md", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WildMatch(c.pattern, c.text, false), c.matches) << c.pattern << " / " << c.text;
    }
    EXPECT_TRUE(WildMatch("*.TXT", "a.txt", true));
    EXPECT_FALSE(WildMatch("*.TXT", "a.txt", false));
    EXPECT_TRUE(WildMatch("[A-C].txt", "b.txt", true));
}

TEST(WildMatch, BacktrackingIsBounded) {
    // Each "*" could try every place of the text: the aborts of git's algorithm cut that short.
    const std::string text(4000, 'a');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WildMatch("*a*a*a*a*a*a*a*a*a*a*a*a*b", text, false));
    EXPECT_FALSE(WildMatch("**/**/**/**/**/**/b", text + "/" + text, false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(IgnoreRules, LastRuleDecidesAndFoldersOnlyRules) {
    const IgnoreRules rules("\xEF\xBB\xBF# a BOM and CRLF\r\n*.o\r\n!keep.o\r\nout/\r\n\\!bang\n",
                            false);
    using V = IgnoreRules::Verdict;
    EXPECT_EQ(rules.Judge("a.o", false), V::Ignored);
    EXPECT_EQ(rules.Judge("src/a.o", false), V::Ignored);  // a name rule holds at any depth
    EXPECT_EQ(rules.Judge("keep.o", false), V::Included);
    EXPECT_EQ(rules.Judge("out", true), V::Ignored);
    EXPECT_EQ(rules.Judge("out", false), V::None);  // a file named out is no folder
    EXPECT_EQ(rules.Judge("!bang", false), V::Ignored);
    EXPECT_EQ(rules.Judge("a.c", false), V::None);
}
