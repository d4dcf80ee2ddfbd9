// GBK or Big5? Both spell a Chinese character with a lead byte from 0x81 and a second byte that
// may be ASCII, so only the text itself tells which a file is: read both ways, real text is
// made of common characters, the wrong reading of scattered rare ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class ChineseVerdict {
    Gbk,        // reads as GBK (GB18030) text, or nothing tells otherwise
    Big5,       // reads clearly as Big5 text, not as GBK
    GbkOrBig5,  // reads better as Big5, but too little of it tells for sure
};

// Counts, over a file's first bytes, the common characters each reading makes. gbk and big5:
// the tables of the two code pages (65536 UTF-16 values by [lead << 8 | trail], 0 for none).
class ChineseEvidence {
  public:
    ChineseEvidence(const std::uint16_t* gbk, const std::uint16_t* big5) : gbk_(gbk), big5_(big5) {}
    // Bytes from a character's start; a character cut at the end is not counted.
    void Feed(std::string_view bytes);
    // GBK unless Big5 wins: the system's own code page is the likelier one, so Big5 needs at
    // least two common characters and twice GBK's (plus one); short of that, where Big5 still
    // reads better with two or more, the verdict is GbkOrBig5.
    ChineseVerdict Verdict() const;
    std::int64_t gbkCommon() const { return gbkCommon_; }
    std::int64_t big5Common() const { return big5Common_; }

  private:
    const std::uint16_t* gbk_;
    const std::uint16_t* big5_;
    std::int64_t gbkCommon_ = 0;
    std::int64_t big5Common_ = 0;
    bool fourByte_ = false;  // a GB18030 four-byte character: no Big5 text has one
};
