/*
 * Checks the shape of the text by hand, then leaves the decoding to Qt.
 */
#include "Tessary/mcp/StrictBase64.h"

namespace tessary {

namespace {

bool isAlphabet(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9')
        || unit == u'+' || unit == u'/';
}

} // namespace

std::optional<QByteArray> decodeStrictBase64(QStringView text)
{
    const qsizetype size = text.size();
    // Empty text passes this and gives an empty array, not none.
    if (size % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    // Counting stops at two, so a third "=" falls into the scan below and is refused: "A===" has
    // padding 2, and the scan meets "=" at index 1.
    while (padding < 2 && padding < size && text[size - 1 - padding] == u'=')
        ++padding;
    for (qsizetype i = 0; i < size - padding; ++i) {
        if (!isAlphabet(text[i].unicode()))
            return std::nullopt;
    }
    // Checked above: only alphabet characters and trailing padding are left, so Latin-1 is exact.
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding
                                                                             | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

} // namespace tessary
