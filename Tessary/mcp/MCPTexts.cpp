/*
 * Gives the text to show for a fixed English key and puts arguments into its placeholders.
 * clientText() asks the one lookup shared by the whole process, which setClientTextLookup()
 * replaces under the same mutex, and falls back to the key itself. fillFormat() touches no shared
 * state, so it takes a translated or an untranslated format alike.
 */
#include "Tessary/mcp/MCPTexts.h"

#include <QList>

#include <mutex>

namespace tessary::mcp {

namespace {

std::mutex &lookupLock()
{
    static std::mutex lock;
    return lock;
}

ClientTextLookup &installedLookup()
{
    static ClientTextLookup lookup;
    return lookup;
}

} // namespace

QString clientText(const char *key)
{
    const QString english = QString::fromUtf8(key);
    ClientTextLookup lookup;
    {
        // Only the copy is made under the lock. The lookup runs after its release, so one that
        // calls clientText() itself does not deadlock on this non-recursive mutex.
        const std::lock_guard guard(lookupLock());
        lookup = installedLookup();
    }
    if (lookup) {
        if (auto translated = lookup(english); translated && !translated->isEmpty())
            return *translated;
    }
    return english;
}

void setClientTextLookup(ClientTextLookup lookup)
{
    const std::lock_guard guard(lookupLock());
    installedLookup() = std::move(lookup);
}

QString fillFormat(const QString &format, std::initializer_list<QString> arguments)
{
    const QList<QString> values(arguments);
    QString out;
    out.reserve(format.size() + 32);
    qsizetype next = 0;
    const qsizetype size = format.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%') || i + 1 >= size) {
            out += c;
            continue;
        }
        if (format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // Optional position "n$".
        qsizetype j = i + 1;
        qsizetype position = -1;
        qsizetype digitsEnd = j;
        while (digitsEnd < size && format[digitsEnd].isDigit())
            ++digitsEnd;
        if (digitsEnd > j && digitsEnd < size && format[digitsEnd] == QLatin1Char('$')) {
            position = format.mid(j, digitsEnd - j).toLongLong() - 1;
            j = digitsEnd + 1;
        }
        qsizetype length = 0;
        if (QStringView(format).mid(j).startsWith(QLatin1String("lld")))
            length = 3;
        else if (j < size && format[j] == QLatin1Char('@'))
            length = 1;
        if (length == 0) {
            // Only the "%" is written here; the characters after it follow as ordinary text, so
            // "%5d" comes out whole.
            out += c; // not a placeholder we know: keep it as written
            continue;
        }
        // A numbered placeholder leaves `next` alone: "%2$@ %@" with {a, b} gives "b a". One
        // without a matching argument vanishes from the text.
        const qsizetype index = position >= 0 ? position : next++;
        if (index >= 0 && index < values.size())
            out += values[index];
        // Stops on the placeholder's last character, as the loop's own ++i steps past it.
        i = j + length - 1;
    }
    return out;
}

} // namespace tessary::mcp
