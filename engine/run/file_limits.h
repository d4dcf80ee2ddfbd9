// Which files a run treats by what the file system says of them, beside their names: when they
// last changed and how big they are. Applied after the name rules (file_rules.h), to the file
// a name leads to (through a link, its target).
#pragma once

#include <cstdint>

#include "text.h"

struct FileLimits {
    // Modified at or after newer, and before older: seconds since 1970, UTC.
    bool hasNewer = false;
    std::int64_t newer = 0;
    bool hasOlder = false;
    std::int64_t older = 0;
    // At least minSize and at most maxSize bytes.
    bool hasMinSize = false;
    std::uint64_t minSize = 0;
    bool hasMaxSize = false;
    std::uint64_t maxSize = 0;

    bool Any() const { return hasNewer || hasOlder || hasMinSize || hasMaxSize; }
    bool AnyDate() const { return hasNewer || hasOlder; }
    bool AnySize() const { return hasMinSize || hasMaxSize; }
    bool SizeFits(std::uint64_t size) const {
        return (!hasMinSize || size >= minSize) && (!hasMaxSize || size <= maxSize);
    }
    bool DateFits(std::int64_t modifiedSeconds) const {
        return (!hasNewer || modifiedSeconds >= newer) && (!hasOlder || modifiedSeconds < older);
    }
};

// A moment as a user gives it: a local date ("2026-12-01", midnight), a local date and time
// ("2026-12-01 14:30", also with a "T"), or a span back from now ("7d", "12h", "30m", "2w").
// False for anything else.
bool ParseMoment(const Text& text, std::int64_t now, std::int64_t& seconds);
// A size as a user gives it: bytes ("1500"), or with k, M, G or T (1024 based, either case,
// an optional "B" or "iB" after it: "10k", "5MB", "2GiB"). False for anything else, also for
// a size past 2^64.
bool ParseSize(const Text& text, std::uint64_t& bytes);
