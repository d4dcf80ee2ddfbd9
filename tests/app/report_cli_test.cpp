// brennic-cli --report: the table of a run (and of a dry run) as a spreadsheet opens it.
#include "cli_runner.h"

namespace {

TEST(Report, EveryFileWithItsLinesAndWhatBecameOfIt) {
    TempTree tree;
    tree.File("a.txt", "old\n=old, \"x\"\nkeep\n");
    tree.File("ro.txt", "old");
    tree.MakeReadOnly("ro.txt");
    tree.File("none.txt", "nothing");
    TempTree out;
    const std::string report = out.Path("report.csv");
    const std::string header =
        std::string("\xEF\xBB\xBF") +
        u8"文件,处数,编码,大小（字节）,说明,新名称,行号,选中,原文,替换后\r\n";
    const std::string a = tree.Path("a.txt"), ro = tree.Path("ro.txt");

    // A dry run says what a run would do, and writes nothing else. The files come in the
    // walk's order; a file's lines follow it.
    const std::string content = tree.Read("a.txt");
    const std::string size = std::to_string(content.size());
    Outcome o =
        RunCli("-n --report " + Quote(report) + " " + FolderArgument(tree) + " \"*.txt\" old new");
    EXPECT_EQ(o.status, 3) << "ro.txt is named";
    const std::string aRows = a + u8",2,ASCII," + size + u8",将替换,,,,,\r\n" + a +
                              u8",,,,,,1,是,old,new\r\n" + a +
                              u8",,,,,,2,是,\"'=old, \"\"x\"\"\",\"'=new, \"\"x\"\"\"\r\n";
    const std::string written = out.Read("report.csv");
    EXPECT_EQ(written.substr(0, header.size()), header);
    EXPECT_NE(written.find(aRows), std::string::npos) << written;
    EXPECT_NE(written.find(ro + ",1,ASCII,3,read-only"), std::string::npos) << written;
    EXPECT_EQ(written.find("none.txt"), std::string::npos) << "only files with something to say";
    EXPECT_EQ(tree.Read("a.txt"), content);

    // The run: 已替换, and the file it left with its reason.
    o = RunCli("--report " + Quote(report) + " " + FolderArgument(tree) + " \"*.txt\" old new");
    EXPECT_EQ(o.status, 3);
    const std::string run = out.Read("report.csv");
    EXPECT_NE(run.find(a + u8",2,," + size + u8",已替换,"), std::string::npos) << run;
    EXPECT_NE(run.find(ro + ",1,,3,read-only"), std::string::npos) << run;
    EXPECT_EQ(tree.Read("a.txt"), "new\n=new, \"x\"\nkeep\n");

    // A report that cannot be written is named, and the status says so.
    std::string errors;
    o = RunCli("--report " + Quote(out.Path("no-such-folder/r.csv")) + " " + FolderArgument(tree) +
                   " \"*.txt\" new newer",
               &errors);
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(errors.find("the report could not be written"), std::string::npos) << errors;
}

}  // namespace
