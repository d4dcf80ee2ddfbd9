// The end of a conversion.
#include "conversion_end.h"

#include "text_encoding.h"

bool EndConversion(TemporaryOutput& output, RewriteResult& result, bool& converting) {
    // With no places matched, the whole source is converted; otherwise only what follows the
    // streamed part is carried over.
    const bool whole = result.places == 0;
    // Set first so that each failing return below reports the file as one to convert that was
    // left.
    result.conversionDue = true;
    const bool carried = whole ? output.ConvertWholeSource() : output.EndConversion();
    const Transcoder& transcoder = *output.transcoder();
    const Text line = IntToText(static_cast<std::int64_t>(transcoder.line()));
    // A transcoding problem is reported ahead of a failed write.
    switch (transcoder.problem()) {
        case Transcoder::Problem::NotText:
            result.problem = FileProblem::NotTextOfItsEncoding;
            result.failure.detail =
                TextJoin({EncodingName(transcoder.from(), AnsiCodePageNumber()), "\t", line});
            return false;
        case Transcoder::Problem::Unwritable:
            result.problem = FileProblem::UnwritableInNewEncoding;
            // Detail is the character that cannot be written, its line, and the target encoding
            // name.
            result.failure.detail = TextJoin({transcoder.character(), "\t", line, "\t",
                                              EncodingName(transcoder.to(), AnsiCodePageNumber())});
            return false;
        case Transcoder::Problem::None:
            break;
    }
    if (!carried) {
        result.problem = FileProblem::WriteFailed;
        return false;
    }
    // ASCII is the same in UTF-8 and GBK: such a file has nothing to convert.
    const auto eightBit = [](Encoding e) {
        return e == Encoding::Utf8 || e == Encoding::Ansi || e == Encoding::Gb18030;
    };
    // And a file without a character has no encoding to change: it gets no BOM.
    converting = !(whole && transcoder.asciiOnly() && eightBit(transcoder.from()) &&
                   eightBit(transcoder.to())) &&
                 !(whole && transcoder.head().empty());
    // The temporary output is dropped, so the file stays as it was.
    if (!converting) output.Take();
    result.conversionDue = converting;
    result.convertedFrom = transcoder.from();
    const std::string declared = DeclaredEncoding(transcoder.head());
    // An encoding the text declares is reported only when it differs from the target.
    if (converting && !declared.empty() && !DeclaresEncoding(declared, transcoder.to())) {
        result.declares = declared;
    }
    return true;
}
