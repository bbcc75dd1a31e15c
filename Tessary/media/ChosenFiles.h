#pragma once

#include <QCoroTask>
#include <QFlags>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessary {

// What a file a person gives may be, as its contents say.
enum class ChosenFileKind { picture = 1, sound = 2, video = 4 };
Q_DECLARE_FLAGS(ChosenFileKinds, ChosenFileKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(ChosenFileKinds)

// A file judged by its contents: what it is, the type it goes as and its size when judged.
struct ChosenFile {
    QString path;
    QString fileName;
    ChosenFileKind kind = ChosenFileKind::picture;
    QString mimeType;
    qint64 size = 0;
    // A sound's or a video's length in seconds, as its container (else its stream) says; none for a picture or where
    // it says none.
    std::optional<double> seconds;

    bool operator==(const ChosenFile &) const = default;
};

// A chosen file that may go, or the sentence that turns it away, naming it ("photo.png is not a picture",
// "empty.png could not be read: the file is empty", "huge.png is too large to use (100000 × 100000)",
// "notes.mp4 is not a picture or a video", "clip.mp4 is cut short").
struct ChosenFileJudgement {
    std::optional<ChosenFile> file;
    QString refusal;

    bool operator==(const ChosenFileJudgement &) const = default;
};

// The one gate of every file a person gives (chosen, dropped, pasted as a file) before any of it is uploaded, priced or
// charged: it must be a regular file that is not empty, no larger than `largestBytes` where the road has such a limit
// (0: none; "photo.heic is larger than 20 MB", said before anything of it is read) and, by its contents and never its
// name, one of `accepted`: a picture through the program's picture reader (its header, and its structure followed to
// its end: "cut.png is cut short"; a HEIC file's describing boxes through libheif), a sound or a video through the
// media reader's probe (the clip containers and single-file sound formats, with a stream of that kind: a picture of
// some size, a sound with channels and a rate) whose first picture or block decodes and whose index lists no sample
// past the end of the file ("clip.mp4 is cut short"); a sound must also rise above -60 dBFS somewhere ("silent.wav
// holds no sound").
// Blocking: any thread but the main one.
[[nodiscard]] ChosenFileJudgement judgeChosenFile(const QString &path, ChosenFileKinds accepted, qint64 largestBytes = 0);
// The same on a worker thread, resumed on the caller's; one judgement a path, in order.
QCoro::Task<ChosenFileJudgement> checkChosenFile(QString path, ChosenFileKinds accepted, qint64 largestBytes = 0);
QCoro::Task<std::vector<ChosenFileJudgement>> checkChosenFiles(QStringList paths, ChosenFileKinds accepted,
    qint64 largestBytes = 0);

// The refusals of `judgements` as one text, in order ("a.png is not a picture. b.png could not be read: …"); empty
// when none was refused.
[[nodiscard]] QString chosenFileRefusals(const std::vector<ChosenFileJudgement> &judgements);

// The lower-case name extensions a chooser offers for `kinds`: the picture reader's own for pictures, the media
// reader's containers for sounds and videos. Names only steer the chooser; the gate above decides.
[[nodiscard]] QStringList chosenFileTypes(ChosenFileKinds kinds);

} // namespace tessary
