#pragma once

#include "Tessary/media/MediaCache.h"
#include "Tessary/platform/async/SharedLoads.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace tessary {

// Local copies of remote clips, one file per clip URL in the "clips" cache folder. Lives on the main thread:
// concurrent fetches of one clip share one download; the lookup is a pure file check safe from any thread.
// Copies are never evicted.
class ClipCache final : public QObject {
    Q_OBJECT

public:
    // The program's cache uses the "clips" folder of the cache root.
    using Settings = MediaCacheSettings;
    [[nodiscard]] static Settings programSettings();

    explicit ClipCache(Settings settings, QObject *parent = nullptr);
    ~ClipCache() override;

    // The program's one cache, made on first use on the main thread and destroyed with the application.
    [[nodiscard]] static ClipCache &shared();

    // What to open for a clip, without waiting or downloading: a file URL as it is, the cached copy when it is
    // on disk, else the address to stream (the storage-host form when preferred).
    [[nodiscard]] static QUrl localClipURL(const QUrl &clip);
    [[nodiscard]] static QUrl localClipURL(const QUrl &clip, const Settings &settings);

    // The local copy of a clip, downloading it once (however many callers ask at the same time); none when no
    // address gave it. Never throws. A file URL comes back as it is.
    QCoro::Task<std::optional<QUrl>> localFile(QUrl clip);

    // The path of a clip's copy: the hash of its absolute URL, with the URL's extension when it is 1 to 8 letters
    // or digits (case kept), else "mp4".
    [[nodiscard]] static QString filePath(const QUrl &clip, const QString &folder);

    [[nodiscard]] int inFlightCount() const { return int(m_inFlight.size()); }

private:
    QCoro::Task<std::optional<QUrl>> download(QUrl clip, QString destination);

    Settings m_settings;
    QNetworkAccessManager *m_network;
    SharedLoads<QUrl, std::optional<QUrl>> m_inFlight;
};

} // namespace tessary
