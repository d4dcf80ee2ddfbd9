// The parts of the platform layer that are the same on every OS: the entry filter of the
// folder search, whole-file read and write on top of the file services, the hooks and the
// abort guard around writes.
#include <atomic>
#include <utility>
#include <vector>

#include "platform_internal.h"
#include "text_encoding.h"
#include "user_store.h"

namespace {

bool Passes(const FolderEntry& entry, int filter) {
    if (filter == kAnyEntry) return true;
    return filter == kFolderAttribute ? entry.isFolder : !entry.isFolder;
}

std::function<void()> pumpHook;
std::function<void(const Text&)> beforeReplaceHook;
bool flushBeforeReplace = false;

// Dekker-style pair: the aborting side sets abortCode then reads writing (how many writes are
// under way, one per worker at most); a writer counts itself in, then reads abortCode. With
// sequentially consistent atomics at least one side sees the other, so the process never ends
// between the start and the end of a write.
std::atomic<int> writing{0};
std::atomic<int> abortCode{-1};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

// Per thread, as errno is: a preview fills on a thread of its own while the window runs.
thread_local FileFailure lastFailure;
thread_local bool eventsOffThisThread = false;
// The run the thread works for: the walk's own thread and each worker name theirs.
thread_local const StopQuery* threadStop = nullptr;

}  // namespace

void NoteFileFailure(FileStep step, std::uint32_t code, const Text& detail) {
    lastFailure.step = step;
    lastFailure.code = code;
    lastFailure.detail = detail;
}

const FileFailure& LastFileFailure() {
    return lastFailure;
}

void ClearFileFailure() {
    lastFailure = FileFailure();
}

bool FindNextEntry(const Text& pathPattern, int filter, SearchState& state, FolderEntry& entry) {
    bool found;
    if (!pathPattern.empty()) {
        CloseSearch(state);
        state.failure = 0;
        const std::size_t folderLength = FolderPartLength(pathPattern);
        found = folderLength < pathPattern.size() && PlatformOpenSearch(pathPattern, state, entry);
    } else {
        found = state.open && PlatformNextEntry(state, entry);
    }
    while (found && !Passes(entry, filter)) found = PlatformNextEntry(state, entry);
    if (!found) CloseSearch(state);
    return found;
}

Text FindEntry(const Text& pathPattern, int filter, SearchState& state) {
    FolderEntry entry;
    return FindNextEntry(pathPattern, filter, state, entry) ? std::move(entry.name) : Text();
}

bool IsLeftTemporaryName(std::string_view name) {
    const std::string_view prefix(kTemporaryPrefix);
    if (name.size() <= prefix.size() + 4 || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - 4) != ".tmp") {
        return false;
    }
    // <process>-<n>, both decimal.
    const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    const std::size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == middle.size()) return false;
    std::uint64_t process = 0;
    for (std::size_t i = 0; i < middle.size(); ++i) {
        if (i == dash) continue;
        if (middle[i] < '0' || middle[i] > '9') return false;
        if (i < dash) {
            if (process > 0xFFFFFFFFull / 10) return false;
            process = process * 10 + static_cast<unsigned>(middle[i] - '0');
        }
    }
    return process <= 0xFFFFFFFFull && !PlatformProcessRuns(static_cast<std::uint32_t>(process));
}

void CloseSearch(SearchState& state) {
    state.open.reset();
}

Bytes ReadWholeFile(const Text& path) {
    FileProblem problem;
    SourceHandle source = path.empty() ? nullptr : OpenSource(path, problem);
    if (!source) return Bytes();
    Bytes content;
    try {
        content.resize(static_cast<std::size_t>(SourceSize(*source)));
    } catch (const std::exception&) {  // too large for memory
        return Bytes();
    }
    std::size_t got = 0;
    if (!ReadSource(*source, 0, &content[0], content.size(), got)) return Bytes();
    content.resize(got);  // the file shrank meanwhile: keep what came
    return content;
}

bool WriteWholeFile(const Text& path, std::string_view bytes) {
    if (path.empty()) return false;
    FileProblem problem;
    SourceHandle source = OpenSource(path, problem);
    if (!source) return problem == FileProblem::Vanished && CreateNewFile(path, bytes);
    if (RewritePermission(*source) != FileProblem::None) return false;
    TemporaryHandle temporary = CreateTemporaryFor(*source);
    if (!temporary || !WriteTemporary(*temporary, bytes)) return false;
    return SwapIntoPlace(*source, std::move(temporary), nullptr) == FileProblem::None;
}

bool SpellInAnsiCodePage(std::string_view utf8, std::string& ansi) {
    if (PlatformSpellAnsi(utf8, ansi)) return true;
    if (AnsiCodePageNumber() != 936 || !IsValidUtf8(utf8)) return false;
    // Character by character: GBK's own spelling where it has one, else four bytes.
    std::string spelled, one;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length = CharacterLength(utf8, at);
        const std::string_view character = utf8.substr(at, length);
        if (PlatformSpellAnsi(character, one)) {
            spelled += one;
        } else if (!AppendGb18030FourByte(CodePointOf(character), spelled)) {
            return false;
        }
        at += length;
    }
    ansi = std::move(spelled);
    return true;
}

UnspellableCharacter FirstUnspellableCharacter(std::string_view utf8) {
    std::string ansi;
    std::size_t at = 0;
    while (at < utf8.size()) {
        // A character's length from its first byte; a byte that begins none stands alone.
        const auto lead = static_cast<unsigned char>(utf8[at]);
        std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (length > utf8.size() - at) length = utf8.size() - at;
        const std::string_view character = utf8.substr(at, length);
        if (!SpellInAnsiCodePage(character, ansi)) return {Text(character), at};
        at += length;
    }
    return {};
}

namespace {

std::vector<std::uint16_t> DoubleByteTable(std::uint16_t (*decode)(const char*, std::size_t)) {
    std::vector<std::uint16_t> built(65536, 0);
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char single = static_cast<char>(byte);
        built[static_cast<std::size_t>(byte)] = decode(&single, 1);
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[2] = {static_cast<char>(byte), static_cast<char>(trail)};
            built[static_cast<std::size_t>(byte << 8 | trail)] = decode(pair, 2);
        }
    }
    return built;
}

}  // namespace

const std::uint16_t* AnsiCodePageTable() {
    static const std::vector<std::uint16_t> table = DoubleByteTable(PlatformDecodeAnsi);
    return table.data();
}

const std::uint16_t* Big5Table() {
    static const std::vector<std::uint16_t> table = DoubleByteTable(PlatformDecodeBig5);
    return table.data();
}

void SetFlushBeforeReplace(bool flush) {
    flushBeforeReplace = flush;
}
bool FlushBeforeReplace() {
    return flushBeforeReplace;
}

void KeepEventsOffThisThread() {
    eventsOffThisThread = true;
}

void PumpEvents() {
    if (eventsOffThisThread) return;
    PlatformPumpMessages();
    if (pumpHook) pumpHook();
}

bool InUseRetry::PauseBeforeNextTry() {
    // 10 ms doubling to 320, then a last 370: about one second in all.
    static constexpr unsigned kPauses[] = {10, 20, 40, 80, 160, 320, 370};
    if (tries_ >= static_cast<int>(sizeof kPauses / sizeof kPauses[0])) return false;
    PumpEvents();
    if (StopAsked()) return false;
    PlatformSleep(kPauses[tries_++]);
    return true;
}

void SetBeforeReplaceHook(std::function<void(const Text& target)> hook) {
    beforeReplaceHook = std::move(hook);
}

void RunBeforeReplaceHook(const SourceFile& source) {
    if (beforeReplaceHook) beforeReplaceHook(SourceTargetText(source));
}

ThreadStopScope::ThreadStopScope(const StopQuery* query) : previous_(threadStop) {
    threadStop = query;
}

ThreadStopScope::~ThreadStopScope() {
    threadStop = previous_;
}

bool StopAsked() {
    return threadStop != nullptr && threadStop->StopRequested();
}

void SetPumpHook(std::function<void()> hook) {
    pumpHook = std::move(hook);
}

void AbortBetweenWrites(int exitCode) {
    abortCode.store(exitCode);
    if (writing.load() == 0) PlatformExitNow(exitCode);
}

WriteSection::WriteSection() {
    writing.fetch_add(1);
    const int code = abortCode.load();
    if (code < 0) return;
    // Aborted: this write never starts. The last writer to leave ends the process; the
    // others' writes run to their end meanwhile, so this thread waits for that.
    if (writing.fetch_sub(1) == 1) PlatformExitNow(code);
    for (;;) PlatformSleep(1000);
}

WriteSection::~WriteSection() {
    if (writing.fetch_sub(1) != 1) return;  // another worker is still writing
    const int code = abortCode.load();
    if (code >= 0) PlatformExitNow(code);
}

bool GiveEntryName(const Text& from, const Text& to) {
    const std::size_t folder = FolderPartLength(from);
    FileIdentity item, atTarget;
    const bool caseOnly =
        SameEntryName(from.substr(folder), to.substr(FolderPartLength(to))) ||
        (EntryIdentity(from, item) && EntryIdentity(to, atTarget) && item == atTarget);
    if (!caseOnly) return RenameEntry(from, to);
    Text passing;
    for (int attempt = 1; attempt < 100; ++attempt) {
        passing = TextJoin({from, ".brennic-case-", IntToText(attempt)});
        if (!PathExists(passing)) break;
    }
    if (!RenameEntry(from, passing)) return false;
    if (RenameEntry(passing, to)) return true;
    const FileFailure failure = LastFileFailure();
    RenameEntry(passing, from);  // back to where it was; the first failure is the one told
    NoteFileFailure(failure.step, failure.code, failure.detail);
    return false;
}

std::int64_t SecondsNow() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool SecondsOfLocalTime(int year, int month, int day, int hour, int minute, std::int64_t& seconds) {
    struct tm local = {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;  // whatever the rules say for that day
    const std::time_t moment = std::mktime(&local);
    // mktime moves an impossible date along ("02-30" to "03-02"): such a date is refused.
    if (moment == static_cast<std::time_t>(-1) || local.tm_mday != day ||
        local.tm_mon != month - 1 || local.tm_year != year - 1900) {
        return false;
    }
    seconds = static_cast<std::int64_t>(moment);
    return true;
}

Text LocalTimeText(std::int64_t seconds) {
    struct tm local;
    if (!PlatformLocalTime(seconds, local)) return Text();
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return Text(text);
}
