#pragma once

#include "Tessary/media/MediaCache.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/SharedLoads.h"
#include "Tessary/platform/async/WorkGate.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>

namespace tessary {

// Rows of small frames of clips, taken at even intervals: kept in memory for the run and on disk across runs, shared
// by everyone who asks while one is being made, and made at most two at a time. Lives on the main thread; reading
// and making strips run on its own pool. Reports no errors: a clip that cannot be read simply has no strip.
class FilmstripCache final : public QObject {
    Q_OBJECT

public:
    struct Strip {
        double duration = 0;  // seconds
        QList<QImage> frames; // in time order, upright, each inside kFrameBox
    };

    static constexpr QSize kFrameBox{160, 110};
    static constexpr int kGateLimit = 2;

    struct Settings {
        MediaCacheSettings cache; // the "strips" folder
        // What to open for a clip (the clip cache's lookup); none: the address itself.
        std::function<QUrl(const QUrl &)> localClipURL;
    };
    [[nodiscard]] static Settings programSettings();

    explicit FilmstripCache(Settings settings, QObject *parent = nullptr);
    // Loads still running are told to stop and are waited for.
    ~FilmstripCache() override;

    // The program's one cache, made on first use on the main thread and destroyed with the application.
    [[nodiscard]] static FilmstripCache &shared();

    // The strip of `count` frames of the clip at `url`, or none when the clip cannot be read. A strip may have
    // fewer frames than asked when some could not be made. Never throws; giving up as a caller does not stop it.
    QCoro::Task<std::optional<Strip>> strip(QUrl url, int count);

    // Loads that have not begun making their strip give up once they get a slot (when the program quits).
    void cancelLoads() { m_cancel.cancel(); }

    [[nodiscard]] static QString keyFor(const QUrl &url, int count);
    [[nodiscard]] QString folderFor(const QString &key) const;
    [[nodiscard]] bool isInMemory(const QString &key) const { return m_memory.contains(key); }
    [[nodiscard]] int inFlightCount() const { return int(m_inFlight.size()); }
    [[nodiscard]] WorkGate &gate() { return m_gate; }
    // The most strips that were being made at the same moment.
    [[nodiscard]] int peakMaking() const { return m_peakMaking.load(); }

private:
    QCoro::Task<std::optional<Strip>> loadStrip(QUrl url, int count, QString key);

    Settings m_settings;
    QThreadPool m_pool;
    WorkGate m_gate{kGateLimit};
    CancellationSource m_cancel;
    QHash<QString, Strip> m_memory;
    SharedLoads<QString, std::optional<Strip>> m_inFlight;
    std::atomic<int> m_making = 0;
    std::atomic<int> m_peakMaking = 0;
};

// The stored form of a strip's duration: plain number text, the same in every locale.
[[nodiscard]] QByteArray filmstripDurationText(double seconds);
// The duration read back: the whole text must be one finite number above zero.
[[nodiscard]] std::optional<double> parseFilmstripDuration(const QByteArray &text);

} // namespace tessary
