// What the portable parts of the platform layer need from the per-OS files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "platform.h"
#include "wildcard.h"

// Starts a search for pathPattern (folder part and a non-empty last component) and yields its
// first entry; false when it cannot start or nothing matches.
bool PlatformOpenSearch(const Text& pathPattern, SearchState& state, FolderEntry& entry);
// The next entry of an open search; false at its end.
bool PlatformNextEntry(SearchState& state, FolderEntry& entry);

// One character of the ANSI code page (one byte, or a lead and a trail byte) as its UTF-16
// unit; 0 where the code page has none (or none in the first plane).
std::uint16_t PlatformDecodeAnsi(const char* bytes, std::size_t length);
std::uint16_t PlatformDecodeBig5(const char* bytes, std::size_t length);
// The moment as local time (user_store_*.cpp).
bool PlatformLocalTime(std::int64_t seconds, struct tm& local);
// A Unicode text in the ANSI code page's one- and two-byte characters only, as the system
// spells it; false when a character has none.
bool PlatformSpellAnsi(std::string_view utf8, std::string& ansi);
// Whether a process of that number runs (or may: when the system will not say, it does).
bool PlatformProcessRuns(std::uint32_t process);

void PlatformPumpMessages();
void PlatformSleep(unsigned milliseconds);
[[noreturn]] void PlatformExitNow(int exitCode);

// Marks a file write in progress for AbortBetweenWrites: an abort that arrives meanwhile ends
// the process when the write is over, never inside it. A temporary file holds one from its
// creation until it is swapped in or removed, so an abort never leaves one behind.
class WriteSection {
  public:
    WriteSection();
    ~WriteSection();
    WriteSection(const WriteSection&) = delete;
    WriteSection& operator=(const WriteSection&) = delete;
};
