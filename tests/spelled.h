// A text as a file of each encoding holds it, its BOM first: for the tests of conversions.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform.h"
#include "text_encoding.h"
#include "transcoder.h"

inline std::string Spelled(Encoding encoding, const std::string& utf8) {
    std::string text;
    switch (encoding) {
        case Encoding::Utf8:
        case Encoding::Utf8Bom:
            text = utf8;
            break;
        case Encoding::Ansi:
        case Encoding::Gb18030:  // with four bytes for what GBK lacks
            EXPECT_TRUE(SpellInAnsiCodePage(utf8, text));
            break;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            EXPECT_TRUE(SpellUtf16(utf8, encoding == Encoding::Utf16Be, text));
            break;
        case Encoding::Big5: {
            Transcoder big5(Encoding::Utf8, Encoding::Big5, 0, AnsiCodePageTable(), Big5Table());
            EXPECT_TRUE(big5.Feed(utf8, true, text)) << "no Big5 for " << utf8;
            break;
        }
    }
    return std::string(BomOf(encoding)) + text;
}
