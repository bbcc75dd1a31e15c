#include "Tessary/media/ChosenFiles.h"

#include "Tessary/media/MediaInput.h"
#include "Tessary/platform/pictures/HeifPicture.h"
#include "Tessary/platform/pictures/PictureReader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace tessary {

namespace {

ChosenFileJudgement refused(QString sentence)
{
    return ChosenFileJudgement{std::nullopt, std::move(sentence)};
}

// "a picture", "a picture or a video", "a picture, a sound or a video".
QString kindsPhrase(ChosenFileKinds kinds)
{
    QStringList names;
    if (kinds.testFlag(ChosenFileKind::picture))
        names.append(QStringLiteral("a picture"));
    if (kinds.testFlag(ChosenFileKind::sound))
        names.append(QStringLiteral("a sound"));
    if (kinds.testFlag(ChosenFileKind::video))
        names.append(QStringLiteral("a video"));
    if (names.size() <= 1)
        return names.value(0);
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// Whether the file's first bytes claim a picture (a picture reader's signature, or a HEIF file's box): its own
// sentence then says what is wrong with it.
bool claimsPicture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (looksLikeHeifPicture(file.peek(16)))
        return true;
    return !QImageReader::imageFormat(&file).isEmpty();
}

QString typeFromContents(const QString &path)
{
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent).name();
}

QString pictureType(const QString &path)
{
    const QString type = typeFromContents(path);
    if (type.startsWith(QLatin1String("image/")))
        return type;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && looksLikeHeifPicture(file.peek(16)) ? QStringLiteral("image/heic")
                                                                                   : QStringLiteral("image/png");
}

// What the media reader finds in the file: a video stream, a sound stream; none when it cannot open it.
struct MediaStreams {
    bool video = false;
    bool sound = false;
};

std::optional<MediaStreams> probeMedia(const QString &path)
{
    mediacache::MediaInputOptions options;
    options.formats = mediacache::kSoundFormats;
    const CancellationToken token;
    QString error;
    const ffmpeg::FormatPointer format = mediacache::openMediaInput(QUrl::fromLocalFile(path), options, &token, error);
    if (!format)
        return std::nullopt;
    MediaStreams streams;
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        const AVStream *stream = format->streams[index];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0
            && stream->codecpar->width > 0 && stream->codecpar->height > 0)
            streams.video = true;
        else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && stream->codecpar->sample_rate > 0)
            streams.sound = true;
    }
    return streams;
}

} // namespace

ChosenFileJudgement judgeChosenFile(const QString &path, ChosenFileKinds accepted)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // What any file must be first; the same sentences as the picture reader's.
    if (!info.exists())
        return refused(name + QStringLiteral(" could not be read: the file does not exist"));
    if (!info.isFile())
        return refused(name + QStringLiteral(" is not a regular file"));
    if (info.size() == 0)
        return refused(name + QStringLiteral(" could not be read: the file is empty"));
    const bool media = accepted.testFlag(ChosenFileKind::sound) || accepted.testFlag(ChosenFileKind::video);
    if (accepted.testFlag(ChosenFileKind::picture)) {
        const std::optional<QString> refusal = chosenPictureFileRefusal(path);
        if (!refusal)
            return ChosenFileJudgement{ChosenFile{path, name, ChosenFileKind::picture, pictureType(path), info.size()}, {}};
        if (!media || claimsPicture(path))
            return refused(*refusal);
    }
    if (media) {
        if (const std::optional<MediaStreams> streams = probeMedia(path)) {
            const QString type = typeFromContents(path);
            if (accepted.testFlag(ChosenFileKind::video) && streams->video) {
                return ChosenFileJudgement{ChosenFile{path, name, ChosenFileKind::video,
                    type.startsWith(QLatin1String("video/")) ? type : QStringLiteral("video/mp4"), info.size()}, {}};
            }
            if (accepted.testFlag(ChosenFileKind::sound) && streams->sound) {
                QString soundType = type.startsWith(QLatin1String("audio/")) ? type : QStringLiteral("audio/mpeg");
                // A sound in an MP4 box reads as a film by its box alone.
                if (type == QLatin1String("video/mp4"))
                    soundType = QStringLiteral("audio/mp4");
                return ChosenFileJudgement{ChosenFile{path, name, ChosenFileKind::sound, soundType, info.size()}, {}};
            }
        }
    }
    return refused(name + QStringLiteral(" is not ") + kindsPhrase(accepted));
}

QCoro::Task<ChosenFileJudgement> checkChosenFile(QString path, ChosenFileKinds accepted)
{
    co_return co_await QtConcurrent::run([path, accepted] { return judgeChosenFile(path, accepted); });
}

QCoro::Task<std::vector<ChosenFileJudgement>> checkChosenFiles(QStringList paths, ChosenFileKinds accepted)
{
    co_return co_await QtConcurrent::run([paths, accepted] {
        std::vector<ChosenFileJudgement> judgements;
        judgements.reserve(std::size_t(paths.size()));
        for (const QString &path : paths)
            judgements.push_back(judgeChosenFile(path, accepted));
        return judgements;
    });
}

QString chosenFileRefusals(const std::vector<ChosenFileJudgement> &judgements)
{
    QStringList sentences;
    for (const ChosenFileJudgement &each : judgements) {
        if (!each.file)
            sentences.append(each.refusal);
    }
    return sentences.isEmpty() ? QString() : sentences.join(QStringLiteral(". ")) + QLatin1Char('.');
}

QStringList chosenFileTypes(ChosenFileKinds kinds)
{
    QStringList types;
    if (kinds.testFlag(ChosenFileKind::picture))
        types += readablePictureFileTypes();
    if (kinds.testFlag(ChosenFileKind::video))
        types += {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("webm"),
            QStringLiteral("mkv")};
    if (kinds.testFlag(ChosenFileKind::sound))
        types += {QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("m4a"), QStringLiteral("aac"),
            QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("aiff"),
            QStringLiteral("caf")};
    types.removeDuplicates();
    return types;
}

} // namespace tessary
