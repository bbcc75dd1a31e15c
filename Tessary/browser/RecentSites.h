#pragma once

#include <QList>
#include <QUrl>

namespace tessary {

class Defaults;

// The most sites the recent list keeps.
inline constexpr qsizetype kRecentSitesLimit = 8;

// `recent` with `url` put in front: an address other than http or https (or none) changes nothing; another entry
// of the same host goes; the list keeps the first kRecentSitesLimit.
[[nodiscard]] QList<QUrl> rememberedSites(QList<QUrl> recent, const QUrl &url);
// The list stored under kChatBrowserRecentKey, in its order: entries that are not http or https addresses with a
// host are dropped (the file is outside data); no limit is applied on reading.
[[nodiscard]] QList<QUrl> loadRecentSites(const Defaults &defaults);
void storeRecentSites(Defaults &defaults, const QList<QUrl> &recent);

} // namespace tessary
