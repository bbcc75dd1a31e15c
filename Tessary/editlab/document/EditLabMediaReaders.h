#pragma once

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace tessary::editlab {

// One thumbnail of a still or clip: where in the file it was taken, in seconds, and the picture.
struct EditLabThumbnail {
    double time = 0;
    QImage picture;
};

// The thumbnails of one file, or why it gave none.
struct EditLabThumbnails {
    QList<EditLabThumbnail> pictures;
    // When no picture could be made of the file, the sentence that says so ("a.png could not be read: …").
    std::optional<QString> failure;
};

// Reads the facts of one media file that a recipe does not keep. Each read takes the resolved file path, does its
// file work wherever it likes and finishes on the thread that awaits it; it never throws: a file that cannot be
// read gives 0, an empty list, or thumbnails with their failure.
class EditLabMediaReaders {
public:
    // Level values per second of a waveform.
    static constexpr int kWaveformRate = 50;

    virtual ~EditLabMediaReaders() = default;

    // The file's length in seconds; 0 when it is not finite or cannot be read.
    virtual QCoro::Task<double> readDuration(QString file) = 0;
    // For a still one thumbnail at 0 s; for a clip a strip along its length; none and the failure when the file
    // cannot be read.
    virtual QCoro::Task<EditLabThumbnails> readThumbnails(QString file) = 0;
    // The sound's levels, `kWaveformRate` a second; empty when the file has no readable sound.
    virtual QCoro::Task<QList<float>> readWaveform(QString file) = 0;
    // The picture of a clip at `seconds` within `tolerance` seconds either side, upright, for the edge of a trim;
    // none when it cannot be made. Readers without pictures make none.
    virtual QCoro::Task<std::optional<QImage>> readEdgeFrame(QString file, double seconds, double tolerance)
    {
        Q_UNUSED(file);
        Q_UNUSED(seconds);
        Q_UNUSED(tolerance);
        co_return std::nullopt;
    }
};

} // namespace tessary::editlab
