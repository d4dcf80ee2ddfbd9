// --to-encoding on the command line (both builds; the .exe under Wine): what --list, -n and
// standard error say of a conversion, a file left with its line, a declaration, and --undo.
#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"
#include "fixture.h"

namespace {

std::string Gbk(const std::string& utf8) {
    std::string bytes;
    EXPECT_TRUE(SpellInAnsiCodePage(utf8, bytes));
    return bytes;
}

}  // namespace

TEST(ConversionCli, ADryRunListsEachConversionAndNamesWhatARunWouldLeave) {
    TempTree tree;
    const std::string page = Gbk(u8"<meta charset=gb2312>\n旧公司\n");
    const std::string damaged = Gbk(u8"第一行\n") + "\xFF\xFF\n";
    tree.File("page.htm", page);
    tree.File("damaged.txt", damaged);
    tree.File("utf8.txt", u8"已是 UTF-8\n");
    std::string errors;
    const Outcome o = RunCli(
        "-n --list --utf8 --to-encoding utf-8 " + FolderArgument(tree) + " \"*.*\"", &errors, true);
    EXPECT_EQ(o.status, 3) << errors;
    EXPECT_TRUE(Holds(o.out, u8"converted\tGBK → UTF-8\t" + tree.Path("page.htm") + "\n")) << o.out;
    EXPECT_FALSE(Holds(o.out, "utf8.txt")) << o.out;
    EXPECT_TRUE(Holds(errors, "brennic-cli: " + tree.Path("page.htm") + ": declares gb2312\n"))
        << errors;
    EXPECT_TRUE(Holds(errors, "brennic-cli: " + tree.Path("damaged.txt") +
                                  ": holds bytes that are not GBK text (line 2)\n"))
        << errors;
    EXPECT_TRUE(Holds(errors, "converted 1 files to UTF-8\n")) << errors;
    EXPECT_EQ(tree.Read("page.htm"), page);
    EXPECT_EQ(tree.Read("damaged.txt"), damaged);
}

TEST(ConversionCli, TheRecipeForASiteAndItsUndo) {
    TempTree tree;
    const std::string page = Gbk(u8"<meta charset=gb2312>\n旧公司\n");
    tree.File("index.html", page);
    std::string errors;
    const Outcome o = RunCli("--backup --utf8 --to-encoding utf-8 " + FolderArgument(tree) +
                                 " \"*.htm;*.html\" charset=gb2312 charset=utf-8",
                             &errors, true);
    EXPECT_EQ(o.status, 0) << errors;
    EXPECT_FALSE(Holds(errors, "declares")) << errors;
    EXPECT_EQ(tree.Read("index.html"), u8"<meta charset=utf-8>\n旧公司\n");
    const Outcome undone = RunCli("--undo " + FolderArgument(tree), &errors, true);
    EXPECT_EQ(undone.status, 0) << errors;
    EXPECT_EQ(tree.Read("index.html"), page);
}

TEST(ConversionCli, Gb18030FilesAreNamedAndConvertedBothWays) {
    // 中😀𠀀 in GB18030: converted to UTF-8 whole, and back; a GBK file is GB18030 already.
    TempTree tree;
    const std::string gb18030 = "\xD6\xD0\x94\x39\xFC\x36\x95\x32\x82\x36\n";
    const std::string utf8 = u8"中😀𠀀\n";
    tree.File("gb.txt", gb18030);
    tree.File("gbk.txt", Gbk(u8"旧公司\n"));
    std::string errors;
    // Names in any case, with their aliases.
    Outcome o = RunCli("--list --utf8 --to-encoding UTF8 " + FolderArgument(tree) + " \"*.txt\"",
                       &errors, true);
    EXPECT_EQ(o.status, 0) << errors;
    EXPECT_TRUE(Holds(o.out, u8"converted\tGB18030 → UTF-8\t" + tree.Path("gb.txt") + "\n"))
        << o.out;
    EXPECT_TRUE(Holds(o.out, u8"converted\tGBK → UTF-8\t" + tree.Path("gbk.txt") + "\n")) << o.out;
    EXPECT_EQ(tree.Read("gb.txt"), utf8);

    o = RunCli("--list --utf8 --to-encoding cp54936 " + FolderArgument(tree) + " \"*.txt\"",
               &errors, true);
    EXPECT_EQ(o.status, 0) << errors;
    EXPECT_EQ(tree.Read("gb.txt"), gb18030);
    EXPECT_EQ(tree.Read("gbk.txt"), Gbk(u8"旧公司\n"));
    // GBK itself has no emoji: such a file is left and named.
    tree.File("gb.txt", utf8);
    o = RunCli("--utf8 --to-encoding gb2312 " + FolderArgument(tree) + " \"*.txt\"", &errors, true);
    EXPECT_EQ(o.status, 3) << errors;
    EXPECT_TRUE(Holds(errors, u8"😀 (line 1) cannot be written in GBK")) << errors;
    EXPECT_EQ(tree.Read("gb.txt"), utf8);
}

// A Big5 file (traditional Chinese, code page 950) has GBK's byte shapes: read as GBK it would
// be converted into other characters. One that clearly reads as Big5 is searched and converted
// as Big5; one where too little tells is left and named, and so is a Big5 file by a pattern.
TEST(ConversionCli, ABig5FileIsConvertedAsBig5AndNeverAsGbk) {
    TempTree tree;
    const std::string big5 =  // 產品中文測試 / 臺灣繁體電腦軟體程式 / 公司
        "\xB2\xA3\xAB\x7E\xA4\xA4\xA4\xE5\xB4\xFA\xB8\xD5\r\n\xBB\x4F\xC6\x57\xC1\x63\xC5\xE9\xB9"
        "\x71\xB8\xA3\xB3\x6E\xC5\xE9\xB5\x7B\xA6\xA1\r\n\xA4\xBD\xA5\x71\r\n";
    // Big5 公司 and three rarer characters, or GBK す, a user-defined code and 的是的.
    const std::string unsure = "\xA4\xBD\xA5\x71\xB5\xC4\xCA\xC7\xB5\xC4\r\n";
    const std::string gbk = Gbk(u8"这是旧公司的网站\r\n");
    tree.File("big5.txt", big5);
    tree.File("unsure.txt", unsure);
    tree.File("gbk.txt", gbk);
    std::string errors;
    const Outcome searched =
        RunCli("--utf8 --text " + FolderArgument(tree) + " \"*.txt\" " + Quote(u8"公司") + " X",
               &errors, true);
    EXPECT_EQ(searched.status, 3) << errors;
    EXPECT_EQ(tree.Read("big5.txt"), big5.substr(0, big5.size() - 6) + "X\r\n")
        << "its 公司 found in Big5";
    EXPECT_EQ(tree.Read("gbk.txt"), Gbk(u8"这是旧X的网站\r\n"));
    EXPECT_EQ(tree.Read("unsure.txt"), unsure);
    EXPECT_TRUE(Holds(errors, "brennic-cli: " + tree.Path("unsure.txt") +
                                  ": reads as GBK or as Big5, and too little of it tells which: "
                                  "left as it is\n"))
        << errors;
    tree.File("big5.txt", big5);
    tree.File("gbk.txt", gbk);
    // --list names the verdict of a file left for how it reads.
    const Outcome listed = RunCli(
        "-n --list --utf8 --text " + FolderArgument(tree) + " \"*.txt\" " + Quote(u8"公司") + " X",
        &errors, true);
    EXPECT_TRUE(Holds(listed.out, "left\tGBK?\t" + tree.Path("unsure.txt") + "\n")) << listed.out;
    EXPECT_TRUE(Holds(listed.out, "1\t" + tree.Path("big5.txt") + "\n")) << listed.out;
    // A pattern reads a Big5 file's characters as Big5: 公(.) takes 公司, and the replacement
    // is written in Big5 (新 is B773), the group as its own bytes.
    const Outcome patterned = RunCli("--utf8 -e " + FolderArgument(tree) + " \"*.txt\" " +
                                         Argument(u8"公(.)") + " " + Argument(u8"新$1"),
                                     &errors, true);
    EXPECT_EQ(patterned.status, 3) << "unsure.txt is left: " << errors;
    EXPECT_EQ(tree.Read("big5.txt"), big5.substr(0, big5.size() - 6) + "\xB7\x73\xA5\x71\r\n");
    EXPECT_EQ(tree.Read("gbk.txt"), Gbk(u8"这是旧新司的网站\r\n"));
    EXPECT_EQ(tree.Read("unsure.txt"), unsure);
    // A pattern's replacement takes the case of its match with Big5's own full-width letters
    // (ｘ is A3 41: its second byte, an ASCII A, is no letter of its own).
    TempTree letters;
    letters.File("letters.txt",
                 "\xA2\xCF\xA2\xD0\xA2\xD1\xA4\xBD\xA5q \xA2\xE9\xA2\xEA\xA2\xEB"
                 "\xA4\xBD\xA5q \xA2\xCF\xA2\xEA\xA2\xEB\xA4\xBD\xA5q\r\n");
    const Outcome cased =
        RunCli("--utf8 -e --preserve-case " + FolderArgument(letters) + " letters.txt " +
                   Argument(u8"ａｂｃ(公司)") + " " + Argument(u8"ｘｙ$1"),
               &errors, true);
    EXPECT_EQ(cased.status, 0) << errors;
    EXPECT_EQ(letters.Read("letters.txt"),  // ＸＹ公司 ｘｙ公司 Ｘｙ公司
              "\xA2\xE6\xA2\xE7\xA4\xBD\xA5q \xA3\x41\xA3\x42\xA4\xBD\xA5q \xA2\xE6\xA3\x42"
              "\xA4\xBD\xA5q\r\n");
    tree.File("big5.txt", big5);
    tree.File("gbk.txt", gbk);
    const Outcome converted =
        RunCli("--utf8 --to-encoding utf-8 " + FolderArgument(tree) + " \"*.txt\"", &errors, true);
    EXPECT_EQ(converted.status, 3) << errors;
    EXPECT_EQ(tree.Read("big5.txt"), u8"產品中文測試\r\n臺灣繁體電腦軟體程式\r\n公司\r\n");
    EXPECT_EQ(tree.Read("gbk.txt"), u8"这是旧公司的网站\r\n");
    EXPECT_EQ(tree.Read("unsure.txt"), unsure);
    EXPECT_TRUE(Holds(errors, "brennic-cli: " + tree.Path("unsure.txt") +
                                  ": reads as GBK or as Big5, and too little of it tells which: "
                                  "left as it is\n"))
        << errors;
    EXPECT_TRUE(Holds(errors, "converted 2 files to UTF-8\n")) << errors;
    // And back: what Big5 cannot write (simplified characters) is refused with its line.
    const Outcome back =
        RunCli("--utf8 --to-encoding big5 " + FolderArgument(tree) + " \"*.txt\"", &errors, true);
    EXPECT_EQ(back.status, 3) << errors;
    EXPECT_EQ(tree.Read("big5.txt"), big5);
    EXPECT_EQ(tree.Read("gbk.txt"), u8"这是旧公司的网站\r\n");
}

// A page whose first 8,000 bytes are ASCII (its scripts and styles) is told by the text after
// them: a Big5 page converted as GBK would become other characters.
TEST(ConversionCli, ABig5PageIsToldByItsTextAfterALongAsciiHead) {
    TempTree tree;
    const std::string head = "<script>" + std::string(9000, 'a') + "</script>\r\n";
    const std::string big5 =  // 產品中文測試 / 臺灣繁體電腦軟體程式 / 公司
        "\xB2\xA3\xAB\x7E\xA4\xA4\xA4\xE5\xB4\xFA\xB8\xD5\r\n\xBB\x4F\xC6\x57\xC1\x63\xC5\xE9\xB9"
        "\x71\xB8\xA3\xB3\x6E\xC5\xE9\xB5\x7B\xA6\xA1\r\n\xA4\xBD\xA5\x71\r\n";
    tree.File("page.htm", head + big5);
    std::string errors;
    const Outcome converted =
        RunCli("--utf8 --to-encoding utf-8 " + FolderArgument(tree) + " \"*.htm\"", &errors, true);
    EXPECT_EQ(converted.status, 0) << errors;
    EXPECT_EQ(tree.Read("page.htm"), head + u8"產品中文測試\r\n臺灣繁體電腦軟體程式\r\n公司\r\n");
}

// The user's word: --encoding-of reads a file as the encoding it names, whatever its text
// suggests, by its name; the last rule that matches holds.
TEST(ConversionCli, TheUsersWordOnAFileTheTextLeavesInDoubt) {
    const std::string unsure = "\xB5\xD8\xB3\xCC\r\n";  // Big5 華最, or GBK 地程
    const struct {
        const char* rules;
        std::string after;
        int status;
    } cases[] = {
        {"", unsure, 3},  // left and named
        {"--encoding-of unsure.txt=big5", u8"華最\r\n", 0},
        {"--encoding-of \"*=big5\" --encoding-of \"u*.txt=gbk\"", u8"地程\r\n", 0},
        // It is no UTF-8: converted to GBK it is left, with its line.
        {"--encoding-of=*.txt=utf-8 --to-encoding gbk", unsure, 3},
    };
    for (const auto& c : cases) {
        TempTree tree;
        tree.File("unsure.txt", unsure);
        std::string errors;
        const Outcome o = RunCli(std::string("--utf8 --to-encoding utf-8 ") + c.rules + " " +
                                     FolderArgument(tree) + " \"*.txt\"",
                                 &errors, true);  // a second --to-encoding holds
        EXPECT_EQ(o.status, c.status) << c.rules << ": " << errors;
        EXPECT_EQ(tree.Read("unsure.txt"), c.after) << c.rules;
    }
    for (const char* wrong :
         {"--encoding-of big5", "--encoding-of \"*=klingon\"", "--encoding-of \"*=utf-16le\""}) {
        TempTree tree;
        EXPECT_EQ(RunCli(std::string(wrong) + " --to-encoding utf-8 " + FolderArgument(tree) +
                         " \"*.txt\"")
                      .status,
                  2)
            << wrong;
    }
}

// Text mode spells the texts in Big5 for a Big5 file: 公司 is found there and replaced by the
// Big5 spelling of the replacement; one Big5 cannot write leaves the file, named.
TEST(ConversionCli, TextModeMatchesABig5FileInBig5) {
    TempTree tree;
    const std::string big5 = "\xA5\xBB\xA4\xBD\xA5\x71\r\n";  // 本公司
    tree.File("big5.txt", big5);
    tree.File("gbk.txt", Gbk(u8"本公司\r\n"));
    std::string errors;
    const Outcome simplified = RunCli("--utf8 --text " + FolderArgument(tree) + " \"*.txt\" " +
                                          Quote(u8"公司") + " " + Quote(u8"集团"),
                                      &errors, true);
    EXPECT_EQ(simplified.status, 3) << errors;
    EXPECT_EQ(tree.Read("big5.txt"), big5) << "Big5 has no 团";
    EXPECT_EQ(tree.Read("gbk.txt"), Gbk(u8"本集团\r\n"));
    EXPECT_TRUE(Holds(errors, "brennic-cli: " + tree.Path("big5.txt") +
                                  ": the replacement cannot be written in the file's encoding"))
        << errors;
    const Outcome traditional = RunCli("--utf8 --text " + FolderArgument(tree) + " big5.txt " +
                                           Quote(u8"公司") + " " + Quote(u8"集團"),
                                       &errors, true);
    EXPECT_EQ(traditional.status, 0) << errors;
    EXPECT_EQ(tree.Read("big5.txt"), "\xA5\xBB\xB6\xB0\xB9\xCE\r\n");  // 本集團
}
