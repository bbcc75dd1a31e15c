#pragma once

#include "Tessary/media/MediaCache.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/SharedLoads.h"
#include "Tessary/platform/pictures/PictureReader.h"

#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tessary {

// The decoding limits for pictures that come from outside (kMaxPictureSide, kPictureAllocationLimitMegabytes) are the
// ones a chosen picture is checked against before it is sent.
// The smallest box a picture is decoded into, whatever the caller asks.
inline constexpr int kMinimumDecodeBox = 64;

// Pictures by URL and wanted size, as cheaply as they can be had: the decoded pictures in memory, a load of the same
// picture already running, the downsampled copy on disk, and only then the network candidates of the media URL
// rules. A picture URL naming a video file gives the clip's poster frame instead. Lives on the main thread; reading,
// decoding and encoding run on its own bounded pool, never on the main thread. Reports no errors: whatever fails
// ends in the next candidate or in nothing.
class ImagePipeline final : public QObject {
    Q_OBJECT

public:
    // The frame of the clip at `source` shown at `seconds`, fitted into a `box` × `box` square, or none. Called on
    // a worker thread once per candidate address, in order, until one gives a frame; it gives up, with none, once
    // `token` is cancelled (the pipeline goes, or the program quits).
    using PosterFrame = std::function<std::optional<QImage>(const QUrl &source, double seconds, int box,
                                                            const CancellationToken &token)>;

    struct Settings {
        MediaCacheSettings cache;            // the "images" folder and the media rules
        qsizetype memoryLimit = 167'772'160; // decoded bytes (width × height × 4) kept in memory
        PosterFrame posterFrame;             // none: a video URL gives nothing
        // Where a clip's local copy would be (the clip cache's lookup); none: the address itself only.
        std::function<QUrl(const QUrl &)> localClipURL;
    };
    [[nodiscard]] static Settings programSettings();

    // Loads stop when the pipeline goes and when the program quits, so neither waits for a silent server.
    explicit ImagePipeline(Settings settings, QObject *parent = nullptr);
    ~ImagePipeline() override;
    // Stops the reads running on the pool (poster frames of remote clips); their requests give nothing. Later
    // poster requests give nothing at once.
    void cancelLoads() { m_cancel.cancel(); }

    // The program's one pipeline, made on first use on the main thread and destroyed with the application.
    [[nodiscard]] static ImagePipeline &shared();

    // The picture at `url` with its longer side at most `maxPixel` (finite and positive; anything else gives
    // nothing). Never throws. Concurrent requests of one key share one load; giving up as a caller does not stop it.
    QCoro::Task<std::optional<QImage>> image(QUrl url, double maxPixel);

    // The frame at 0.5 s of a clip, tried at its local copy and its addresses in order; none when no frame came.
    QCoro::Task<std::optional<QImage>> videoPoster(QUrl url, double maxPixel);

    // The content host's resized variant of `url` (320, 640 or 1024 pixels), or `url` unchanged when it is not a
    // content-host address or already a resized one.
    [[nodiscard]] static QUrl resizedContentURL(const QUrl &url, double maxPixel,
                                                const ContentStorage &storage = ContentStorage::service());
    // A picture file decoded at full size (the format told by the content); none when missing or unreadable.
    [[nodiscard]] static std::optional<QImage> decodedImage(const QString &path);
    // Bytes decoded with the longer side at most `box` (aspect kept, never enlarged), upright by their orientation
    // tag. None for bytes that are no picture or a header beyond the limits. Safe on any thread.
    [[nodiscard]] static std::optional<QImage> decodeScaled(const QByteArray &bytes, int box);
    // What the disk copy holds: JPEG at quality 85 for a picture without alpha, else PNG.
    [[nodiscard]] static QByteArray encodeForDisk(const QImage &image);

    [[nodiscard]] static QString keyFor(const QUrl &url, double maxPixel);
    [[nodiscard]] QString diskCopyPath(const QString &key) const;
    [[nodiscard]] bool isInMemory(const QString &key) const { return m_memory.contains(key); }
    [[nodiscard]] int inFlightCount() const { return int(m_inFlight.size()); }

private:
    QCoro::Task<std::optional<QImage>> load(QUrl url, double maxPixel, QString key);
    QCoro::Task<std::optional<QByteArray>> fetchFirstData(QList<QUrl> candidates, QString scratchPath);
    [[nodiscard]] QList<QUrl> pictureCandidates(const QUrl &url, double maxPixel) const;

    Settings m_settings;
    QThreadPool m_pool;
    CancellationSource m_cancel;
    QNetworkAccessManager *m_network;
    QCache<QString, QImage> m_memory;
    SharedLoads<QString, std::optional<QImage>> m_inFlight;
};

} // namespace tessary
