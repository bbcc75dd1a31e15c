/*
 * Works out what a scene's narration row shows and allows, and what the preview of that scene
 * plays at a given moment. The geometry rests on largestOffset: shownOffset and draggedOffset cap
 * with it, and narrationBar scales the result to pixels. The status text and its tone are derived
 * separately from the same take, so a new state has to be added to both. For the preview,
 * narrationPreviewRequest gathers the take and the film's levels, and narrationPreviewTick expects
 * back the speaking flag of its previous result, because nothing is remembered here between calls.
 */
#include "Tessary/narration/NarrationLaneRules.h"

#include "Tessary/narration/FilmNarration.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/ui/NamedColors.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

QString looked(const std::function<QString(const QString &)> &text, const QString &english)
{
    return text ? text(english) : english;
}

double lengthOf(const SceneNarration &take)
{
    return take.duration.value_or(0);
}

// A quarter of a second of overrun is tolerated: in a scene of 8 s a take of 8.2 s passes and one
// of 8.3 s is too long. An unknown length is not too long.
bool tooLong(double scene, const SceneNarration &take)
{
    return take.duration && *take.duration > scene + 0.25;
}

bool outOfDate(const SceneNarration &take)
{
    return take.status == QStringLiteral("stale_text") || take.stale;
}

bool failed(const SceneNarration &take)
{
    return take.status == QStringLiteral("failed") || take.error.has_value();
}

QString seconds(double value, int decimals)
{
    return QString::number(value, 'f', decimals) + u's';
}

} // namespace

double sceneSeconds(int duration)
{
    return std::max(1.0, double(duration));
}

double largestOffset(double scene, const SceneNarration &take)
{
    return take.duration ? std::max(0.0, scene - *take.duration) : scene;
}

double shownOffset(double scene, const SceneNarration &take, std::optional<double> dragged)
{
    // The cap matters when a stored offset no longer fits: in a scene of 8 s a take of 6 s stored
    // at 3 s is shown at 2 s.
    return std::min(largestOffset(scene, take), dragged.value_or(take.offset));
}

bool isBusyTake(const SceneNarration &take)
{
    return take.status == QStringLiteral("processing") || take.status == QStringLiteral("pending")
        || take.status == QStringLiteral("queued");
}

bool isTrackSlice(const SceneNarration &take)
{
    return take.source == QStringLiteral("master_slice");
}

bool canDrag(double scene, const SceneNarration &take)
{
    // A take that exactly fills the scene leaves 0 and stays where it is.
    const double room = take.duration ? scene - *take.duration : scene;
    return room > 0 && take.url.has_value() && !isBusyTake(take) && !isTrackSlice(take);
}

double draggedOffset(double scene, const SceneNarration &take, double x, double width)
{
    // The floor of 1 avoids dividing by the width of a track not laid out yet. With x 50 on a
    // width of 200 and a scene of 8 s, t is 2; a take of 2 s then starts at 1.
    const double t = x / std::max(width, 1.0) * scene;
    const double half = lengthOf(take) / 2;
    return std::min(largestOffset(scene, take), std::max(0.0, t - half));
}

std::optional<double> droppedOffset(const SceneNarration &take, double dragged)
{
    // The 1e-9 absorbs binary rounding, so a move of 0.05 s exactly still counts as no move.
    if (!std::isfinite(dragged) || std::abs(dragged - take.offset) <= 0.05 + 1e-9)
        return std::nullopt;
    return std::round(dragged * 100) / 100;
}

std::optional<NarrationBar> narrationBar(double scene, const SceneNarration &take, double shown, double width)
{
    if (!take.url)
        return std::nullopt;
    const double scale = width / scene;
    // The lower bound shrinks with a track narrower than 4 pixels, since std::clamp needs its
    // bounds in order. At 50 pixels a second a take of 2 s is 100 wide, and one of unknown length
    // gets the 4.
    const double barWidth = std::clamp(lengthOf(take) * scale, std::min(4.0, width), width);
    return NarrationBar{std::min(shown * scale, width - 4), barWidth};
}

QString narrationStatusText(double scene, const SceneNarration &take, double shown,
    const std::function<QString(const QString &)> &text)
{
    // The order decides: a slice shows its length whatever its status, and a take being voiced
    // again reads as voicing even if it still carries an error.
    if (isTrackSlice(take))
        return seconds(lengthOf(take), 0);
    if (isBusyTake(take))
        return looked(text, QStringLiteral("voicing…"));
    if (failed(take))
        return looked(text, QStringLiteral("failed"));
    if (!take.url)
        return looked(text, QStringLiteral("to voice"));
    QString status = seconds(lengthOf(take), 1);
    // The same 0.05 s that droppedOffset treats as no move is not worth showing.
    if (shown > 0.05)
        status += QStringLiteral(" · +") + seconds(shown, 1);
    if (tooLong(scene, take))
        status += QStringLiteral(" · ")
            + looked(text, QStringLiteral("%@ too long")).replace(QLatin1String("%@"), seconds(lengthOf(take) - scene, 1));
    if (outOfDate(take))
        status += QStringLiteral(" · ") + looked(text, QStringLiteral("out of date"));
    return status;
}

NarrationStatusTone narrationStatusTone(double scene, const SceneNarration &take)
{
    if (failed(take))
        return NarrationStatusTone::failed;
    if (tooLong(scene, take) || outOfDate(take))
        return NarrationStatusTone::warning;
    return NarrationStatusTone::good;
}

QColor narrationStatusColor(NarrationStatusTone tone, ColorScheme scheme)
{
    QColor color = namedColor(NamedColor::appMint, scheme);
    switch (tone) {
    case NarrationStatusTone::failed:
        color = namedColor(NamedColor::appCoral, scheme);
        break;
    case NarrationStatusTone::warning:
        color = QColor(245, 158, 11);
        break;
    case NarrationStatusTone::good:
        break;
    }
    // Small text on the lane's own tint, a little darker than the window: a margin over the usual 4.5:1 keeps the
    // smoothed edges of the letters legible too.
    if (scheme == ColorScheme::light)
        color = legibleTextColor(color, namedColor(NamedColor::appBackground, scheme), 6.0);
    return color;
}

// Play and pause are asked for on a change of `speaking`, so a running voice is not restarted at
// each tick. With offset 2 and length 3 the window is 2 to 5.15: a first tick at 2.03 starts the
// voice at 0.03, and the one at or past 5.15 pauses it.
NarrationPreviewTick narrationPreviewTick(const NarrationPreviewTake &take, double t, std::optional<double> clipDuration,
    bool speaking)
{
    NarrationPreviewTick tick;
    tick.speaking = speaking;
    // A track slice has no window: it starts at the clip's own time and runs until the loop.
    if (take.fromTrack) {
        if (!speaking) {
            tick.speaking = true;
            tick.playVoiceAt = std::max(0.0, t);
        }
    } else if (t >= take.offset) {
        const bool inWindow = t < take.offset + take.voiceLength + kVoiceTail;
        if (inWindow != speaking) {
            tick.speaking = inWindow;
            if (inWindow)
                tick.playVoiceAt = std::max(0.0, t - take.offset);
            else
                tick.pauseVoice = true;
        }
    } else if (speaking) {
        tick.speaking = false;
        tick.pauseVoice = true;
    }
    tick.clipVolume = tick.speaking ? take.duck : 1.0;
    // The loop overrides the decisions above, dropping a start asked for in this same tick. With
    // speaking false, the next pass of the clip starts the voice afresh.
    if (clipDuration && std::isfinite(*clipDuration) && t >= *clipDuration - kLoopMargin) {
        tick.loop = true;
        tick.playVoiceAt.reset();
        tick.pauseVoice = true;
        tick.speaking = false;
    }
    return tick;
}

QString narrationPreviewCaption(double volume, double duck, double offset, const std::function<QString(const QString &)> &text)
{
    QString caption = looked(text, QStringLiteral("Voice %lld%% · scene %lld%% under it · in at %.1fs"));
    // The doubled signs are set aside so that filling in the numbers cannot match part of them;
    // they come back as single ones at the end.
    caption.replace(QLatin1String("%%"), QStringLiteral("\u0001"));
    // The search finds the first place still unfilled, so the volume must be filled before the
    // duck.
    caption.replace(caption.indexOf(QLatin1String("%lld")), 4, QString::number(qint64(std::round(volume * 100))));
    caption.replace(caption.indexOf(QLatin1String("%lld")), 4, QString::number(qint64(std::round(duck * 100))));
    caption.replace(QLatin1String("%.1f"), QString::number(offset, 'f', 1));
    caption.replace(QStringLiteral("\u0001"), QStringLiteral("%"));
    return caption;
}

QString narrationVoiceAloneCaption(double volume, const std::function<QString(const QString &)> &text)
{
    QString caption = looked(text, QStringLiteral("Voice %lld%% · no shot yet: the take plays alone"));
    caption.replace(QLatin1String("%lld"), QString::number(qint64(std::round(volume * 100))));
    caption.replace(QLatin1String("%%"), QStringLiteral("%"));
    return caption;
}

double narrationVoiceVolume(double volume)
{
    return std::clamp(volume, 0.0, 1.0);
}

std::optional<NarrationPreviewRequest> narrationPreviewRequest(const QString &storyboardID,
    const StoryboardScene &scene, const FilmNarration &film, double shown)
{
    const SceneNarration &take = scene.narration;
    if (!take.url)
        return std::nullopt;
    NarrationPreviewRequest request;
    request.storyboardID = storyboardID;
    request.sceneUID = scene.uid;
    request.video = scene.videoURL;
    request.voice = *take.url;
    request.take.offset = shown;
    request.take.voiceLength = take.duration.value_or(0);
    request.take.fromTrack = isTrackSlice(take);
    // A duck of 0 makes the tick silence the clip while the voice speaks.
    request.take.duck = !request.take.fromTrack && film.mix != QLatin1String("only") ? film.duck : 0;
    request.volume = film.volume;
    return request;
}

std::optional<QUrl> narrationPlayableURL(const QUrl &url, const QString &clipsFolder)
{
    if (!url.isValid())
        return std::nullopt;
    // A web address as every media link of the program: https with a host, or plain http to this computer.
    if (!url.isLocalFile())
        return httpsURL(url);
    if (clipsFolder.isEmpty())
        return std::nullopt;
    // The file as it really lies (links followed, ".." gone) must be inside the copies' folder.
    const QString folder = QFileInfo(clipsFolder).canonicalFilePath();
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // A path that does not exist resolves to an empty string. The added slash keeps a sibling such
    // as "clips-old" from passing as "clips".
    if (folder.isEmpty() || file.isEmpty() || !file.startsWith(folder + QLatin1Char('/')))
        return std::nullopt;
    return QUrl::fromLocalFile(file);
}

} // namespace tessary
