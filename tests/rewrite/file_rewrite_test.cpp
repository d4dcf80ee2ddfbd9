// The rewrite of one file, driven through the walk: files that another program changes while
// they are treated, and files larger than the read buffer. (A sparse file over 4 GiB takes
// too long to read for a unit test: bench/huge_file.sh checks it.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixture.h"
#include "line_choice.h"
#include "platform.h"
#include "replacement_run.h"
#include "run_state.h"
#include "run_support.h"
#include "spelled.h"
#include "text_encoding.h"
#include "walker.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

struct Counts {
    std::int64_t matched, replaced, places;
    bool operator==(const Counts& other) const {
        return matched == other.matched && replaced == other.replaced && places == other.places;
    }
};

// A run over pathPattern, told to observer; state, when given, is the run's.
Counts Walk(const std::string& pathPattern, const std::string& find, const std::string& with,
            RunObserver* observer = nullptr, RunState* state = nullptr,
            const RunInputs* asked = nullptr) {
    RunState own;
    RunState& run = state ? *state : own;
    const RunInputs inputs = asked ? *asked : InputsOver(pathPattern, find, with);
    EXPECT_EQ(StartReplacement(inputs, run, RunDisplay(), observer), RunOutcome::Finished);
    return {run.filesMatched, run.filesReplaced, run.placesReplaced};
}

// What another program does to a file. Each answers whether the platform let it: on Windows
// the file is open for the rewrite and writers are refused, so only a rename over it can
// happen; on POSIX everything can.
bool AppendTo(const std::string& path, const std::string& text) {
#if defined(_WIN32)
    FILE* file = _wfopen(WideFromUtf8(path).c_str(), L"ab");
#else
    FILE* file = std::fopen(path.c_str(), "ab");
#endif
    if (!file) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

bool CutShort(const std::string& path, long length) {
#if defined(_WIN32)
    HANDLE file =
        CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER at;
    at.QuadPart = length;
    const bool ok = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return ok;
#else
    return ::truncate(path.c_str(), length) == 0;
#endif
}

class Rewrite : public ::testing::Test {
  protected:
    void TearDown() override { SetBeforeReplaceHook(nullptr); }
    TempTree tree;
};

TEST_F(Rewrite, AFileChangedBeforeTheSwapKeepsTheOtherProgramsContent) {
    struct Case {
        const char* name;
        std::string content;  // "foo" holds a match: a swap; otherwise an in-place write
        std::function<bool(const std::string& path)> change;
        std::string changed;  // the file as the other program leaves it
    };
    const std::string big(3u << 20, 'x');  // several read chunks
    const Case cases[] = {
        {"appended", "a foo b", [](const std::string& p) { return AppendTo(p, "+more"); },
         "a foo b+more"},
        {"cut short", "a foo b", [](const std::string& p) { return CutShort(p, 2); }, "a "},
        {"replaced by another file", "a foo b",
         [](const std::string& p) { return ReplaceByOtherFile(p, "new foo"); }, "new foo"},
        {"large, appended", big + "foo", [](const std::string& p) { return AppendTo(p, "!"); },
         big + "foo!"},
        {"no match, appended", "plain", [](const std::string& p) { return AppendTo(p, "+log"); },
         "plain+log"},
        {"no match, replaced", "plain",
         [](const std::string& p) { return ReplaceByOtherFile(p, "theirs"); }, "theirs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree fresh;
        fresh.File("a.txt", c.content);
        fresh.Folder("later");
        fresh.File("later/b.txt", "foo");  // the run goes on after the changed file
        bool changed = false;
        int calls = 0;
        SetBeforeReplaceHook([&](const Text& target) {
            if (calls++ == 0) changed = c.change(target);
        });
        const Counts counts = Walk(fresh.Root() + "*.txt", "foo", "bar");
        SetBeforeReplaceHook(nullptr);
        const bool holdsMatch = c.content.find("foo") != std::string::npos;
        EXPECT_EQ(fresh.Read("later/b.txt"), "bar");
        EXPECT_EQ(fresh.EntryCount(""), 1) << "no temporary file stays behind";
        if (changed) {
            EXPECT_TRUE(fresh.Read("a.txt") == c.changed);
            // Its matches were counted; it was not replaced.
            EXPECT_EQ(counts, (Counts{holdsMatch ? 2 : 1, 1, holdsMatch ? 2 : 1}));
        } else {
#if defined(_WIN32)
            // The file was open for the rewrite: the other writer was refused, lost nothing,
            // and the rewrite went through.
            EXPECT_EQ(counts, (Counts{holdsMatch ? 2 : 1, holdsMatch ? 2 : 1, holdsMatch ? 2 : 1}));
#else
            ADD_FAILURE() << "POSIX lets the other program change the file";
#endif
        }
    }
}

TEST_F(Rewrite, FilesLargerThanTheReadBufferAreReplacedWhole) {
    // The first match lies several chunks in: the unchanged bytes before it are copied over.
    std::string late(5u << 20, 'x');
    for (std::size_t at : {std::size_t(3u << 20) - 1, std::size_t(4u << 20), late.size() - 3}) {
        late.replace(at, 3, "foo");
    }
    tree.File("late.txt", late);
    const std::string untouched((2u << 20) + 5, 'y');
    tree.File("same.txt", untouched);
    const Counts counts = Walk(tree.Root() + "*.txt", "foo", "quux");
    EXPECT_EQ(counts, (Counts{1, 1, 3}));
    std::string expected = late;
    for (std::size_t at = expected.find("foo"); at != std::string::npos;
         at = expected.find("foo", at + 4)) {
        expected.replace(at, 3, "quux");
    }
    EXPECT_TRUE(tree.Read("late.txt") == expected);
    EXPECT_TRUE(tree.Read("same.txt") == untouched);
}

#if defined(_WIN32)
TEST_F(Rewrite, AFileOpenInAnotherProgramIsLeftWholeAndReportedInUse) {
    // One held for writing: never read. One held for reading without letting it be deleted
    // or replaced: read and counted, but the swap is refused.
    tree.File("writer.txt", "foo");
    tree.File("reader.txt", "foo foo");
    tree.File("free.txt", "foo");
    HANDLE writer = CreateFileW(tree.Wide("writer.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE reader = CreateFileW(tree.Wide("reader.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::vector<std::pair<std::string, FileProblem>> reports;
    std::vector<std::pair<std::string, FileFailure>> failures;
    TestObserver observer;
    observer.left = [&](const Text& path, FileProblem problem, const FileFailure& failure) {
        reports.emplace_back(path.substr(FolderPartLength(path)), problem);
        failures.emplace_back(path.substr(FolderPartLength(path)), failure);
    };
    const Counts counts = Walk(tree.Root() + "*.txt", "foo", "bar", &observer);
    CloseHandle(writer);
    CloseHandle(reader);
    EXPECT_EQ(counts, (Counts{2, 1, 3}));
    EXPECT_EQ(tree.Read("writer.txt"), "foo");
    EXPECT_EQ(tree.Read("reader.txt"), "foo foo");
    EXPECT_EQ(tree.Read("free.txt"), "bar");
    EXPECT_EQ(tree.EntryCount(""), 3) << "no temporary file stays behind";
    std::sort(reports.begin(), reports.end());
    const std::vector<std::pair<std::string, FileProblem>> expected = {
        {"reader.txt", FileProblem::InUse}, {"writer.txt", FileProblem::InUse}};
    EXPECT_EQ(reports, expected);
    // Each named by the step that the other program stopped and the system's own reason:
    // the writer's file could not even be opened, the reader's could not be replaced.
    std::sort(failures.begin(), failures.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].second.step, FileStep::PutInPlace);
    EXPECT_EQ(failures[1].second.step, FileStep::Open);
    for (const auto& [name, failure] : failures) {
        EXPECT_EQ(failure.code, static_cast<std::uint32_t>(ERROR_SHARING_VIOLATION)) << name;
        const Text reason = SystemReason(failure.code);
        EXPECT_GT(reason.size(), 5u) << name;
        EXPECT_EQ(reason.substr(reason.size() - 4), "(32)") << name << ": " << reason;
    }
}
#endif

#if defined(_WIN32)
// Another program that opens a file without sharing for a while, as a virus scanner or a sync
// client does right after a file changes. It holds the file from its construction on.
class Holder {
  public:
    Holder(const std::wstring& path, DWORD share, DWORD milliseconds) {
        file_ = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
        thread_ = std::thread([this, milliseconds] {
            Sleep(milliseconds);
            CloseHandle(file_);
        });
    }
    ~Holder() { thread_.join(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool holding() const { return file_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE file_;
    std::thread thread_;
};

TEST_F(Rewrite, AFileHeldForAMomentIsWaitedForAndOneHeldLongerIsLeftInUse) {
    // Held when the walk opens it (no sharing at all), or when the swap is about to happen (the
    // walk has it open already: shared for reading, not for deletion); for less than the bound
    // of about a second, or for longer.
    struct Case {
        const char* name;
        bool atTheSwap;
        DWORD holdMilliseconds;
        bool rewritten;
    } cases[] = {
        {"open-short.txt", false, 300, true},
        {"swap-short.txt", true, 300, true},
        {"open-long.txt", false, 2500, false},
        {"swap-long.txt", true, 2500, false},
    };
    for (const Case& c : cases) {
        TempTree files;
        files.File(c.name, "foo foo");
        const std::wstring path = files.Wide(c.name);
        std::unique_ptr<Holder> holder;
        if (c.atTheSwap) {
            SetBeforeReplaceHook([&](const Text&) {
                if (holder) return;
                holder = std::make_unique<Holder>(path, FILE_SHARE_READ, c.holdMilliseconds);
                EXPECT_TRUE(holder->holding()) << c.name;
            });
        } else {
            holder = std::make_unique<Holder>(path, 0, c.holdMilliseconds);
            ASSERT_TRUE(holder->holding()) << c.name;
        }
        std::vector<FileProblem> reports;
        TestObserver observer;
        observer.left = [&](const Text&, FileProblem problem, const FileFailure&) {
            reports.push_back(problem);
        };
        const Counts counts = Walk(files.Root() + "*.txt", "foo", "bar", &observer);
        SetBeforeReplaceHook(nullptr);
        holder.reset();
        if (c.rewritten) {
            EXPECT_EQ(counts, (Counts{1, 1, 2})) << c.name;
            EXPECT_EQ(files.Read(c.name), "bar bar") << c.name;
            EXPECT_TRUE(reports.empty()) << c.name;
        } else {
            EXPECT_EQ(counts.replaced, 0) << c.name;
            EXPECT_EQ(files.Read(c.name), "foo foo") << c.name;
            EXPECT_EQ(reports, std::vector<FileProblem>{FileProblem::InUse}) << c.name;
        }
        EXPECT_EQ(files.EntryCount(""), 1) << c.name << ": nothing beside it";
    }
}

TEST_F(Rewrite, AStopRequestedWhileAFileIsWaitedForEndsTheWait) {
    tree.File("held.txt", "foo");
    auto holder = std::make_unique<Holder>(tree.Wide("held.txt"), 0, 3000);
    ASSERT_TRUE(holder->holding());
    int pumps = 0;
    RunState state;
    SetPumpHook([&] {
        if (++pumps == 3) RequestStop(state);  // the first pump is the folder's own entry
    });
    const ULONGLONG start = GetTickCount64();
    Walk(tree.Root() + "*.txt", "foo", "bar", nullptr, &state);
    const ULONGLONG waited = GetTickCount64() - start;
    SetPumpHook(nullptr);
    holder.reset();
    EXPECT_EQ(tree.Read("held.txt"), "foo");
    EXPECT_LT(waited, 800u) << "the wait ends at the stop, well before its bound";
}
#endif

TEST(WholeFiles, WriteRefusesAnEmptyPathAndCreatesAMissingFile) {
    TempTree tree;
    EXPECT_FALSE(WriteWholeFile("", "x"));
    EXPECT_TRUE(WriteWholeFile(tree.Path("new.txt"), "fresh"));
    EXPECT_EQ(tree.Read("new.txt"), "fresh");
    EXPECT_TRUE(WriteWholeFile(tree.Path("new.txt"), "again"));
    EXPECT_EQ(ReadWholeFile(tree.Path("new.txt")), "again");
    EXPECT_EQ(ReadWholeFile(tree.Path("missing.txt")), "");
    EXPECT_EQ(ReadWholeFile(""), "");
    tree.MakeReadOnly("new.txt");
    EXPECT_FALSE(WriteWholeFile(tree.Path("new.txt"), "refused"));
    EXPECT_EQ(tree.Read("new.txt"), "again");
}

// A pattern rewrite goes through the same check before the swap: a file another program
// put in place meanwhile (UTF-8, UTF-16 or GBK) keeps that program's content.
TEST_F(Rewrite, APatternRewriteKeepsAFileChangedBeforeItsSwap) {
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Utf16Le, Encoding::Ansi}) {
        const std::string content = Spelled(encoding, u8"旧公司 2019");
        TempTree fresh;
        fresh.File("a.txt", content);
        bool changed = false;
        SetBeforeReplaceHook(
            [&](const Text& target) { changed = changed || ReplaceByOtherFile(target, "theirs"); });
        RunInputs inputs = InputsOver(fresh.Root() + "*.txt", u8"20(\\d\\d)", u8"20$1!");
        inputs.options.regex = true;
        const Counts counts = Walk("", "", "", nullptr, nullptr, &inputs);
        SetBeforeReplaceHook(nullptr);
        EXPECT_EQ(counts.places, 1) << "its match was counted";
#if !defined(_WIN32)
        ASSERT_TRUE(changed) << "POSIX lets the other program rename over the file";
#endif
        if (changed) {
            EXPECT_EQ(fresh.Read("a.txt"), "theirs");
            EXPECT_EQ(counts.replaced, 0);
        } else {
            // Windows refused the other program's rename while the file was open for the
            // rewrite: nothing of theirs was lost, and the rewrite went through.
            EXPECT_EQ(counts.replaced, 1);
            EXPECT_NE(fresh.Read("a.txt"), content);
        }
        EXPECT_EQ(fresh.EntryCount(""), 1) << "no temporary file stays behind";
    }
}

}  // namespace

TEST_F(Rewrite, TextModeJudgesEachFilesSpellingsOnItsOwn) {
    // 说说 in GBK (CB B5 CB B5) is valid UTF-8 too, so each file is also searched for that
    // spelling; what one file held must not count in the next. The folder's order decides
    // which comes first, so files of both kinds alternate.
    const std::string said = "\xE8\xAF\xB4\xE8\xAF\xB4", told = "\xE8\xAE\xB2\xE8\xAE\xB2";
    for (int i = 0; i < 6; ++i) {
        tree.File("gbk" + std::to_string(i) + ".txt", "\xCB\xB5\xCB\xB5 gbk");
        tree.File("utf8-" + std::to_string(i) + ".txt", said + " utf8");
    }
    std::vector<FileProblem> reports;
    TestObserver observer;
    observer.left = [&](const Text&, FileProblem problem, const FileFailure&) {
        reports.push_back(problem);
    };
    RunInputs inputs = InputsOver(tree.Root() + "*.txt", said, told);
    inputs.matchMode = MatchMode::Unicode;
    EXPECT_EQ(Walk("", "", "", &observer, nullptr, &inputs).replaced, 12);
    EXPECT_TRUE(reports.empty()) << reports.size() << " files left";
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tree.Read("gbk" + std::to_string(i) + ".txt"), "\xBD\xB2\xBD\xB2 gbk");
        EXPECT_EQ(tree.Read("utf8-" + std::to_string(i) + ".txt"), told + " utf8");
    }
}

TEST_F(Rewrite, AFileChangedWhileItsLinesAreAskedKeepsTheOtherProgramsContent) {
    // --interactive reads the file, asks, then rewrites it: another program may write it while
    // the user thinks. POSIX lets it; Windows refuses it while the file is open for the run.
    tree.File("asked.txt", "foo\nfoo\n");
    bool written = false;
    TestObserver observer;
    observer.question = [&](const Text& path, const std::vector<PreviewLine>&) {
        if (!written) written = AppendTo(path, "more\n");
        return LineAnswer::Replace;
    };
    std::vector<FileProblem> reports;
    observer.left = [&](const Text&, FileProblem problem, const FileFailure&) {
        reports.push_back(problem);
    };
    RunInputs inputs = InputsOver(tree.Root() + "*.txt", "foo", "bar");
    inputs.switches.stopBetweenFiles = true;
    const Counts counts = Walk("", "", "", &observer, nullptr, &inputs);
#if !defined(_WIN32)
    ASSERT_TRUE(written) << "POSIX lets the other program append to the file";
#endif
    if (written) {
        EXPECT_EQ(tree.Read("asked.txt"), "foo\nfoo\nmore\n");
        EXPECT_EQ(reports, std::vector<FileProblem>{FileProblem::Changed});
        EXPECT_EQ(counts.replaced, 0);
    } else {
        EXPECT_EQ(tree.Read("asked.txt"), "bar\nbar\n");
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(counts, (Counts{1, 1, 2}));
    }
    EXPECT_EQ(tree.EntryCount(""), 1) << "no temporary file stays behind";
}
