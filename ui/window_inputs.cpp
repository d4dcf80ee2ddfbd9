// What a run takes from the window: the folder, the pattern, the boxes, the two texts in the
// spelling the boxes ask for, and the pairs of 每行一组; and the boxes that refuse them.
#include <string>

#include "pair_list.h"
#include "platform.h"
#include "problem_words.h"
#include "window_inputs.h"

const wchar_t kPatternErrorTitle[] = L"无法开始替换";

namespace {

void ShowRefusal(Text text) {
    // A line of its own for each sentence: the box then never breaks one inside a word.
    const Text end = u8"。";
    for (std::size_t at = text.find(end); at != Text::npos; at = text.find(end, at)) {
        at += end.size();
        if (at < text.size() && text[at] != '\n') text.insert(at, "\n");
    }
    text += u8"\n\n没有替换任何文件。";
    ShowMessageBox(ControlsWindow(), WideFromUtf8(text), kPatternErrorTitle,
                   MB_OK | MB_ICONWARNING);
}

// A find text or replacement that is refused: a box of its own, never the summary, and no run.
// severalPairs: the texts were a line each, and the line is named too.
void ShowPatternError(const PatternError& error, bool severalPairs) {
    const Text line =
        severalPairs
            ? TextJoin({u8"第 ", IntToText(static_cast<std::int64_t>(error.pair + 1)), u8" 行，"})
            : Text();
    ShowRefusal(TextJoin({error.inReplacement ? u8"替换内容有误" : u8"查找内容有误", u8"（", line,
                          u8"第 ", IntToText(static_cast<std::int64_t>(error.position)),
                          u8" 个字符）：", Utf8FromWide(PatternErrorWords(error))}));
}

void ShowPairsError(const PairListProblem& problem) {
    if (problem.line > 0) {
        ShowRefusal(
            TextJoin({u8"每行一组：要替换的字符的第 ",
                      IntToText(static_cast<std::int64_t>(problem.line)), u8" 行是空的。"}));
    } else if (problem.findLines == problem.replacementLines) {
        ShowRefusal(u8"每行一组：要替换的字符是空的。");
    } else {
        ShowRefusal(TextJoin(
            {u8"每行一组：要替换的字符有 ", IntToText(static_cast<std::int64_t>(problem.findLines)),
             u8" 行，被替换为有 ", IntToText(static_cast<std::int64_t>(problem.replacementLines)),
             u8" 行，行数必须相同。"}));
    }
}

Text CodePageName() {
    const unsigned codePage = AnsiCodePageNumber();
    return codePage == 936 ? Text("GBK") : TextJoin({u8"代码页 ", IntToText(codePage)});
}

// The default mode matches the ANSI bytes: a text becomes them exactly or the run does not
// start. The edit box's own ANSI text would hold "?" for a character the code page lacks, and
// a run would find every "?" of the tree, or write "?" into every file.
bool SpellForDefaultMode(const Text& utf8, const char* box, std::size_t line, Text& ansi) {
    if (SpellInAnsiCodePage(utf8, ansi)) return true;
    const UnspellableCharacter first = FirstUnspellableCharacter(utf8);
    const Text where = line > 0 ? TextJoin({u8"每行一组：", box, u8"的第 ",
                                            IntToText(static_cast<std::int64_t>(line)), u8" 行"})
                                : Text(box);
    ShowRefusal(TextJoin({where, u8"中的「", first.character, u8"」无法用 ", CodePageName(),
                          u8" 表示。勾选“按编码匹配”可在 UTF-8 和 UTF-16 文件中使用它。"}));
    return false;
}

bool SpellPairsForDefaultMode(std::vector<TextPair>& pairs) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        TextPair ansi;
        if (!SpellForDefaultMode(pairs[i].find, u8"要替换的字符", i + 1, ansi.find) ||
            !SpellForDefaultMode(pairs[i].replacement, u8"被替换为", i + 1, ansi.replacement)) {
            return false;
        }
        pairs[i] = std::move(ansi);
    }
    return true;
}

}  // namespace

WindowFileChoice& FileChoiceOfWindow() {
    static WindowFileChoice choice;  // the window's, as its controls hold the rest
    return choice;
}

bool ReadRunInputs(RunInputs& inputs) {
    inputs = RunInputs();
    std::wstring limitProblem;
    if (!ApplyFileChoice(FileChoiceOfWindow(), inputs, limitProblem)) {
        ShowRefusal(Utf8FromWide(limitProblem));
        return false;
    }
    inputs.folder = ReadControlUtf8(kTbp);
    inputs.pattern = ReadControlUtf8(kTbf);
    inputs.includeSubfolders = IsTicked(kTC1);
    inputs.options.regex = IsTicked(kRegex);
    inputs.options.ignoreCase = IsTicked(kIgnoreCase);
    inputs.options.wholeWords = IsTicked(kWholeWords);
    inputs.options.preserveCase = IsTicked(kPreserveCase);
    inputs.replaceNames = IsTicked(kReplaceNames);
    // 保存编码: 不变, UTF-8, UTF-8 (BOM), GBK, UTF-16 LE, GB18030, Big5.
    const LRESULT encoding = SendMessageW(ControlHandle(kSaveEncoding), CB_GETCURSEL, 0, 0);
    const Encoding encodings[] = {Encoding::Utf8,    Encoding::Utf8Bom, Encoding::Ansi,
                                  Encoding::Utf16Le, Encoding::Gb18030, Encoding::Big5};
    inputs.convert = encoding >= 1 && encoding <= 6;
    if (inputs.convert) inputs.toEncoding = encodings[encoding - 1];
    // Unicode, whatever the ANSI code page can hold: with text mode or a pattern option each
    // file gets its own spelling.
    // A conversion matches its texts as text too.
    const bool asText = inputs.options.Any() || IsTicked(kMatchByEncoding) || inputs.convert;
    if (asText) inputs.matchMode = MatchMode::Unicode;
    const Text find = ReadControlUtf8(kTbt1);
    const Text replacement = ReadControlUtf8(kTbt2);
    if (IsTicked(kPairPerLine)) {
        PairListProblem problem;
        if (!PairsFromTwoTexts(find, replacement, inputs.pairs, problem)) {
            ShowPairsError(problem);
            return false;
        }
        if (!asText && !SpellPairsForDefaultMode(inputs.pairs)) return false;
    }
    if (asText) {
        inputs.find = find;
        inputs.replacement = replacement;
    } else if (!SpellForDefaultMode(find, u8"要替换的字符", 0, inputs.find) ||
               !SpellForDefaultMode(replacement, u8"被替换为", 0, inputs.replacement)) {
        return false;
    }
    Text refusedItem;
    if (!CheckFileRules(inputs, refusedItem)) {
        ShowRefusal(TextJoin({u8"替换文件的类型中的「", refusedItem,
                              u8"」不是文件名或文件夹名。排除文件写成 !*.min.js，排除文件夹写成 "
                              u8"!node_modules\\。"}));
        return false;
    }
    PatternError error;
    if (!CheckPattern(inputs, error)) {
        ShowPatternError(error, inputs.pairs.size() > 1);
        return false;
    }
    return true;
}
