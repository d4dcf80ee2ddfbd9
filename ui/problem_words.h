// The window's words for a file left as it was: the state the run found it in, or the step
// that failed and what the system said (in the system's language).
#pragma once

#include <string>
#include <vector>

#include "file_rules.h"
#include "platform.h"

std::wstring ProblemReason(FileProblem problem);
// "无法在此文件夹中新建文件：拒绝访问。 (5)"; empty without a failed step.
std::wstring FailureWords(const FileFailure& failure);
// What the 说明 column and the summary box say of a file left: the failed step and the
// system's words where a system call failed, otherwise ProblemReason.
std::wstring LeftReason(FileProblem problem, const FileFailure& failure);

// A file a run reported, as the window keeps it for its summary box.
struct FileLeft {
    Text path;
    FileProblem problem = FileProblem::None;
    FileFailure failure;
    std::wstring nameReason;  // an item that keeps its name: why (NameLeftWords)
};
struct NameChange;
// Why an item keeps its name although the run's texts change it: "新名称「a:b」含有 Windows
// 不允许的字符「:」".
std::wstring NameLeftWords(const NameChange& change);
// The lines the summary box adds below the counts for the files a run reported (empty for
// none): how many were left as they were, and the first of them with their reasons.
std::wstring FilesLeftText(const std::vector<FileLeft>& files);
// What 筛选 left, by rule: "筛选跳过：2 个文件夹（.gitignore：build、dist），12 个文件
// （.gitignore），3 个文件（大小），1 个文件（修改时间）"; empty when it left nothing.
std::wstring FilteredText(const RulesLeft& left);
struct PatternError;
// What is wrong with a pattern or a replacement, in Chinese: PCRE2's and our own messages put
// into words; one not known here keeps PCRE2's words behind a Chinese sentence.
std::wstring PatternErrorWords(const PatternError& error);
