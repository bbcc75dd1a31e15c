/*
 * Turns a list of web addresses, newest first, into stored text and back, and puts a new visit at
 * its front. No state is held here: a change lasts only once the returned list is passed to
 * storeRecentSites.
 */
#include "Tessary/browser/RecentSites.h"

#include "Tessary/browser/BrowserKeys.h"
#include "Tessary/platform/Defaults.h"

#include <QStringList>

namespace tessary {

namespace {

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

QList<QUrl> rememberedSites(QList<QUrl> recent, const QUrl &url)
{
    if (!isWebAddress(url))
        return recent;
    recent.removeIf([&url](const QUrl &entry) { return entry.host() == url.host(); });
    recent.prepend(url);
    if (recent.size() > kRecentSitesLimit)
        recent.resize(kRecentSitesLimit);
    return recent;
}

QList<QUrl> loadRecentSites(const Defaults &defaults)
{
    const QVariant stored = defaults.value(QString::fromLatin1(kChatBrowserRecentKey));
    // A lone string passes too, since toStringList() makes it a list of one.
    if (stored.typeId() != QMetaType::QStringList && stored.typeId() != QMetaType::QVariantList
        && stored.typeId() != QMetaType::QString)
        return {};
    QList<QUrl> recent;
    for (const QString &text : stored.toStringList()) {
        const QUrl url(text, QUrl::StrictMode);
        if (isWebAddress(url) && !url.host().isEmpty())
            recent.append(url);
    }
    return recent;
}

void storeRecentSites(Defaults &defaults, const QList<QUrl> &recent)
{
    QStringList texts;
    // Fully encoded text can be read back by the strict parsing in loadRecentSites.
    for (const QUrl &url : recent)
        texts.append(url.toString(QUrl::FullyEncoded));
    defaults.setValue(QString::fromLatin1(kChatBrowserRecentKey), texts);
}

} // namespace tessary
