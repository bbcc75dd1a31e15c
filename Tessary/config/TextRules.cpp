/*
 * Implements the length, name and URL scheme checks that configuration validation uses, walking
 * text by grapheme cluster so that a limit counts what a reader sees as one character.
 */
#include "Tessary/config/TextRules.h"

#include "Tessary/config/StrictDecoding.h"
#include "Tessary/platform/TextForms.h"

#include <QTextBoundaryFinder>

namespace tessary {

namespace {

bool isNameCharacter(QStringView cluster)
{
    if (cluster == u"_" || cluster == u"-")
        return true;
    // A letter outside the basic plane takes two UTF-16 units, which must be joined before the
    // letter test. Later scalars in the cluster, such as combining marks, are not examined.
    const char32_t first = cluster.front().isHighSurrogate() && cluster.size() > 1
        ? QChar::surrogateToUcs4(cluster[0], cluster[1])
        : char32_t(cluster.front().unicode());
    return QChar::isLetterOrNumber(first);
}

} // namespace

qsizetype characterCount(QStringView text)
{
    return graphemeCount(text);
}

bool hasLength(QStringView text, qsizetype minimum, qsizetype maximum)
{
    // Every cluster holds at least one UTF-16 unit, so a short text needs no segmentation when the
    // lower bound is at most one character.
    if (minimum <= 1 && text.size() <= maximum)
        return text.size() >= minimum;
    // With a maximum of 35, a text of 36 units still passes if two of them form one surrogate
    // pair.
    const qsizetype count = characterCount(text);
    return count >= minimum && count <= maximum;
}

// Empty text passes, so `isToolNameToken` adds a length check.
bool isNameToken(QStringView text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    qsizetype next;
    while ((next = finder.toNextBoundary()) != -1) {
        if (next > start && !isNameCharacter(text.sliced(start, next - start)))
            return false;
        start = next;
    }
    return true;
}

bool isToolNameToken(QStringView text)
{
    return hasLength(text, 1, 128) && isNameToken(text);
}

bool isHTTPS(const ConfigurationURL &url)
{
    return url.url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

bool isHTTPSWithHost(const ConfigurationURL &url)
{
    return isHTTPS(url) && !url.url.host().isEmpty();
}

} // namespace tessary
