// The FCPXML 1.10 writer, laid out byte for byte as the importers of our earlier exports have seen it, and the
// interchange scenes of a recipe's main track.

#include "Tessary/editlab/film/FilmInterchange.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessary::editlab {

namespace {

using FrameDuration = std::pair<qint64, qint64>;

// Frame counts beyond this are held at it (a length of about 2.9 million years at 60 fps).
constexpr double kLargestFrameCount = 1e14;

// The whole number of frames nearest `seconds` (halves away from zero); 0 for a length that is not a number.
qint64 frameCount(double seconds, FrameDuration duration)
{
    // Dividing by the length of one frame gives the count: 2.5 seconds at 1001/30000 is 74.93
    // frames, which rounds to 75.
    const double frames = seconds / (double(duration.first) / double(duration.second));
    // NaN has to be caught before the clamp, which would let it through to an integer conversion
    // with no defined result. An infinite length is not caught here and ends at the limit.
    if (std::isnan(frames))
        return 0;
    // The limit also protects timeText: 1e14 frames times 1001 is about 1e17, which still fits in
    // qint64.
    return qint64(std::round(std::clamp(frames, -kLargestFrameCount, kLargestFrameCount)));
}

// Starts with a space so that calls can be chained after a tag name. The value is inserted as it
// stands: free text must go through FilmInterchange::escaped first.
QString attribute(const char *name, const QString &value)
{
    return QLatin1Char(' ') + QLatin1StringView(name) + QStringLiteral("=\"") + value + QLatin1Char('"');
}

// Collects the pieces of one document while scenes are added in order. The resources come before
// the timeline in the output, yet are discovered while the timeline is built, so the parts wait in
// separate lists until fcpxmlDocument joins them. `sequenceDuration` must be set before the first
// addScene, as offsets, starts and lengths are counted in its frames.
struct Writer {
    FrameDuration sequenceDuration{1, 30};
    // Shared by formats and assets, which keeps their ids distinct within the document.
    qint64 counter = 0;
    // (width, height, frame duration) → id.
    QHash<QString, QString> formatIds;
    // File URL → id, so a file used by several clips is declared once.
    QHash<QString, QString> assetIds;
    QStringList formats;
    QStringList assets;
    QStringList eventClips;
    QStringList spine;
    // Where the next spine entry begins, in frames of the sequence.
    qint64 position = 0;

    QString nextId() { return QStringLiteral("r") + QString::number(++counter); }

    QString time(qint64 frames) const { return FilmInterchange::timeText(frames, sequenceDuration); }

    QString formatOf(const FilmInterchange::Clip &clip)
    {
        const FrameDuration duration = FilmInterchange::frameDuration(clip.fps);
        // The key uses the frame duration rather than the raw rate, so 29.97 and 29.971 at the
        // same size share one format, such as "1920x1080@1001/30000".
        const QString key = QStringLiteral("%1x%2@%3/%4").arg(clip.width).arg(clip.height).arg(duration.first).arg(
            duration.second);
        const auto found = formatIds.constFind(key);
        if (found != formatIds.constEnd())
            return *found;
        const QString id = nextId();
        formatIds.insert(key, id);
        formats.append(QStringLiteral("<format") + attribute("id", id)
                       + attribute("frameDuration", FilmInterchange::timeText(1, duration))
                       + attribute("width", QString::number(clip.width))
                       + attribute("height", QString::number(clip.height))
                       + attribute("colorSpace", QStringLiteral("1-1-1 (Rec. 709)")) + QStringLiteral("/>"));
        return id;
    }

    // Gives the id of the clip's file, declaring it on first use. The first clip seen for a file
    // settles the name, length, format and audio of its asset; later clips with the same file just
    // get the id.
    QString assetOf(const FilmInterchange::Clip &clip)
    {
        const QString url = QUrl::fromLocalFile(clip.file).toString(QUrl::FullyEncoded);
        const auto found = assetIds.constFind(url);
        if (found != assetIds.constEnd())
            return *found;
        // The format is resolved before the asset takes its number, so a new format gets the lower
        // id: r3 for the format, then r4 for the asset.
        const QString format = formatOf(clip);
        const QString id = nextId();
        assetIds.insert(url, id);
        // The asset's length is counted in the clip's own frames, not the sequence's: 4 seconds at
        // 25 fps is "100/25s" even in a 30 fps sequence.
        const FrameDuration own = FilmInterchange::frameDuration(clip.fps);
        QString tag = QStringLiteral("<asset") + attribute("id", id) + attribute("name", FilmInterchange::escaped(clip.name))
                    + attribute("start", QStringLiteral("0s"))
                    + attribute("duration", FilmInterchange::timeText(std::max<qint64>(0, frameCount(clip.duration, own)), own))
                    + attribute("hasVideo", QStringLiteral("1")) + attribute("videoSources", QStringLiteral("1"))
                    + attribute("format", format);
        if (clip.hasAudio) {
            tag += attribute("hasAudio", QStringLiteral("1")) + attribute("audioSources", QStringLiteral("1"))
                 + attribute("audioChannels", QStringLiteral("2")) + attribute("audioRate", QStringLiteral("48000"));
        }
        // One list entry spans three output lines. The outer indentation reaches just the first of
        // them, so the spaces before the inner tag are written here. The URL is escaped as well,
        // since percent-encoding can leave an ampersand as it is.
        assets.append(tag + QStringLiteral(">\n    <media-rep") + attribute("kind", QStringLiteral("original-media"))
                      + attribute("src", FilmInterchange::escaped(url)) + QStringLiteral("/>\n</asset>"));
        return id;
    }

    QString eventClip(const FilmInterchange::Clip &clip, const QString &asset) const
    {
        const FrameDuration own = FilmInterchange::frameDuration(clip.fps);
        const qint64 frames = frameCount(clip.duration, own);
        return QStringLiteral("<asset-clip") + attribute("ref", asset)
             + attribute("name", FilmInterchange::escaped(clip.name))
             + attribute("duration", FilmInterchange::timeText(frames < 1 ? 0 : frames, own))
             + attribute("audioRole", QStringLiteral("dialogue")) + QStringLiteral("/>");
    }

    // `name` must arrive already escaped and `markers` as finished markup. The offset is the place
    // in the sequence, taken from `position`, while `start` is the place within the clip.
    QString spineClip(const QString &asset, const QString &name, qint64 start, qint64 length,
                      const QString &markers) const
    {
        return QStringLiteral("<asset-clip") + attribute("ref", asset) + attribute("offset", time(position))
             + attribute("name", name) + attribute("start", time(start)) + attribute("duration", time(length))
             + attribute("tcFormat", QStringLiteral("NDF")) + attribute("audioRole", QStringLiteral("dialogue"))
             + QLatin1Char('>') + markers + QStringLiteral("</asset-clip>");
    }

    QString markersOf(const QList<FilmInterchange::Line> &lines) const
    {
        QString markers;
        for (qsizetype j = 0; j < lines.size(); ++j) {
            const FilmInterchange::Line &line = lines[j];
            const QString value = line.speaker.isEmpty() ? line.text : line.speaker + QStringLiteral(": ") + line.text;
            // Markers stand half a second apart from zero, in line order: at 30 fps the first
            // three start at frames 0, 15 and 30. Each lasts one frame.
            markers += QStringLiteral("<marker")
                     + attribute("start", time(std::max<qint64>(0, frameCount(double(j) * 0.5, sequenceDuration))))
                     + attribute("duration", time(1)) + attribute("value", FilmInterchange::escaped(value))
                     + QStringLiteral("/>");
        }
        return markers;
    }

    // Appends one scene to the spine and its takes to the event. The scene must have at least one
    // take, which fcpxmlDocument checks before calling.
    void addScene(const FilmInterchange::Scene &scene)
    {
        const QString markers = markersOf(scene.lines);
        const FilmInterchange::Clip &first = scene.takes.front();
        // Without windows the scene runs over the whole first take.
        const QList<StoryboardCut> windows =
            scene.windows.isEmpty() ? QList<StoryboardCut>{StoryboardCut{0, first.duration}} : scene.windows;
        const QString title = FilmInterchange::escaped(scene.title);
        for (qsizetype k = 0; k < windows.size(); ++k) {
            const qint64 start = std::max<qint64>(0, frameCount(windows[k].start, sequenceDuration));
            const qint64 end = std::max<qint64>(0, frameCount(windows[k].end, sequenceDuration));
            // At least one frame, even for an empty or reversed window, so every window moves the
            // timeline on. At 30 fps a window from 2 to 5 seconds gives start 60, end 150 and
            // length 90.
            const qint64 length = std::max<qint64>(1, end - start);
            // Limits the window to what a take still has after `start`. With start 60 and length
            // 90, a take of 120 frames gives 60, and one of 45 frames, which ends before the
            // start, gives the minimum of 1.
            const auto clipLength = [&](const FilmInterchange::Clip &take) {
                const qint64 total = std::max<qint64>(0, frameCount(take.duration, sequenceDuration));
                return total - start < 1 ? qint64(1) : std::min(total - start, length);
            };
            // Takes become alternatives in one audition only when the scene has a single window;
            // with several windows the first take alone is cut into the spine.
            if (windows.size() == 1 && scene.takes.size() > 1) {
                QString audition = QStringLiteral("<audition") + attribute("offset", time(position)) + QLatin1Char('>');
                for (qsizetype t = 0; t < scene.takes.size(); ++t) {
                    const FilmInterchange::Clip &take = scene.takes[t];
                    // `position` does not move inside this loop, so all takes share the audition's
                    // offset. The lines' markers go on the first take.
                    audition += QLatin1Char('\n') + QString(16, QLatin1Char(' '))
                              + spineClip(assetOf(take), title, start, clipLength(take), t == 0 ? markers : QString());
                }
                audition += QLatin1Char('\n') + QString(12, QLatin1Char(' ')) + QStringLiteral("</audition>");
                spine.append(audition);
            } else {
                // Parts of a divided scene are numbered from 1: "Scene 2 · 1", "Scene 2 · 2".
                const QString name = windows.size() == 1
                                       ? title
                                       : title + QStringLiteral(" \u00B7 ") + QString::number(k + 1);
                spine.append(spineClip(assetOf(first), name, start, clipLength(first), k == 0 ? markers : QString()));
            }
            // Moves on by the window's length, not by the possibly shorter clipLength, so the next
            // entry's offset does not depend on how long a take is.
            position += length;
        }
        // Every take is listed in the event, including those that a scene with several windows
        // leaves out of the spine.
        for (const FilmInterchange::Clip &take : scene.takes)
            eventClips.append(eventClip(take, assetOf(take)));
    }
};

// Pads just the start of the string; line breaks inside it get no indentation.
QString indented(int spaces, const QString &line)
{
    return QString(spaces, QLatin1Char(' ')) + line;
}

} // namespace

FrameDuration FilmInterchange::frameDuration(double fps)
{
    // The fractional rates are tested before rounding, which would turn 23.976 into 24. The
    // tolerance accepts 23.98 as well, but not 24, which is 0.024 away and becomes 1/24.
    if (std::abs(fps - 23.976) < 0.01)
        return {1001, 24000};
    if (std::abs(fps - 29.97) < 0.01)
        return {1001, 30000};
    if (std::abs(fps - 59.94) < 0.01)
        return {1001, 60000};
    // A rate that is not a number, or beyond any real one, counts as 1.
    const double whole = std::isfinite(fps) ? std::round(std::clamp(fps, 1.0, 1e6)) : 1;
    // The lower bound of 1 keeps the divisor above zero: a rate of 0 gives 1/1.
    return {1, qint64(whole)};
}

QString FilmInterchange::timeText(qint64 frames, FrameDuration duration)
{
    if (frames == 0)
        return QStringLiteral("0s");
    // The fraction is not reduced: 90 frames at 1001/30000 give "90090/30000s", and 30 frames at
    // 1/30 give "30/30s" rather than "1s".
    return QString::number(frames * duration.first) + QLatin1Char('/') + QString::number(duration.second)
         + QLatin1Char('s');
}

// Makes text fit for a double-quoted XML attribute. Characters that XML 1.0 does not allow are
// dropped rather than replaced, so the result can be shorter than the input.
QString FilmInterchange::escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A complete surrogate pair is one character beyond U+FFFF and is copied whole. It has to
        // be handled before the next test, which drops surrogates standing alone.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        switch (u) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\n':
        case u'\r':
            // An attribute value stays on one line; a carriage return followed by a newline
            // becomes two spaces.
            out += QLatin1Char(' ');
            break;
        case u'\t':
            out += c;
            break;
        default:
            // Drops the remaining control characters; tab, newline and carriage return have their
            // own cases above.
            if (u >= 0x20)
                out += c;
            break;
        }
    }
    return out;
}

QString FilmInterchange::fcpxmlDocument(const QString &title, const QList<Scene> &scenes)
{
    // The first take of the first scene sets the frame rate and format of the sequence, so without
    // it the result is an empty string.
    if (scenes.isEmpty() || scenes.front().takes.isEmpty())
        return {};
    Writer writer;
    const Clip &opening = scenes.front().takes.front();
    writer.sequenceDuration = frameDuration(opening.fps);
    // Asked for before any scene is added, so the sequence's format is the first resource and gets
    // the id r1.
    const QString sequenceFormat = writer.formatOf(opening);
    // All scenes are added before any line is written, because the resources and the total
    // duration near the top depend on them.
    for (const Scene &scene : scenes) {
        if (!scene.takes.isEmpty())
            writer.addScene(scene);
    }

    const QString name = escaped(title);
    QStringList lines;
    lines.append(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    lines.append(QStringLiteral("<!DOCTYPE fcpxml>"));
    lines.append(QStringLiteral("<fcpxml version=\"1.10\">"));
    lines.append(indented(4, QStringLiteral("<resources>")));
    for (const QString &format : std::as_const(writer.formats))
        lines.append(indented(8, format));
    for (const QString &asset : std::as_const(writer.assets))
        lines.append(indented(8, asset));
    lines.append(indented(4, QStringLiteral("</resources>")));
    lines.append(indented(4, QStringLiteral("<library>")));
    lines.append(indented(8, QStringLiteral("<event") + attribute("name", name) + QLatin1Char('>')));
    for (const QString &clip : std::as_const(writer.eventClips))
        lines.append(indented(12, clip));
    lines.append(indented(12, QStringLiteral("<project") + attribute("name", name) + QLatin1Char('>')));
    // By now `position` is the sum of all window lengths, which is the duration of the sequence.
    lines.append(indented(16, QStringLiteral("<sequence") + attribute("format", sequenceFormat)
                                  + attribute("duration", writer.time(writer.position))
                                  + attribute("tcStart", QStringLiteral("0s")) + attribute("tcFormat", QStringLiteral("NDF"))
                                  + attribute("audioLayout", QStringLiteral("stereo"))
                                  + attribute("audioRate", QStringLiteral("48k")) + QLatin1Char('>')));
    lines.append(indented(20, QStringLiteral("<spine>")));
    // The first entry is indented by 24 and later ones by 12; evening this out would change the
    // bytes of the output.
    for (qsizetype i = 0; i < writer.spine.size(); ++i)
        lines.append(indented(i == 0 ? 24 : 12, writer.spine[i]));
    lines.append(indented(20, QStringLiteral("</spine>")));
    lines.append(indented(16, QStringLiteral("</sequence>")));
    lines.append(indented(12, QStringLiteral("</project>")));
    lines.append(indented(8, QStringLiteral("</event>")));
    lines.append(indented(4, QStringLiteral("</library>")));
    lines.append(QStringLiteral("</fcpxml>"));
    return lines.join(QLatin1Char('\n'));
}

// Turns segments into scenes with one take each and no lines, so addScene writes neither auditions
// nor markers for them. Neighbouring segments with the same scene and file become several windows
// of one scene.
QList<FilmInterchange::Scene> FilmInterchange::interchangeScenes(const EditRecipe &recipe,
                                                                 const QHash<QString, Clip> &clips)
{
    QList<Scene> scenes;
    QString currentKey;
    for (const EditRecipe::Segment &segment : recipe.segments) {
        // A segment whose file has no clip is passed over without touching `currentKey`, so
        // matching segments on either side of it still join.
        const auto found = clips.constFind(segment.file);
        if (found == clips.constEnd())
            continue;
        const Clip &clip = *found;
        // The window is held within the clip: for a clip of 8 seconds, a segment from -1 to 12
        // gives 0 to 8, and one without an end runs to 8.
        const double start = std::max(segment.start.value_or(0), 0.0);
        const double end = std::min(clip.duration, segment.end.value_or(clip.duration));
        const StoryboardCut window{start, end};
        // Both parts matter: the same scene with another file starts a new entry. A segment
        // without a scene has an empty key and is not joined to its neighbours.
        const QString key = segment.scene ? *segment.scene + QLatin1Char('|') + segment.file : QString();
        if (segment.scene && key == currentKey && !scenes.isEmpty()) {
            scenes.last().windows.append(window);
            continue;
        }
        currentKey = key;
        Scene scene;
        // Numbers count the scenes produced, starting at 1, so skipped or joined segments leave no
        // gaps.
        scene.number = int(scenes.size()) + 1;
        scene.title = QStringLiteral("Scene ") + QString::number(scene.number);
        scene.takes = {clip};
        scene.windows = {window};
        scenes.append(scene);
    }
    return scenes;
}

} // namespace tessary::editlab
