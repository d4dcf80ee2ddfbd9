// GBK or Big5? Both spell a Chinese character with a lead byte from 0x81 and a second byte that
// may be ASCII, so only the text itself tells which a file is: read both ways, real text is
// made of common characters and punctuation, the wrong reading of scattered rare ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class ChineseVerdict {
    Gbk,        // reads clearly as GBK (GB18030) text, or has no double-byte character at all
    Big5,       // reads clearly as Big5 text, not as GBK
    GbkOrBig5,  // neither reading is clearly the better: too little of it, or both plausible
};

// Weighs, over a file's first bytes, the characters each reading makes: a common character
// counts most, one from the code page's own range of frequent characters (GB2312's first
// level, Big5's 常用字) a little, a rare one against, a code with no character most against.
// gbk and big5: the tables of the two code pages (65536 UTF-16 values by [lead << 8 | trail],
// 0 for none).
class ChineseEvidence {
  public:
    ChineseEvidence(const std::uint16_t* gbk, const std::uint16_t* big5) : gbk_(gbk), big5_(big5) {}
    // Bytes from a character's start; a character cut at the end is not counted.
    void Feed(std::string_view bytes);
    // GBK where it reads better, Big5 where it reads better by more than one common character's
    // weight, GbkOrBig5 between the two.
    ChineseVerdict Verdict() const;
    // Far enough apart that reading more could not change the verdict in practice.
    bool Settled() const;
    std::int64_t gbkWeight() const { return gbkWeight_; }
    std::int64_t big5Weight() const { return big5Weight_; }

  private:
    const std::uint16_t* gbk_;
    const std::uint16_t* big5_;
    std::int64_t gbkWeight_ = 0;
    std::int64_t big5Weight_ = 0;
    bool doubleByte_ = false;
    bool fourByte_ = false;  // a GB18030 four-byte character: no Big5 text has one
};
