#pragma once

#include "Tessary/editlab/document/EditLabMediaReaders.h"
#include "Tessary/editlab/media/FrameGrabberCache.h"

#include <QThreadPool>

namespace tessary::editlab {

// The media readers of the program: lengths, filmstrips and waveforms read from the files themselves. The reads of
// every document share one pool of two jobs at most at low priority, so playback and editing keep the cores; each
// read finishes on the thread that awaits it. Edge frames have one thread of their own (one grab at a time) and keep
// their grabbers open in a small most-recently-used list.
class EditLabFileMediaReaders final : public EditLabMediaReaders {
public:
    static constexpr int kReadJobs = 2;
    static constexpr int kLargestFilmstrip = 24;
    static constexpr double kFilmstripSpacing = 1.5;
    static constexpr int kThumbnailSide = 360;
    static constexpr int kEdgeFrameSide = 960;
    // Frames per waveform value: 48,000 frames a second make 50 values a second.
    static constexpr int kWaveformFrames = 960;

    EditLabFileMediaReaders();
    ~EditLabFileMediaReaders() override;

    QCoro::Task<double> readDuration(QString file) override;
    QCoro::Task<EditLabThumbnails> readThumbnails(QString file) override;
    QCoro::Task<QList<float>> readWaveform(QString file) override;
    QCoro::Task<std::optional<QImage>> readEdgeFrame(QString file, double seconds, double tolerance) override;

    // The blocking reads behind the tasks.
    // The length in seconds; 0 when it cannot be read or is not finite.
    [[nodiscard]] static double durationOf(const QString &file);
    // A still: one thumbnail at 0 s, orientation applied, at most 360 px a side; none and why when it cannot be
    // decoded.
    [[nodiscard]] static EditLabThumbnails pictureThumbnail(const QString &file);
    // A clip: pictures at `filmstripTimes` of its length, upright, within 360 × 360; a frame that fails is left out,
    // and a clip that gives none says why.
    [[nodiscard]] static EditLabThumbnails videoThumbnails(const QString &file);
    // The peaks of both channels over runs of 960 frames; the values read before an error stay.
    [[nodiscard]] static QList<float> waveformPeaks(const QString &file);

    // n = the integer part of length ÷ 1.5, at least 1 and at most 24, times (i + 0.5) × length ÷ n on the 1/600 s
    // grid; none for a length that is not a finite number above 0.
    [[nodiscard]] static QList<double> filmstripTimes(double duration);

private:
    QThreadPool m_edgePool;
    FrameGrabberCache m_edgeGrabbers;
};

} // namespace tessary::editlab
