/*
 * Reads an XML update feed into items, picks the one to offer, and prepares its notes and file
 * name for use. The path runs from parseAppcast(), which drops incomplete items, to
 * chooseUpdate(), which compares builds through compareVersions(). Feed problems that rule out an
 * answer are thrown as UpdateError, whose message() gives the sentence to show. The public key and
 * feed address come from the build, unless a test has set others, and are checked apart from the
 * feed. The functions here make no network request; freeFilePath() looks at the disk but writes
 * nothing.
 */
#include "Tessary/settings/UpdateFeed.h"

#include "Tessary/platform/BuildInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace tessary {

QString UpdateError::message() const
{
    QString text;
    // There is no default branch, so a new case needs its own sentence here or the text stays
    // empty.
    switch (m_case) {
    case Case::feedUnreachable:
        text = QStringLiteral("The list of updates could not be read.");
        break;
    case Case::feedTooLarge:
        text = QStringLiteral("The list of updates is too large to be read.");
        break;
    case Case::feedUnreadable:
        text = QStringLiteral("The list of updates is damaged.");
        break;
    case Case::unsignedUpdate:
        text = QStringLiteral("The newer version is not signed, so it cannot be trusted.");
        break;
    case Case::downloadFailed:
        text = QStringLiteral("The update could not be downloaded.");
        break;
    case Case::wrongLength:
        text = QStringLiteral("The downloaded update has the wrong size and was deleted.");
        break;
    case Case::badSignature:
        text = QStringLiteral("The downloaded update is not signed by Vemaris and was deleted.");
        break;
    case Case::notSaved:
        text = QStringLiteral("The update could not be saved in the downloads folder.");
        break;
    }
    // A detail follows the fixed sentence after one space; without a detail no trailing space is
    // left.
    return m_detail.isEmpty() ? text : text + QLatin1Char(' ') + m_detail;
}

const char *UpdateError::what() const noexcept
{
    // what() returns a bare pointer, so the bytes must live in the exception itself and not in a
    // temporary. They are made on the first call and reused after that.
    if (m_what.isEmpty())
        m_what = message().toUtf8();
    return m_what.constData();
}

namespace {

// Stays empty unless the test hook below sets it, and that hook exists just in builds with
// TESSARY_TEST_HOOKS.
std::optional<UpdaterBuildValues> s_valuesForTesting;

} // namespace

UpdaterBuildValues updaterBuildValues()
{
    if (s_valuesForTesting)
        return *s_valuesForTesting;
    return UpdaterBuildValues{QString::fromUtf8(buildinfo::kUpdatePublicKey), QString::fromUtf8(buildinfo::kUpdateFeedURL)};
}

#ifdef TESSARY_TEST_HOOKS
void setUpdaterBuildValuesForTesting(std::optional<UpdaterBuildValues> values)
{
    s_valuesForTesting = std::move(values);
}
#endif

std::optional<QByteArray> updaterPublicKey(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Base64 turns each 3 bytes into 4 characters, so 32 bytes need 11 groups, or 44 characters
    // with padding. The length alone is not enough, as 44 characters can also hold 31 or 33 bytes,
    // so the decoded size is tested too.
    if (trimmed.size() != 44)
        return std::nullopt;
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(trimmed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns characters outside Latin-1 into "?", which the strict decoding refuses.
    if (!decoded || decoded.decoded.size() != 32)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QUrl> updaterFeedURL(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // Accepts only an https address with a host; an http address gives no value, as does a
    // malformed one.
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool updaterKeysValid(const UpdaterBuildValues &values)
{
    return updaterPublicKey(values.publicKey) && updaterFeedURL(values.feedURL);
}

namespace {

// Signals refusal with an empty QUrl, which callers test with isEmpty(). Other schemes, such as
// file, and addresses without a host are refused.
QUrl httpsOrHttpURL(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return {};
    return url;
}

} // namespace

std::vector<AppcastItem> parseAppcast(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    // Entities are only the five of XML itself: a document type's own are never read (the reader reports an
    // unresolved reference as an error instead of fetching anything).
    std::vector<AppcastItem> items;
    bool sawRSS = false;
    // Doubles as the parser's state: it holds a value only between the start and end of an item,
    // so a title or link of the channel is ignored.
    std::optional<AppcastItem> item;
    QString description;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isDTD())
            throw UpdateError(UpdateError::Case::feedUnreadable);
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            if (!sawRSS) {
                // The first element must be rss, so a web page sent in place of the feed is
                // refused at once.
                if (name != QLatin1String("rss"))
                    throw UpdateError(UpdateError::Case::feedUnreadable);
                sawRSS = true;
                continue;
            }
            if (name == QLatin1String("item") && reader.namespaceUri().isEmpty()) {
                item.emplace();
                description.clear();
                continue;
            }
            if (!item)
                continue;
            // Tells the plain RSS elements from namespaced ones with the same local name. The
            // namespace is tested for being present, not for a particular address.
            const bool own = reader.namespaceUri().isEmpty();
            if (name == QLatin1String("enclosure") && own) {
                const QXmlStreamAttributes attributes = reader.attributes();
                item->packageURL = httpsOrHttpURL(attributes.value(QLatin1String("url")).toString());
                bool ok = false;
                const qint64 length = attributes.value(QLatin1String("length")).toLongLong(&ok);
                // A length that is missing, not a number, negative or zero is stored as 0.
                item->length = ok && length > 0 ? length : 0;
                item->type = attributes.value(QLatin1String("type")).toString();
                for (const QXmlStreamAttribute &attribute : attributes) {
                    if (attribute.name() == QLatin1String("edSignature")) {
                        const QByteArray::FromBase64Result signature = QByteArray::fromBase64Encoding(
                            attribute.value().toString().trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                        // A signature that does not decode is stored as empty, just like a missing
                        // one, and chooseUpdate() refuses such an item if it is the newest.
                        item->signature = signature ? signature.decoded : QByteArray();
                    } else if (attribute.name() == QLatin1String("version") && item->build.isEmpty()) {
                        item->build = attribute.value().toString().trimmed();
                    } else if (attribute.name() == QLatin1String("shortVersionString") && item->shortVersion.isEmpty()) {
                        item->shortVersion = attribute.value().toString().trimmed();
                    }
                }
                reader.skipCurrentElement();
            } else if (name == QLatin1String("title") && own) {
                item->title = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            } else if (name == QLatin1String("description") && own) {
                description = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (name == QLatin1String("releaseNotesLink") || (name == QLatin1String("link") && own)) {
                // The helper also lets http through, so the scheme is tested again here. With
                // several https links the last in document order is kept.
                const QUrl link = httpsOrHttpURL(reader.readElementText(QXmlStreamReader::IncludeChildElements));
                if (!link.isEmpty() && link.scheme().toLower() == QLatin1String("https"))
                    item->releaseNotesURL = link;
            } else if (!own && name == QLatin1String("version")) {
                item->build = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            } else if (!own && name == QLatin1String("shortVersionString")) {
                item->shortVersion = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            } else if (!own && name == QLatin1String("minimumSystemVersion")) {
                item->minimumSystemVersion = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            }
        } else if (reader.isEndElement() && item && reader.name() == QLatin1String("item")
                   && reader.namespaceUri().isEmpty()) {
            // Values that depend on others are settled at the end of the item, because its child
            // elements may come in any order.
            item->releaseNotes = plainReleaseNotes(description);
            if (item->shortVersion.isEmpty())
                item->shortVersion = item->build;
            // An item without a usable package address or build is skipped, and the rest of the
            // feed still counts.
            if (!item->packageURL.isEmpty() && !item->build.isEmpty())
                items.push_back(std::move(*item));
            item.reset();
        }
    }
    // The loop also ends at an XML error, so a feed that breaks off halfway is refused as a whole,
    // including the items already read. Empty input ends here too.
    if (reader.hasError() || !sawRSS)
        throw UpdateError(UpdateError::Case::feedUnreadable);
    return items;
}

int compareVersions(const QString &left, const QString &right)
{
    // Splits into runs of digits and runs of other characters, dropping the separators: "1.2-rc3"
    // becomes "1", "2", "rc", "3".
    static const QRegularExpression parts(QStringLiteral("(\\d+)|([^\\d.\\-_+]+)"));
    const auto split = [](const QString &text) {
        QStringList found;
        for (auto it = parts.globalMatch(text); it.hasNext();)
            found << it.next().captured(0);
        // Trailing zero parts change nothing: "2" is "2.0".
        while (!found.isEmpty() && found.last().contains(QRegularExpression(QStringLiteral("^0+$"))))
            found.removeLast();
        return found;
    };
    const QStringList a = split(left);
    const QStringList b = split(right);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        // When the shared parts are equal, the version that still has parts is the newer one:
        // "1.2" comes before "1.2.1".
        if (i >= a.size())
            return -1;
        if (i >= b.size())
            return 1;
        const bool aNumber = a[i].front().isDigit();
        const bool bNumber = b[i].front().isDigit();
        if (aNumber && bNumber) {
            QString x = a[i];
            QString y = b[i];
            // The lookahead leaves the last digit, so "007" becomes "7" and "0" stays. The longer
            // run is then the larger number, which puts "10" above "9" without a conversion that
            // could overflow.
            x.remove(QRegularExpression(QStringLiteral("^0+(?=\\d)")));
            y.remove(QRegularExpression(QStringLiteral("^0+(?=\\d)")));
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int order = x.compare(y); order != 0)
                return order < 0 ? -1 : 1;
            continue;
        }
        // A number is newer than a word at the same place ("1.0" > "1.0beta"... "1.beta" < "1.0").
        if (aNumber != bNumber)
            return aNumber ? 1 : -1;
        if (const int order = a[i].compare(b[i], Qt::CaseInsensitive); order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

std::optional<AppcastItem> chooseUpdate(const std::vector<AppcastItem> &items, const QString &currentBuild)
{
    const AppcastItem *newest = nullptr;
    for (const AppcastItem &item : items) {
        if (compareVersions(item.build, currentBuild) <= 0)
            continue;
        // The strict comparison keeps the first of several items with equal builds. The pointer
        // refers into items, which is not changed here, and the result is returned as a copy.
        if (!newest || compareVersions(item.build, newest->build) > 0)
            newest = &item;
    }
    if (!newest)
        return std::nullopt;
    // An unsigned newest item stops the choice and no older one is tried: with build 100 running,
    // a signed 101 and an unsigned 102 end in the error.
    if (newest->signature.isEmpty())
        throw UpdateError(UpdateError::Case::unsignedUpdate);
    return *newest;
}

namespace {

// The named entities release notes use and numeric ones; an unknown one stays as written.
QString decodedEntities(const QString &text)
{
    // The digit limits keep a numeric entity within 32 bits; longer ones do not match and stay as
    // written.
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9A-Fa-f]{1,6}|#[0-9]{1,7}|[A-Za-z]{2,6});"));
    QString result;
    qsizetype from = 0;
    // Goes over the text once and never reads its own output, so "&amp;lt;" becomes "&lt;" and not
    // "<".
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const QString name = match.captured(1);
        std::optional<char32_t> code;
        if (name.startsWith(QLatin1String("#x")))
            code = char32_t(name.mid(2).toUInt(nullptr, 16));
        else if (name.startsWith(QLatin1Char('#')))
            code = char32_t(name.mid(1).toUInt());
        else if (name == QLatin1String("amp"))
            code = U'&';
        else if (name == QLatin1String("lt"))
            code = U'<';
        else if (name == QLatin1String("gt"))
            code = U'>';
        else if (name == QLatin1String("quot"))
            code = U'"';
        else if (name == QLatin1String("apos"))
            code = U'\'';
        else if (name == QLatin1String("nbsp"))
            code = U' ';
        // Zero, values above the Unicode range and surrogates are not characters, so such an
        // entity is put back as written.
        if (code && *code > 0 && *code <= 0x10FFFF && (*code < 0xD800 || *code > 0xDFFF))
            result += QString::fromUcs4(&*code, 1);
        else
            result += match.captured(0);
    }
    return result + text.mid(from);
}

} // namespace

// The order of steps matters. Scripts go first with their contents, since removing tags alone
// would leave their code in the text. Line ends and bullets are placed while the tags that mark
// them still exist. "<p>New</p><ul><li>Fast</li></ul>" ends as the lines "New" and "• Fast".
QString plainReleaseNotes(const QString &html)
{
    QString text = html;
    // Scripts and styles are no text of the notes.
    text.remove(QRegularExpression(QStringLiteral("<\\s*(script|style)\\b[^>]*>.*?<\\s*/\\s*\\1\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption));
    // Block ends become line breaks before the tags go.
    text.replace(QRegularExpression(QStringLiteral("<\\s*br\\s*/?\\s*>"), QRegularExpression::CaseInsensitiveOption),
        QStringLiteral("\n"));
    text.replace(QRegularExpression(QStringLiteral("<\\s*/\\s*(p|div|li|h[1-6]|ul|ol)\\s*>"),
                     QRegularExpression::CaseInsensitiveOption),
        QStringLiteral("\n"));
    text.replace(QRegularExpression(QStringLiteral("<\\s*li[^>]*>"), QRegularExpression::CaseInsensitiveOption),
        QStringLiteral("• "));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    // Decoded after the tags are gone, so a written "&lt;b&gt;" shows as "<b>" instead of being
    // removed as a tag.
    text = decodedEntities(text);
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        // An empty line is kept only after a non-empty one, so runs shrink to one blank line and
        // none stands at the start; the loop below removes one left at the end.
        if (!simple.isEmpty() || (!lines.isEmpty() && !lines.last().isEmpty()))
            lines << simple;
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

QString packageFileName(const AppcastItem &item)
{
    // Takes just the last part of the decoded path, then drops characters outside the set: "/dl/My
    // App.deb" gives "MyApp.deb".
    QString name = QFileInfo(item.packageURL.path()).fileName();
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9._+\\-~]")));
    // Leading dots go so that the name is neither a hidden file nor "..".
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // If nothing is left, the name is built from the version, filtered in the same way, or from
    // "new" when that is empty too.
    if (name.isEmpty()) {
        QString version = item.shortVersion;
        version.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9._\\-]")));
        name = QStringLiteral("Vemaris-%1.update").arg(version.isEmpty() ? QStringLiteral("new") : version);
    }
    return name.left(120);
}

QString freeFilePath(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    const QFileInfo info(name);
    // "vemaris_1.3.0_amd64.deb" keeps ".deb" as its extension, not "3.0_amd64.deb".
    const QString extension = info.suffix();
    const QString stem = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
    // Counting starts at 2 because the plain name is the first: "notes.deb" is followed by "notes
    // (2).deb", then "notes (3).deb", until a name is free.
    for (int n = 2;; ++n) {
        const QString candidate = extension.isEmpty() ? QStringLiteral("%1 (%2)").arg(stem).arg(n)
                                                      : QStringLiteral("%1 (%2).%3").arg(stem).arg(n).arg(extension);
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return dir.filePath(candidate);
    }
}

} // namespace tessary
