// The names of the encodings.
#include "text_spelling.h"

Text EncodingName(Encoding encoding, unsigned ansiCodePage) {
    switch (encoding) {
        case Encoding::Utf8:
            return "UTF-8";
        case Encoding::Utf8Bom:
            return "UTF-8 (BOM)";
        case Encoding::Ansi:
            return ansiCodePage == 936
                       ? Text("GBK")
                       : TextJoin(
                             {"code page ", IntToText(static_cast<std::int64_t>(ansiCodePage))});
        case Encoding::Utf16Le:
            return "UTF-16 LE";
        case Encoding::Utf16Be:
            return "UTF-16 BE";
        case Encoding::Gb18030:
            return "GB18030";
    }
    return Text();
}
