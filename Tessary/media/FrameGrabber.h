#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tessary::mediacache {

// Why a clip could not be opened for frames; `cancelled` when the caller's token stopped it.
class FrameGrabError final : public std::runtime_error {
public:
    explicit FrameGrabError(const QString &message, bool cancelled = false)
        : std::runtime_error(message.toStdString()), m_cancelled(cancelled)
    {
    }
    [[nodiscard]] bool cancelled() const noexcept { return m_cancelled; }

private:
    bool m_cancelled;
};

// Single frames of a clip on disk or behind an http(s) address, for posters and filmstrips. Only the file and web
// protocols and the mov/mp4, Matroska/WebM and MP3 containers are opened, so an address can never make the reader
// open playlists, lists of other files or other hosts' protocols. Web addresses are verified against a CA file
// (FFmpeg verifies nothing unless told). One grabber serves several frames; it blocks, so it belongs on a worker
// thread, and one thread at a time.
class FrameGrabber final {
public:
    struct Options {
        QString caFile = systemCAFile();
        std::chrono::milliseconds ioTimeout{15'000}; // a read or write that waits longer fails
        CancellationToken token;                      // stops an open or a read in progress
    };
    // The system's CA bundle (or, in test builds, the file set for testing).
    [[nodiscard]] static QString systemCAFile();
#ifdef TESSARY_TEST_HOOKS
    // Test builds only: the CA file that stands for the system's (empty: the system's again).
    static void setSystemCAFileForTesting(const QString &path);
#endif

    // Throws FrameGrabError when the address is refused, cannot be opened, or has no picture.
    explicit FrameGrabber(const QUrl &source, Options options);
    explicit FrameGrabber(const QUrl &source) : FrameGrabber(source, Options()) {}
    ~FrameGrabber();
    FrameGrabber(const FrameGrabber &) = delete;
    FrameGrabber &operator=(const FrameGrabber &) = delete;

    // The first frame shown at or after `seconds` (the last frame when the clip ends before), upright by the
    // clip's display rotation and scaled down to fit a `box` × `box` square (never enlarged). None when nothing
    // can be decoded there.
    [[nodiscard]] std::optional<QImage> frameAt(double seconds, int box);
    // The same scaled down to fit `box` as the picture stands upright (a portrait clip fits a landscape box by
    // its height).
    [[nodiscard]] std::optional<QImage> frameAt(double seconds, QSize box);

    // The clip's length in seconds (the container's, else the picture's), or NaN when it does not say.
    [[nodiscard]] double duration() const;
    // The picture's frames per second (its average rate, else its nominal one), or NaN when it does not say.
    [[nodiscard]] double frameRate() const;

    // The first frame of `source` at `seconds`, or none for any failure (a cancellation by `token` among them);
    // what posters use.
    [[nodiscard]] static std::optional<QImage> grab(const QUrl &source, double seconds, int box,
                                                    const CancellationToken &token = {});

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessary::mediacache
