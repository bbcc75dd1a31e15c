/*
 * Narrows a half-open range from both ends and copies what is left; text of blanks alone gives an
 * empty string.
 */
#include "Tessary/mcp/TextTrimming.h"

namespace tessary {

QString trimmedOfSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace tessary
