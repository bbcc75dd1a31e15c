#include "Tessary/editlab/render/FilmRender.h"

#include "Tessary/editlab/media/Mp4Writer.h"
#include "Tessary/editlab/media/PlanarComposer.h"
#include "Tessary/editlab/media/VideoFrameSource.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/recipe/EditLabMediaPaths.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editlab/recipe/EditRecipePlacing.h"
#include "Tessary/editlab/render/AudioMix.h"
#include "Tessary/editlab/render/AudioMixer.h"
#include "Tessary/editlab/render/ClipFrames.h"
#include "Tessary/editlab/render/EditLabCompositor.h"
#include "Tessary/editlab/render/EditLabFramePlan.h"
#include "Tessary/editlab/render/RenderScratch.h"
#include "Tessary/editlab/render/RenderSize.h"
#include "Tessary/editlab/render/TimelineMedia.h"
#include "Tessary/platform/OwnerOnlyFiles.h"
#include "Tessary/platform/TextForms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStorageInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <thread>
#include <variant>

#include <sys/stat.h>

namespace tessary::editlab {

namespace {

constexpr int kMixChannels = 2;
// The space estimate: the picture at a rate the encoder seldom passes, the film's sound at its encoder's rate, and
// a tenth more (at least the room of the file's own header and index) in case the estimate falls short.
constexpr double kPictureBitsPerPixel = 0.1;
constexpr double kFilmSoundBytesPerSecond = 256000.0 / 8;
constexpr qint64 kLeastFreeSpaceMargin = qint64(1024) * 1024;
constexpr std::chrono::milliseconds kProgressInterval{250};

void report(const EditRenderer &renderer, const QString &stage, std::optional<double> fraction = std::nullopt)
{
    if (renderer.onProgress())
        renderer.onProgress()(stage, fraction);
}

void removeQuietly(const QString &path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

// Little-endian RIFF/WAVE of 48 kHz stereo IEEE float, the sizes filled in when it is closed. A mix beyond what a
// RIFF size can hold says "as long as the file", which FFmpeg's reader takes as reading to the end.
class FloatWavFile final {
public:
    explicit FloatWavFile(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::NewOnly, kOwnerOnlyFile))
            throw EditLabError::exportError(QStringLiteral("The file could not be written."));
        writeHeader(0);
    }

    void write(const std::vector<float> &samples)
    {
        const auto bytes = qint64(samples.size() * sizeof(float));
        if (m_file.write(reinterpret_cast<const char *>(samples.data()), bytes) != bytes)
            throw EditLabError::exportError(QStringLiteral("The file could not be written."));
        m_dataBytes += bytes;
    }

    void close()
    {
        if (!m_file.seek(0))
            throw EditLabError::exportError(QStringLiteral("The file could not be written."));
        writeHeader(m_dataBytes);
        if (!m_file.flush())
            throw EditLabError::exportError(QStringLiteral("The file could not be written."));
        m_file.close();
    }

private:
    void put32(QByteArray &bytes, quint32 value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((value >> shift) & 0xff));
    }
    void put16(QByteArray &bytes, quint16 value)
    {
        bytes.append(char(value & 0xff));
        bytes.append(char(value >> 8));
    }
    void writeHeader(qint64 dataBytes)
    {
        constexpr qint64 largest = std::numeric_limits<quint32>::max() - 36;
        const auto data = quint32(std::min(dataBytes, largest));
        QByteArray header("RIFF");
        put32(header, data == quint32(largest) ? std::numeric_limits<quint32>::max() : data + 36);
        header.append("WAVEfmt ");
        put32(header, 16);
        put16(header, 3);
        put16(header, kMixChannels);
        put32(header, quint32(ticksPerSecond));
        put32(header, quint32(ticksPerSecond * kMixChannels * sizeof(float)));
        put16(header, quint16(kMixChannels * sizeof(float)));
        put16(header, 32);
        header.append("data");
        put32(header, data == quint32(largest) ? std::numeric_limits<quint32>::max() : data);
        if (m_file.write(header) != header.size())
            throw EditLabError::exportError(QStringLiteral("The file could not be written."));
    }

    QFile m_file;
    qint64 m_dataBytes = 0;
};

// Plays the whole mix of a timeline into a float WAV, a second of sound at a time. Returns the sounds cut short.
QList<EditRenderer::ShortSource> writeMix(const EditRenderer::Timeline &timeline, const AudioMixDescription &mix,
                                          const QString &path, const std::atomic<bool> &stop)
{
    FloatWavFile wav(path);
    AudioMixer mixer(timeline, mix);
    for (Ticks at = 0; at < timeline.duration; at += ticksPerSecond) {
        if (stop.load(std::memory_order_relaxed))
            return {};
        const auto frames = std::size_t(std::min<Ticks>(ticksPerSecond, timeline.duration - at));
        wav.write(mixer.render(at, frames));
    }
    wav.close();
    return mixer.shortSources();
}

Ticks outputFrameTime(qint64 frame, int frameRate)
{
    return Ticks(frame) * ticksPerSecond / frameRate;
}

// Frames between two stages of the export (decoding, drawing, encoding): at most `capacity` wait, so no stage runs
// far ahead of the next and memory stays at a few frames whatever the film's length.
template<typename Frame>
class FrameQueue final {
public:
    explicit FrameQueue(std::size_t capacity) : m_capacity(capacity) {}

    // False once the queue was abandoned: the frame is dropped and the producer stops.
    bool push(Frame frame)
    {
        std::unique_lock guard(m_mutex);
        m_space.wait(guard, [&] { return m_abandoned || m_frames.size() < m_capacity; });
        if (m_abandoned)
            return false;
        m_frames.push_back(std::move(frame));
        m_ready.notify_one();
        return true;
    }
    // The next frame; none once the producer has closed the queue and every frame was taken.
    std::optional<Frame> pop()
    {
        std::unique_lock guard(m_mutex);
        m_ready.wait(guard, [&] { return m_abandoned || m_closed || !m_frames.empty(); });
        if (m_frames.empty())
            return std::nullopt;
        Frame frame = std::move(m_frames.front());
        m_frames.pop_front();
        m_space.notify_one();
        return frame;
    }
    void close()
    {
        const std::lock_guard guard(m_mutex);
        m_closed = true;
        m_ready.notify_all();
    }
    void abandon()
    {
        const std::lock_guard guard(m_mutex);
        m_abandoned = true;
        m_frames.clear();
        m_space.notify_all();
        m_ready.notify_all();
    }

private:
    const std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<Frame> m_frames;
    bool m_closed = false;
    bool m_abandoned = false;
};

// Whether a folder on the way from `folder` to the file is a link, which could lead the film out of the folder. The
// file itself may be one: the finished film replaces a link, never writes through it.
bool passesThroughLink(const QString &folder, const QString &relative)
{
    QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        parts.removeLast();
    QString walked = folder;
    for (const QString &part : parts) {
        walked = QDir(walked).filePath(part);
        if (QFileInfo(walked).isSymLink())
            return true;
    }
    return false;
}

bool existsOrLinks(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// A frame between the stages: the decoded pictures to compose and then the composed picture, or a clip's decoded
// picture that goes to the encoder as it is.
using DecodedFrame = std::variant<SourceFrames, DecodedPicture, PlanarSources>;
using EncodedFrame = std::variant<QImage, DecodedPicture>;

} // namespace

std::optional<DecodedPicture> pictureAsIs(ClipFrames &clips, const EditLabFramePlan &plan, Ticks time,
                                          const Mp4Writer &writer)
{
    const std::optional<int> lone = EditLabCompositor::loneClip(plan, time);
    if (!lone)
        return std::nullopt;
    std::optional<DecodedPicture> picture = clips.decodedAt(*lone, time);
    if (!picture || !writer.takesAsIs(*picture))
        return std::nullopt;
    return picture;
}

std::optional<PlanarSources> planarSources(ClipFrames &clips, const EditLabCompositor &compositor,
                                           const EditLabFramePlan &plan, Ticks time, const Mp4Writer &writer)
{
    std::optional<EditLabCompositor::PlanarLayout> layout = compositor.planarLayout(plan, time);
    if (!layout)
        return std::nullopt;
    const auto take = [&](int visualId) -> std::optional<DecodedPicture> {
        std::optional<DecodedPicture> picture = clips.decodedAt(visualId, time);
        if (!picture || !writer.takesAsIs(*picture) || !PlanarComposer::takes(*picture))
            return std::nullopt;
        return picture;
    };
    std::optional<DecodedPicture> main = take(layout->main);
    if (!main)
        return std::nullopt;
    PlanarSources sources{std::move(*layout), std::move(*main), std::nullopt, {}};
    if (sources.layout.incoming != 0) {
        sources.incoming = take(sources.layout.incoming);
        if (!sources.incoming)
            return std::nullopt;
    }
    for (const EditLabCompositor::PlanarLayout::Layer &layer : sources.layout.layers) {
        std::optional<DecodedPicture> picture = take(layer.visualId);
        if (!picture)
            return std::nullopt;
        sources.layers.push_back(std::move(*picture));
    }
    return sources;
}

DecodedPicture composePlanar(PlanarComposer &composer, const PlanarSources &sources)
{
    std::vector<PlanarComposer::Layer> layers;
    layers.reserve(sources.layers.size());
    for (qsizetype index = 0; index < sources.layout.layers.size(); ++index)
        layers.push_back({sources.layers.at(std::size_t(index)), sources.layout.layers[index].placed});
    const std::vector<PlanarComposer::Title> titles(sources.layout.titles.begin(), sources.layout.titles.end());
    return composer.compose(sources.main, sources.incoming ? &*sources.incoming : nullptr, sources.layout.mix, layers,
                            titles);
}

QString shortSourceWarning(const EditRenderer::ShortSource &source)
{
    const QString name = QFileInfo(source.file).fileName();
    const QString time = QString::number(source.stopsAt, 'f', 2);
    if (source.askedTo) {
        const QString asked = QString::number(*source.askedTo, 'f', 2);
        return source.sound
            ? EditLabTexts::format(QStringLiteral("%@ is shorter than its segment: its sound stops at %@ s of the file, "
                                                  "and the film is silent from there to %@ s."),
                                   {name, time, asked})
            : EditLabTexts::format(QStringLiteral("%@ is shorter than its segment: its pictures stop at %@ s of the "
                                                  "file, and its last frame is held from there to %@ s."),
                                   {name, time, asked});
    }
    return source.sound
        ? EditLabTexts::format(
              QStringLiteral("%@ ends early: its sound stops at %@ s of the file, and the film is silent there."),
              {name, time})
        : EditLabTexts::format(
              QStringLiteral("%@ ends early: its pictures stop at %@ s of the file, and its last frame is held from there."),
              {name, time});
}

QByteArray renderReportJSON(const EditRenderReport &report)
{
    const auto optional = [](std::optional<double> value) { return value ? QJsonValue(*value) : QJsonValue(); };
    QJsonObject object{{QStringLiteral("output"), report.output},
                       {QStringLiteral("duration"), report.duration},
                       {QStringLiteral("mixLoudness"), optional(report.mixLoudness)},
                       {QStringLiteral("finalLoudness"), optional(report.finalLoudness)},
                       {QStringLiteral("appliedGainDB"), report.appliedGainDB},
                       {QStringLiteral("finalPeakDB"),
                        std::isfinite(report.finalPeakDB) ? QJsonValue(report.finalPeakDB) : QJsonValue()},
                       {QStringLiteral("duckedSeconds"), report.duckedSeconds},
                       {QStringLiteral("warnings"), QJsonArray::fromStringList(report.warnings)}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

double chosenGainDB(std::optional<double> target, std::optional<double> measured)
{
    if (!target || !measured)
        return 0;
    const double difference = *target - *measured;
    if (std::isnan(difference))
        return -kGainLimitDB;
    return std::clamp(difference, -kGainLimitDB, kGainLimitDB);
}

std::optional<QString> projectMediaAt(const EditRecipe &recipe, const QString &projectFolder, const QString &path)
{
    const auto identity = [](const QString &file) -> std::optional<std::pair<dev_t, ino_t>> {
        struct stat status {};
        if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &status) != 0)
            return std::nullopt;
        return std::pair{status.st_dev, status.st_ino};
    };
    const std::optional<std::pair<dev_t, ino_t>> wanted = identity(path);
    if (!wanted)
        return std::nullopt;
    QList<QString> files = mediaFiles(recipe);
    for (const EditRecipe::Overlay &overlay : recipe.overlays.value_or(QList<EditRecipe::Overlay>{}))
        if (overlay.image)
            files.append(*overlay.image);
    const QString home = QDir::homePath();
    for (const QString &file : files) {
        const QString resolved = resolveRecipePath(file, projectFolder, home);
        if (identity(resolved) == wanted)
            return resolved;
    }
    return std::nullopt;
}

EditLabError replacesProjectMediaError(const QString &destination)
{
    return EditLabError::exportError(EditLabTexts::format(
        QStringLiteral("The film would replace %@, which the project uses. Choose another file for the film."),
        {QFileInfo(destination).fileName()}));
}

FilmDestination filmDestination(const EditRecipe &recipe, const QString &projectFolder)
{
    const QString folder = QDir::cleanPath(projectFolder);
    const QString fallback = QDir(folder).filePath(QString::fromLatin1(kDefaultFilmName));
    const QString written = recipe.output && recipe.output->file ? *recipe.output->file : QString();
    if (written.isEmpty())
        return {fallback, false};

    QString expanded = written;
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    const QString path =
        QDir::cleanPath(QDir::isAbsolutePath(expanded) ? expanded : QDir(folder).filePath(expanded));
    const QString relative = QDir(folder).relativeFilePath(path);
    const bool inside = !relative.isEmpty() && relative != QLatin1String(".") && !relative.startsWith(QLatin1String("../"))
                        && relative != QLatin1String("..") && !QDir::isAbsolutePath(relative);
    const bool film = path.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive);
    const bool safe = inside && film && !written.startsWith(QLatin1Char('~')) && !passesThroughLink(folder, relative)
                      && !QFileInfo(path).isDir() && !projectMediaAt(recipe, folder, path);
    if (safe)
        return {path, false};
    // The suggestion pre-fills the panel; a folder or another kind of file is offered under the default name.
    if (!film || QFileInfo(path).isDir())
        return {fallback, true};
    return {path, true};
}

QList<EditRenderer::ShortSource> exportComposition(const EditRenderer &renderer,
                                                   const EditRenderer::Timeline &timeline,
                                                   const AudioMixDescription &mix, const QString &picture,
                                                   const QString &sound, const CancellationToken &cancel)
{
    const RenderSize size = renderSizeOf(renderer.recipe());
    const int frameRate = renderFrameRateOf(renderer.recipe());
    const std::shared_ptr<EditLabFramePlan> plan = renderer.framePlan(timeline, size);
    const qint64 frames = std::max<qint64>(1, std::llround(secondsFromTicks(timeline.duration) * frameRate));

    // Both are fresh names of this render: whatever is there already is someone else's and stays.
    if (existsOrLinks(picture) || existsOrLinks(sound))
        throw EditLabError::exportError(QStringLiteral("The file could not be written."));
    // Made here, empty and the person's alone, before the encoder opens it: it keeps the mode it finds.
    if (QFile made(picture); !made.open(QIODevice::NewOnly, kOwnerOnlyFile))
        throw EditLabError::exportError(QStringLiteral("The file could not be written."));
    std::atomic<bool> stop{false};
    std::exception_ptr mixFailure;
    QList<EditRenderer::ShortSource> shortSounds;
    QList<EditRenderer::ShortSource> shortClips;
    std::thread mixing([&] {
        try {
            shortSounds = writeMix(timeline, mix, sound, stop);
        } catch (...) {
            mixFailure = std::current_exception();
        }
    });
    const auto cleanUp = [&] {
        stop.store(true);
        if (mixing.joinable())
            mixing.join();
        removeQuietly(picture);
        removeQuietly(sound);
    };

    // Source frames are decoded on one thread and drawn on another, each stage four frames at most ahead of the
    // next, while this thread encodes. A frame that is one clip frame unchanged skips the drawing and goes to the
    // encoder in the decoder's YUV: the round trip through RGB would cost more than the drawing it saves. A frame
    // made only of such clip frames (mixed, scaled into place) and titles is drawn on their YUV planes.
    FrameQueue<DecodedFrame> decoded(4);
    FrameQueue<EncodedFrame> queue(4);
    std::exception_ptr decodeFailure;
    std::exception_ptr drawFailure;
    std::thread decoding;
    std::thread drawing;
    const auto stopDrawing = [&] {
        decoded.abandon();
        queue.abandon();
        if (decoding.joinable())
            decoding.join();
        if (drawing.joinable())
            drawing.join();
    };

    // The decoding thread asks the writer what it takes, so the writer outlives the threads even when this thread
    // fails: it is dropped only after they were joined.
    std::optional<Mp4Writer> writer;
    try {
        writer.emplace(picture, size.width, size.height, frameRate, false);
        decoding = std::thread([&] {
            try {
                ClipFrames clips(timeline);
                const EditLabCompositor planner = renderer.pictureOps() ? EditLabCompositor(renderer.pictureOps())
                                                                        : EditLabCompositor();
                for (qint64 frame = 0; frame < frames; ++frame) {
                    const Ticks time = outputFrameTime(frame, frameRate);
                    std::optional<DecodedFrame> next;
                    if (std::optional<DecodedPicture> asIs = pictureAsIs(clips, *plan, time, *writer))
                        next.emplace(std::move(*asIs));
                    else if (std::optional<PlanarSources> planar = planarSources(clips, planner, *plan, time, *writer))
                        next.emplace(std::move(*planar));
                    else
                        next.emplace(clips.at(*plan->content(), time));
                    if (!decoded.push(std::move(*next)))
                        break;
                }
                shortClips = clips.shortSources();
            } catch (...) {
                decodeFailure = std::current_exception();
            }
            decoded.close();
        });
        drawing = std::thread([&] {
            try {
                const EditLabCompositor compositor = renderer.pictureOps() ? EditLabCompositor(renderer.pictureOps())
                                                                           : EditLabCompositor();
                PlanarComposer planarComposer;
                for (qint64 frame = 0; frame < frames; ++frame) {
                    std::optional<DecodedFrame> next = decoded.pop();
                    if (!next)
                        break;
                    std::optional<EncodedFrame> ready;
                    if (auto *asIs = std::get_if<DecodedPicture>(&*next))
                        ready.emplace(std::move(*asIs));
                    else if (const auto *planar = std::get_if<PlanarSources>(&*next))
                        ready.emplace(composePlanar(planarComposer, *planar));
                    else
                        ready.emplace(compositor.compose(*plan, outputFrameTime(frame, frameRate),
                                                         std::get<SourceFrames>(*next)));
                    if (!queue.push(std::move(*ready)))
                        break;
                }
            } catch (...) {
                drawFailure = std::current_exception();
            }
            // A drawing that stopped early must not leave the decoder waiting for room.
            decoded.abandon();
            queue.close();
        });
        report(renderer, QStringLiteral("Rendering"), 0.0);
        auto nextReport = std::chrono::steady_clock::now() + kProgressInterval;
        qint64 written = 0;
        while (std::optional<EncodedFrame> frame = queue.pop()) {
            if (cancel.isCancelled())
                throw CancellationError();
            if (const auto *picture = std::get_if<DecodedPicture>(&*frame))
                writer->writeDecodedFrame(*picture);
            else
                writer->writeFrame(std::get<QImage>(*frame));
            ++written;
            if (std::chrono::steady_clock::now() >= nextReport) {
                report(renderer, QStringLiteral("Rendering"), double(written) / double(frames));
                nextReport += kProgressInterval;
            }
        }
        decoding.join();
        drawing.join();
        if (decodeFailure)
            std::rethrow_exception(decodeFailure);
        if (drawFailure)
            std::rethrow_exception(drawFailure);
        writer->finish();
        mixing.join();
        if (mixFailure)
            std::rethrow_exception(mixFailure);
    } catch (...) {
        stopDrawing();
        writer.reset();
        cleanUp();
        throw;
    }
    return shortClips + shortSounds;
}

void exportSpeech(const EditRenderer &renderer, const QString &to)
{
    EditRecipe recipe = renderer.recipe();
    recipe.music.reset();
    const EditRenderer speech(std::move(recipe), renderer.baseFolder());
    FileTimelineMedia media;
    const EditRenderer::Timeline timeline = speech.buildTimeline(media);
    if (existsOrLinks(to))
        throw EditLabError::exportError(QStringLiteral("The file could not be written."));
    const std::atomic<bool> stop{false};
    try {
        writeMix(timeline, speech.audioMix(timeline, {}, false), to, stop);
    } catch (...) {
        removeQuietly(to);
        throw;
    }
}

RenderSpace renderSpaceNeeded(const EditRecipe &recipe, Ticks duration)
{
    const RenderSize size = renderSizeOf(recipe);
    const double seconds = std::max(0.0, secondsFromTicks(duration));
    const double picture = double(size.width) * double(size.height) * renderFrameRateOf(recipe) * kPictureBitsPerPixel / 8;
    const double mix = double(ticksPerSecond) * kMixChannels * sizeof(float);
    const auto bytes = [&](double perSecond) {
        return qint64(std::min(seconds * perSecond, double(std::numeric_limits<qint64>::max() / 4)));
    };
    return {bytes(picture + mix), bytes(picture + kFilmSoundBytesPerSecond)};
}

namespace {

// Refuses a render whose scratch files and film would not fit, with a margin in proportion to them, in their folders'
// free space (both counted together when the folders share a disk), naming the space needed and, when some segments
// run past their clips (their held frames make the film longer), that they can be shortened. A folder whose space
// cannot be read is not held against the render.
void checkFreeSpace(const RenderSpace &needed, const QString &scratchFolder, const QString &outputFolder,
                    const std::function<std::optional<qint64>(const QString &folder)> &freeSpace,
                    bool segmentsPastClips)
{
    const auto withMargin = [](qint64 bytes) { return bytes + std::max(bytes / 10, kLeastFreeSpaceMargin); };
    // The nearest folder that exists: the output's folder may be made only later.
    const auto existing = [](QString folder) {
        while (!QFileInfo(folder).isDir() && QFileInfo(folder).path() != folder)
            folder = QFileInfo(folder).path();
        return folder;
    };
    const QString scratch = existing(scratchFolder);
    const QString output = existing(outputFolder);
    struct stat scratchStatus {};
    struct stat outputStatus {};
    const bool shared = ::stat(QFile::encodeName(scratch).constData(), &scratchStatus) == 0
                        && ::stat(QFile::encodeName(output).constData(), &outputStatus) == 0
                        && scratchStatus.st_dev == outputStatus.st_dev;
    QList<std::pair<QString, qint64>> checks;
    if (shared)
        checks.append({output, withMargin(needed.scratchBytes + needed.outputBytes)});
    else
        checks = {{scratch, withMargin(needed.scratchBytes)}, {output, withMargin(needed.outputBytes)}};
    for (const auto &[folder, bytes] : checks) {
        const std::optional<qint64> free = freeSpace(folder);
        if (!free || *free >= bytes)
            continue;
        const auto text = [](qint64 size) { return QLocale().formattedDataSize(size, 1, QLocale::DataSizeSIFormat); };
        throw EditLabError::exportError(EditLabTexts::format(segmentsPastClips
                ? QStringLiteral("The film needs about %@ of free space in %@, which has %@ free. Free some space "
                                 "there, or shorten the segments that run past their clips.")
                : QStringLiteral("The film needs about %@ of free space in %@, which has %@ free. Free some space "
                                 "there."),
            {text(bytes), shownPath(folder), text(std::max<qint64>(0, *free))}));
    }
}

} // namespace

EditRenderReport renderFilm(const EditRenderer &renderer, const QString &destination, const CancellationToken &cancel,
                            const FilmRenderSeams &seams, ShortSources shortSources)
{
    const QFileInfo target(destination);
    if (target.isDir() && !target.isSymLink())
        throw EditLabError::exportError(QStringLiteral("The file could not be written."));
    // The film must never take the place of a file it is made from, under whatever name it is reached.
    if (projectMediaAt(renderer.recipe(), renderer.baseFolder(), target.absoluteFilePath()))
        throw replacesProjectMediaError(destination);

    report(renderer, QStringLiteral("Building the timeline"));
    FileTimelineMedia media;
    const EditRenderer::Timeline timeline = renderer.buildTimeline(media);
    // What the timeline knows already is said before the long part starts.
    QStringList warnings;
    for (const EditRenderer::ShortSource &source : timeline.pastEnd) {
        const QString text = shortSourceWarning(source);
        if (!warnings.contains(text))
            warnings.append(text);
    }
    if (renderer.onWarning())
        for (const QString &text : std::as_const(warnings))
            renderer.onWarning()(text);

    const QString root = seams.scratchFolder.isEmpty() ? renderScratchRoot() : seams.scratchFolder;
    if (!makeOwnerOnlyFolder(root))
        throw EditLabError::exportError(QStringLiteral("The file could not be written."));
    checkFreeSpace(renderSpaceNeeded(renderer.recipe(), timeline.duration), root, target.absolutePath(),
                   seams.freeSpace ? seams.freeSpace : [](const QString &folder) -> std::optional<qint64> {
                       const QStorageInfo storage(folder);
                       return storage.isValid() ? std::optional(storage.bytesAvailable()) : std::nullopt;
                   },
                   !timeline.pastEnd.isEmpty());

    report(renderer, QStringLiteral("Listening for the voice"));
    const QList<double> curve = renderer.duckCurve(timeline);
    const AudioMixDescription mix = renderer.audioMix(timeline, curve, false);

    const RenderScratch scratch(root);
    const QString picture = scratch.filePath(QStringLiteral("picture.mp4"));
    const QString sound = scratch.filePath(QStringLiteral("sound.wav"));
    QString partial;
    const auto cleanUp = [&] {
        removeQuietly(picture);
        removeQuietly(sound);
        removeQuietly(partial);
    };

    try {
        const QList<EditRenderer::ShortSource> cutShort =
            seams.exportComposition ? seams.exportComposition(renderer, timeline, mix, picture, sound, cancel)
                                    : exportComposition(renderer, timeline, mix, picture, sound, cancel);
        cancel.throwIfCancelled();
        // A segment the project made longer than its source ran out where the timeline said it would: it is
        // named once, as the longer segment, and is no cut file.
        QStringList cutWarnings;
        for (const EditRenderer::ShortSource &source : cutShort) {
            const bool asked = std::any_of(timeline.pastEnd.cbegin(), timeline.pastEnd.cend(), [&](const auto &known) {
                return known.file == source.file && known.sound == source.sound;
            });
            if (!asked)
                cutWarnings.append(shortSourceWarning(source));
        }
        if (!cutWarnings.isEmpty() && shortSources == ShortSources::fail)
            throw EditLabError::exportError(cutWarnings.join(QLatin1Char('\n')));
        warnings += cutWarnings;

        QDir().mkpath(target.absolutePath());
        // A partial film of a killed render went with its scratch folder, by the note that names it; any other file
        // of that shape in the destination is someone else's (another render, from another home or another program).
        partial = partialFilmPath(target.absoluteFilePath(), scratch.id());
        scratch.notePartialFilm(partial);

        report(renderer, QStringLiteral("Measuring loudness"));
        const FileLoudness mixed = seams.measure(sound);
        cancel.throwIfCancelled();
        const std::optional<double> wanted = renderer.recipe().loudness;
        double gain = chosenGainDB(wanted, mixed.loudness);
        AudioRewriteOptions options;
        options.soundFrom = sound;
        options.cancel = cancel;
        if (std::abs(gain) <= kNoChangeBandDB && mixed.peakDB <= kPeakCeilingDB) {
            // Nothing to set: the mix is encoded as it stands, without the limiter.
            AudioRewriteOptions plain = options;
            plain.soundStage = [](float *, std::size_t) { return true; };
            seams.rewrite(picture, partial, 1.0f, kPeakCeiling, plain);
        } else {
            report(renderer, QStringLiteral("Setting loudness"));
            seams.rewrite(picture, partial, float(std::pow(10.0, gain / 20)), kPeakCeiling, options);
        }
        cancel.throwIfCancelled();
        FileLoudness final = seams.measure(partial);
        cancel.throwIfCancelled();

        // A film 0.3 LU off is on target: the distance of two decimal levels carries binary rounding.
        if (wanted && final.loudness && std::abs(*wanted - *final.loudness) > kSecondPassLU + 1e-9) {
            removeQuietly(partial);
            const double second = std::clamp(gain + *wanted - *final.loudness, -kGainLimitDB, kGainLimitDB);
            seams.rewrite(picture, partial, float(std::pow(10.0, second / 20)), kPeakCeiling, options);
            final = seams.measure(partial);
            cancel.throwIfCancelled();
            gain = second;
        }

        // The limiter holds the samples under the ceiling, but encoding lifts the signal between them: while the
        // film's true peak is over, the sound is made again under a ceiling lowered by the overshoot.
        double ceilingDB = kPeakCeilingDB;
        for (int pass = 0; pass < kPeakPasses && final.peakDB > kPeakCeilingDB + 1e-9; ++pass) {
            ceilingDB -= final.peakDB - kPeakCeilingDB + kPeakMarginDB;
            removeQuietly(partial);
            seams.rewrite(picture, partial, float(std::pow(10.0, gain / 20)), float(std::pow(10.0, ceilingDB / 20)),
                          options);
            final = seams.measure(partial);
            cancel.throwIfCancelled();
        }

        // Looked at again just before the film takes its place: the destination may have become a link meanwhile.
        if (projectMediaAt(renderer.recipe(), renderer.baseFolder(), target.absoluteFilePath()))
            throw replacesProjectMediaError(destination);
        // rename(2) puts the new film in place in one step and replaces a link itself, never what it points at.
        std::error_code failed;
        std::filesystem::rename(partial.toStdString(), target.absoluteFilePath().toStdString(), failed);
        if (failed)
            throw EditLabError::exportError(QStringLiteral("The file could not be written."));
        partial.clear();

        report(renderer, QStringLiteral("Done"), 1.0);
        EditRenderReport result;
        result.output = target.absoluteFilePath();
        result.duration = secondsFromTicks(timeline.duration);
        result.mixLoudness = mixed.loudness;
        result.finalLoudness = final.loudness;
        result.appliedGainDB = gain;
        result.finalPeakDB = final.peakDB;
        result.duckedSeconds = 0.1 * double(std::count_if(curve.begin(), curve.end(), [](double g) { return g < 0.99; }));
        result.warnings = warnings;
        cleanUp();
        return result;
    } catch (...) {
        cleanUp();
        // A step stopped by the cancellation fails in its own words; the render was stopped all the same.
        if (cancel.isCancelled())
            throw CancellationError();
        throw;
    }
}

} // namespace tessary::editlab
