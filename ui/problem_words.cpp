// The window's words for a file left as it was.
#include "problem_words.h"

#include "name_change.h"
#include "pattern.h"

// Turns what a run reports about files, names, filters and patterns into the Chinese text the
// window shows. ProblemReason gives one fixed phrase per FileProblem, FailureWords puts the failed
// FileStep in front of the system's message, and LeftReason chooses between the two, reading a
// tab-separated detail for the conversion problems. FilesLeftText builds the summary box's groups
// from FileLeft records and LeftReason, NameLeftWords says why an item keeps its name,
// FilteredText sums what the rules skipped, and PatternErrorWords maps known pattern messages to
// Chinese. None of these functions keeps state between calls.
std::wstring ProblemReason(FileProblem problem) {
    switch (problem) {
        case FileProblem::None:
            // None has no words: the empty result lets a caller's text stay unchanged.
            return L"";
        case FileProblem::Vanished:
            return L"读取前已不存在";
        case FileProblem::NotAFile:
            return L"不是普通文件";
        case FileProblem::Unreadable:
            return L"无法读取";
        case FileProblem::InUse:
            return L"正被其他程序使用";
        case FileProblem::ReadOnly:
            return L"只读（已设置只读属性）";
        case FileProblem::HardLinked:
            return L"有多个硬链接";
        case FileProblem::Changed:
            return L"读取时被其他程序修改";
        case FileProblem::WriteFailed:
            return L"无法写入";
        case FileProblem::ReplacementUnspellable:
            return L"替换内容无法用此文件的编码表示";
        case FileProblem::AmbiguousEncoding:
            return L"可读作 UTF-8 也可读作 GBK，两种写法都含查找内容";
        case FileProblem::PatternTooSlow:
            return L"查找内容在此文件中耗时过长";
        case FileProblem::MatchTooLong:
            return L"一处匹配超过 16 MiB";
        case FileProblem::NotBackedUp:
            return L"已替换，但撤销不包括它";
        case FileProblem::RunInput:
            return L"本次运行的输入文件";
        case FileProblem::ChangedSincePreview:
            return L"预览后已被修改，未替换";
        case FileProblem::NotTextOfItsEncoding:
            return L"含有不属于其编码的字节";
        case FileProblem::UnwritableInNewEncoding:
            return L"含有新编码无法表示的字符";
        case FileProblem::ReadsAsBig5:
            return L"读作 Big5（繁体中文）而非 GBK，保持原样";
        case FileProblem::GbkOrBig5:
            return L"可读作 GBK 也可读作 Big5，内容太少无法判断，保持原样";
        case FileProblem::FolderUnlisted:
            return L"无法列出此文件夹";
        case FileProblem::BrokenLink:
            return L"链接不指向任何文件";
        case FileProblem::LinkRetargeted:
            return L"链接的目标已改名，链接已改为指向新名称";
        case FileProblem::LinkLeftDangling:
            return L"链接的目标已改名，链接现在不指向任何文件";
        case FileProblem::LeftTemporary:
            return L"被中断的运行留下的临时文件（替换时删除）";
        case FileProblem::LeftTemporaryRemoved:
            return L"被中断的运行留下的临时文件，已删除";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer;
    // it gives the same empty text as None.
    return L"";
}

std::wstring FailureWords(const FileFailure& failure) {
    // The system's own words: on a Chinese Windows they are Chinese already.
    const std::wstring reason = WideFromUtf8(SystemReason(failure.code));
    // Only KeepAttribute and KeepMode put the detail into their words, as the attribute or
    // permission that could not be kept.
    const std::wstring detail = WideFromUtf8(failure.detail);
    switch (failure.step) {
        case FileStep::None:
            // A failure with no recorded step falls out to the empty string, so nothing is added
            // to a caller's text.
            break;
        case FileStep::Open:
            return L"无法打开：" + reason;
        case FileStep::Read:
            return L"无法读取：" + reason;
        case FileStep::CheckWritable:
            return L"当前用户无权写入：" + reason;
        case FileStep::CreateBeside:
            return L"无法在此文件夹中新建文件：" + reason;
        case FileStep::WriteNew:
            return L"无法写入新内容：" + reason;
        case FileStep::KeepAttribute:
            // An empty detail means the extended attributes could not be read at all; otherwise
            // the detail names the one attribute that could not be kept.
            return detail.empty() ? L"无法读取扩展属性：" + reason
                                  : L"无法保留扩展属性 " + detail + L"：" + reason;
        case FileStep::KeepMode:
            return L"无法保留权限 " + detail + L"：" + reason;
        case FileStep::PutInPlace:
            return L"新内容无法替换原文件：" + reason;
        case FileStep::WriteBack:
            return L"无法写回：" + reason;
        case FileStep::PutBack:
            return L"无法恢复：" + reason;
        case FileStep::Rename:
            return L"无法改名：" + reason;
        case FileStep::ListFolder:
            return L"无法列出此文件夹：" + reason;
        case FileStep::FollowLink:
            return L"链接不指向任何文件：" + reason;
        case FileStep::WriteRecord:
            return L"无法写入撤销记录：" + reason;
    }
    return L"";
}

std::wstring LeftReason(FileProblem problem, const FileFailure& failure) {
    // A conversion's detail (platform.h): the encoding or character and the line, by tabs.
    std::vector<std::wstring> detail;
    // Splits the detail at every tab, keeping empty pieces: "GBK\t7" gives {"GBK", "7"}, a detail
    // without tabs gives one piece holding all of it, and an empty detail gives one empty piece.
    for (std::size_t start = 0;;) {
        const std::size_t tab = failure.detail.find('\t', start);
        // On the last piece tab is npos, so tab - start is a huge count and substr takes
        // everything up to the end.
        detail.push_back(WideFromUtf8(failure.detail.substr(start, tab - start)));
        if (tab == Text::npos) break;
        start = tab + 1;
    }
    // Only the exact piece count is read; any other shape falls through to the words below. With
    // "GBK\t7" this gives 第 7 行含有不是 GBK 文本的字节.
    if (problem == FileProblem::NotTextOfItsEncoding && detail.size() == 2) {
        return L"第 " + detail[1] + L" 行含有不是 " + detail[0] + L" 文本的字节";
    }
    if (problem == FileProblem::UnwritableInNewEncoding && detail.size() == 3) {
        return L"第 " + detail[1] + L" 行的「" + detail[0] + L"」无法用 " + detail[2] + L" 表示";
    }
    // Link problems keep their whole detail after the fixed phrase, whatever step the failure
    // records.
    if (problem == FileProblem::LinkRetargeted || problem == FileProblem::LinkLeftDangling) {
        return ProblemReason(problem) + L"：" + WideFromUtf8(failure.detail);
    }
    // Without a failed step there are no system words to add, so the fixed phrase stands alone.
    if (failure.step == FileStep::None) return ProblemReason(problem);
    // The step is not named here, only the system's words after the phrase.
    if (problem == FileProblem::InUse) {
        return ProblemReason(problem) + L"：" + WideFromUtf8(SystemReason(failure.code));
    }
    // The file was rewritten, so the phrase saying so comes first and the step that failed follows
    // it.
    if (problem == FileProblem::NotBackedUp)
        return ProblemReason(problem) + L"：" + FailureWords(failure);
    return FailureWords(failure);
}

std::wstring FilesLeftText(const std::vector<FileLeft>& files) {
    // The box names the first ten of each kind; a file rewritten without a backup is not one
    // left as it was, and is said apart, as is what a killed run left and this one removed.
    constexpr std::size_t kNamed = 10;
    // Sorts a problem into one of three groups: 0 for a file left as it was, 1 for one rewritten
    // without a backup, 2 for a removed temporary.
    const auto kindOf = [](FileProblem problem) {
        return problem == FileProblem::NotBackedUp            ? 1
               : problem == FileProblem::LeftTemporaryRemoved ? 2
                                                              : 0;
    };
    std::wstring text;
    // One pass over the files per kind, so the groups come out in this order whatever order the
    // files arrive in.
    for (const int kind : {0, 1, 2}) {
        std::wstring named;
        std::size_t count = 0;
        for (const FileLeft& file : files) {
            if (kindOf(file.problem) != kind) continue;
            // The count goes on past ten so the header still gives the full total: with 14 files
            // of one kind, ten are named, then "..." and the header says 14.
            if (++count <= kNamed) {
                named += L"\r\n" + WideFromUtf8(file.path);
                // A name reason replaces the problem's words; files of kinds 1 and 2 otherwise
                // show only their path, their header saying the rest.
                if (!file.nameReason.empty()) {
                    named += L"：保留原名：" + file.nameReason;
                } else if (kind == 0) {
                    named += L"：" + LeftReason(file.problem, file.failure);
                }
            }
        }
        // A kind with no files adds nothing, so an empty list gives an empty string.
        if (count == 0) continue;
        if (count > kNamed) named += L"\r\n...";
        // Each group opens with a blank line, then its count and heading, then the named lines,
        // each already led by its own line break.
        text += L"\r\n\r\n" + std::to_wstring(count) +
                (kind == 1   ? L" 个文件已替换，但撤销不包括它:"
                 : kind == 2 ? L" 个被中断的运行留下的临时文件已删除:"
                             : L" 个文件保持原样:") +
                named;
    }
    return text;
}

std::wstring NameLeftWords(const NameChange& change) {
    // The new name in corner brackets, shared by several of the answers below.
    const std::wstring name = L"「" + WideFromUtf8(change.newName) + L"」";
    switch (change.left) {
        case NameLeft::Invalid:
            // An invalid name carries its own reason; None or a value not listed breaks out to the
            // empty string.
            switch (change.problem) {
                case NameProblem::Empty:
                    return L"新名称为空";
                case NameProblem::DotName:
                    return L"新名称 " + name + L" 指向文件夹本身";
                case NameProblem::ReservedCharacter:
                    return L"新名称 " + name + L" 含有不允许的字符「" +
                           WideFromUtf8(change.problemDetail) + L"」";
                case NameProblem::ControlCharacter:
                    return L"新名称含有控制字符 " + WideFromUtf8(change.problemDetail);
                case NameProblem::EndsInSpaceOrDot:
                    return L"新名称 " + name + L" 以空格或点结尾";
                case NameProblem::DeviceName:
                    return L"新名称 " + name + L" 是 Windows 的设备名";
                case NameProblem::TooLong:
                    return L"新名称超过文件系统允许的长度";
                case NameProblem::None:
                    break;
            }
            break;
        case NameLeft::Taken:
            return L"同一文件夹中已有 " + name;
        case NameLeft::Shared:
            return L"同一文件夹中另一项也会改名为 " + name;
        case NameLeft::Failed:
            // Goes through FailureWords, so a failure without a recorded step gives empty text.
            return FailureWords(change.failure);
        case NameLeft::Changed:
            return L"原名已不存在";
        case NameLeft::NoRecord:
            return L"无法写入撤销记录";
        // No: the item does not keep its name, so there is nothing to explain.
        case NameLeft::No:
            break;
    }
    return L"";
}

std::wstring FilteredText(const RulesLeft& left) {
    std::wstring text;
    // The first part gets the 筛选跳过 prefix, every later one a Chinese comma before it.
    const auto add = [&text](const std::wstring& part) {
        text += text.empty() ? L"筛选跳过：" + part : L"，" + part;
    };
    if (left.ignoredFolders > 0) {
        std::wstring names;
        for (const Text& name : left.ignoredFolderNames) {
            // Folder names are joined with 、, each converted from UTF-8.
            names += (names.empty() ? L"" : L"、") + WideFromUtf8(name);
        }
        add(std::to_wstring(left.ignoredFolders) + L" 个文件夹（.gitignore：" + names + L"）");
    }
    // A count of zero or less adds nothing; the parts appear in a fixed order: folders, ignored
    // files, size, date.
    const auto counted = [&add](std::int64_t count, const wchar_t* why) {
        if (count > 0) add(std::to_wstring(count) + L" 个文件（" + why + L"）");
    };
    counted(left.ignoredFiles, L".gitignore");
    counted(left.bySize, L"大小");
    counted(left.byDate, L"修改时间");
    // Empty when every count was zero.
    return text;
}

std::wstring PatternErrorWords(const PatternError& error) {
    // A static table of known messages and their Chinese words, built once and searched in order.
    static const struct {
        const char* message;
        const wchar_t* words;
    } kKnown[] = {
        {"missing closing parenthesis", L"缺少右括号「)」"},
        {"unmatched closing parenthesis", L"多了一个右括号「)」"},
        {"quantifier does not follow a repeatable item",
         L"「*」「+」「?」或「{}」前面没有可以重复的内容"},
        {"missing terminating ] for character class", L"字符类缺少结尾的「]」"},
        {"\\ at end of pattern", L"末尾是单独的反斜杠「\\」"},
        {"\\c at end of pattern", L"末尾的「\\c」后面缺少字符"},
        {"lookbehind assertion is not fixed length", L"后行断言「(?<=…)」的长度必须固定"},
        {"reference to non-existent subpattern", L"引用了不存在的分组"},
        {"range out of order in character class", L"字符类中的范围前后颠倒（如 [z-a]）"},
        {"numbers out of order in {} quantifier", L"「{}」中的两个数字前后颠倒"},
        {"number too big in {} quantifier", L"「{}」中的数字太大"},
        {"unrecognized character after (? or (?-", L"「(?」后面的字符无法识别"},
        {"reference to a group the pattern does not have", L"引用了查找内容中没有的分组"},
        {"missing } after ${", L"「${」后面缺少「}」"},
        {"a call of a group cannot be combined with other pairs",
         L"调用分组的查找内容不能与其他行组合"},
    };
    for (const auto& known : kKnown) {
        // The first entry whose message equals the error's gives the words.
        if (error.message == known.message) return known.words;
    }
    // A message not in the table keeps its text inside the sentence, so the cause is still shown.
    return L"不是有效的正则表达式（PCRE2：" + WideFromUtf8(error.message) + L"）";
}
