#pragma once

#include "Tessary/media/MediaCache.h"
#include "Tessary/platform/async/SharedLoads.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessary {

// The key of a clip's still at a time: the address as given, "#", the seconds in their shortest form with a
// decimal point ("…/a.mp4#1.5", "…/a.mp4#2.0").
[[nodiscard]] QString homeStillKey(const QUrl &clip, double seconds);
// The still's file name: the key's SHA-256 in hex, ".jpg".
[[nodiscard]] QString homeStillFileName(const QUrl &clip, double seconds);

// Stills of the home screen's clips that have no poster of their own: one frame taken from the clip once (off the
// main thread, the regional copy for a Russian interface), kept as a JPEG (quality 85, at most 540 px) in the
// cache folder and read from there afterwards, also after a restart. Two requests for one still at once take one
// frame. The folder keeps at most `limit` stills; the ones read longest ago go first. A frame that cannot be had
// gives nothing and writes nothing; a file that cannot be written still gives the frame. Main thread only.
class HomeStills final : public QObject {
    Q_OBJECT

public:
    // Takes one frame of the source at the time, scaled to fit 540 px; runs on a worker thread.
    using Grab = std::function<std::optional<QImage>(const QUrl &source, double seconds)>;

    explicit HomeStills(MediaCacheSettings settings, Grab grab = {}, int limit = 200, QObject *parent = nullptr);

    // The program's stills (the caches folder's "home-stills").
    [[nodiscard]] static HomeStills &program();

    QCoro::Task<std::optional<QImage>> still(QUrl clip, double seconds);

    [[nodiscard]] const QString &folder() const { return m_settings.folder; }

private:
    QCoro::Task<std::optional<QImage>> load(QUrl clip, double seconds);

    MediaCacheSettings m_settings;
    Grab m_grab;
    int m_limit;
    SharedLoads<QString, std::optional<QImage>> m_loads;
};

} // namespace tessary
