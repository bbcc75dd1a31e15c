// Short stretches played for the inspector's previews, jumps between edits, the preview frame, the film's frame
// shape and the media in use.

#include "Tessary/editlab/document/EditLabDocument.h"

#include "Tessary/editlab/document/EditLabMediaJobs.h"
#include "Tessary/editlab/preview/EditLabPreview.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/editlab/render/PictureOps.h"
#include "Tessary/editlab/render/RenderSize.h"
#include "Tessary/editlab/render/WorkImage.h"
#include "Tessary/platform/async/Sleeper.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tessary::editlab {

using items::itemAt;

namespace {

// A stretch waits this long before it plays, so a run of quick changes in the inspector plays only the last one.
constexpr std::chrono::milliseconds kStretchDelay{450};
// For an item long enough, the "out" preview starts this many seconds before the item ends;
// kPreviewLength is 0.1 longer, so playback runs slightly past the end.
constexpr double kOutPreviewLead = 1.2;
constexpr double kLoopPreviewLength = 2.5;
constexpr double kPreviewLength = 1.3;
constexpr double kTransitionLead = 1.2;
// Twice kTransitionLead, so the cut falls in the middle of the stretch unless it lies near the
// start of the film.
constexpr double kTransitionPreviewLength = 2.4;
constexpr double kEditJumpSlack = 0.01;
// Playing this close to the end starts from the beginning.
constexpr double kEndSlack = 0.05;
constexpr double kScrubToleranceFrames = 2;
// The moment an effect preview shows, whatever the recipe asks of the effect.
constexpr qint64 kEffectPreviewFrame = 3;
constexpr double kEffectPreviewIntensity = 0.7;
constexpr double kEffectPreviewElapsed = 0.2;

} // namespace

// The document is held weakly and the sleeper strongly, because the document may be destroyed
// during either wait. That is why both self and the token are checked after each wait, before any
// member is touched.
void EditLabDocument::playStretch(double start, double duration)
{
    std::shared_ptr<Sleeper> sleeper = m_environment.sleeper;
    QPointer<EditLabDocument> self(this);
    // The sleep takes whole milliseconds, so 1.3 s becomes 1300. A negative or NaN duration ends
    // as 0, because std::max keeps its first argument when the comparison is false.
    const auto length = std::chrono::milliseconds(qint64(std::llround(std::max(0.0, duration) * 1000)));
    m_stretchTask.start([sleeper, self, start, length](CancellationToken token) -> QCoro::Task<> {
        QCoro::Task<> waiting = sleeper->sleepFor(kStretchDelay, token);
        co_await std::move(waiting);
        if (!self || token.isCancelled())
            co_return;
        self->seek(start);
        self->m_preview->play();
        QCoro::Task<> playing = sleeper->sleepFor(length, token);
        co_await std::move(playing);
        // A cancelled stretch leaves without pausing, so its old timer cannot stop playback that
        // something else has started since.
        if (!self || token.isCancelled())
            co_return;
        self->m_preview->pause();
    });
}

void EditLabDocument::scrub(double seconds)
{
    // NaN is handled apart because it would slip through the clamp unpredictably; infinities are
    // simply clamped to the start or the end of the film.
    const double time = std::isnan(seconds) ? 0 : std::max(0.0, std::min(m_totalDuration, seconds));
    if (time != m_currentTime) {
        m_currentTime = time;
        emit previewChanged();
    }
    // The tolerance is passed in seconds: at 25 frames a second it is 2 / 25 = 0.08. The seek is
    // sent even when the stored time did not change.
    m_preview->seek(time, kScrubToleranceFrames / renderFrameRateOf(m_recipe));
}

void EditLabDocument::step(qint64 frames)
{
    m_preview->pause();
    // A negative count steps back: at 25 frames a second, -3 from 2.0 s asks for 1.88 s. Pausing
    // first keeps the playhead from running on while the new time is worked out.
    seek(m_currentTime + double(frames) / renderFrameRateOf(m_recipe));
}

void EditLabDocument::togglePlayback()
{
    if (m_isPlaying) {
        m_preview->pause();
        return;
    }
    if (m_currentTime >= m_totalDuration - kEndSlack)
        seek(0);
    m_preview->play();
}

// Finds the item's start and length on the film's timeline, then hands a short part of it to
// playStretch. A stale index, or a kind of selection with no time span handled here, plays
// nothing.
void EditLabDocument::previewAnimation(const EditLabSelection &item, const QString &phase)
{
    double start = 0;
    double length = 0;
    switch (item.kind()) {
    case EditLabSelection::Kind::segment:
        if (item.index() < 0 || item.index() >= m_placements.size())
            return;
        start = m_placements.at(item.index()).start;
        length = m_placements.at(item.index()).duration;
        break;
    case EditLabSelection::Kind::layer:
        if (const auto *layer = itemAt(m_recipe.layers, item.index())) {
            start = layer->at;
            length = layerLength(*layer);
            break;
        }
        return;
    case EditLabSelection::Kind::overlay:
        if (const auto *overlay = itemAt(m_recipe.overlays, item.index())) {
            start = overlay->start;
            length = overlay->duration;
            break;
        }
        return;
    default:
        return;
    }
    const bool out = phase == QStringLiteral("out");
    const bool loop = phase == QStringLiteral("loop");
    // An item at 10 s lasting 5 s starts its "out" preview at 13.8 s. One shorter than the lead
    // starts at its own beginning, since the maximum stops the preview reaching back before the
    // item.
    const double from = out ? std::max(start, start + length - kOutPreviewLead) : start;
    // The item's own length caps the stretch: a loop on a 2 s item plays 2 s, not 2.5. A phase
    // other than "out" or "loop" is played like an entrance.
    playStretch(from, std::min(loop ? kLoopPreviewLength : kPreviewLength, length));
}

void EditLabDocument::previewTransition(qsizetype index)
{
    if (index < 0 || index >= m_placements.size())
        return;
    const double cut = m_placements.at(index).start + m_placements.at(index).duration;
    // A cut at 6 s plays from 4.8 to 7.2 s. A cut at 0.5 s starts at 0 and still plays the full
    // length, so more of it follows the cut.
    playStretch(std::max(0.0, cut - kTransitionLead), kTransitionPreviewLength);
}

void EditLabDocument::jumpToEdit(bool forward)
{
    const double t = m_currentTime;
    // The edit points are the film's start and the end of each placement. The search below relies
    // on the placements being in time order, so that the points ascend.
    QList<double> points{0};
    for (const EditRecipe::Placement &placement : m_placements)
        points.append(placement.start + placement.duration);
    std::optional<double> target;
    // Forward stops at the first later point, while backward keeps overwriting the target until
    // the last earlier one remains. With points 0, 4 and 9 and the playhead at 4, forward gives 9
    // and backward gives 0; the slack keeps a rounded 4.0 from finding itself again.
    for (const double point : points) {
        if (forward && point > t + kEditJumpSlack) {
            target = point;
            break;
        }
        if (!forward && point < t - kEditJumpSlack)
            target = point;
    }
    if (target)
        seek(*target);
}

std::optional<QImage> EditLabDocument::previewSource() const
{
    const double t = m_currentTime;
    qsizetype index = 0;
    for (qsizetype i = 0; i < m_placements.size(); ++i) {
        // The end is exclusive, so a time exactly on a cut belongs to the clip after it. Where
        // placements overlap, the earlier one in the list wins, and with no match the index stays
        // 0.
        if (m_placements.at(i).start <= t && t < m_placements.at(i).start + m_placements.at(i).duration) {
            index = i;
            break;
        }
    }
    if (index >= m_recipe.segments.size())
        return std::nullopt;
    const EditRecipe::Segment &segment = m_recipe.segments.at(index);
    const QList<EditLabThumbnail> thumbnails = m_thumbnails.value(segment.file);
    if (thumbnails.isEmpty())
        return std::nullopt;
    double sourceTime = segment.start.value_or(0);
    // Film time becomes time in the source file: a segment starting at 2 s in its file, placed at
    // 10 s with speed 2, gives 2 + 3 * 2 = 8 s for a playhead at 13 s.
    if (index < m_placements.size())
        sourceTime += (t - m_placements.at(index).start) * segmentSpeed(segment);
    const EditLabThumbnail *nearest = &thumbnails.first();
    for (const EditLabThumbnail &thumbnail : thumbnails) {
        // The strict comparison keeps the earlier thumbnail in the list on a tie. The pointer
        // stays valid because the local list outlives the loop and is not modified.
        if (std::abs(thumbnail.time - sourceTime) < std::abs(nearest->time - sourceTime))
            nearest = &thumbnail;
    }
    return nearest->picture;
}

// The look and effect previews share this one cache, so a key must identify the picture wanted
// across both; the drawing itself is not compared, and a known key returns its stored picture
// without calling draw.
std::optional<QImage> EditLabDocument::cachedPreview(const QString &key,
                                                    const std::function<QImage(const QImage &source)> &draw)
{
    const std::optional<QImage> source = previewSource();
    if (!source || source->isNull())
        return std::nullopt;
    // Stored pictures hold for one source frame only. When the playhead reaches a different
    // thumbnail, the map and the order list are emptied together, which keeps them describing the
    // same keys.
    if (m_previewCacheSource != source->cacheKey()) {
        m_previewCache.clear();
        m_previewCacheOrder.clear();
        m_previewCacheSource = source->cacheKey();
    }
    const auto found = m_previewCache.constFind(key);
    if (found != m_previewCache.constEnd())
        return found.value();
    QImage drawn = draw(*source);
    // A failed drawing is not stored, so the next request tries again.
    if (drawn.isNull())
        return std::nullopt;
    // The library asks for every preset's picture on every redraw; the oldest pictures make room for new ones.
    if (m_previewCacheOrder.size() >= kPreviewCacheCapacity)
        m_previewCache.remove(m_previewCacheOrder.takeFirst());
    m_previewCache.insert(key, drawn);
    m_previewCacheOrder.append(key);
    return drawn;
}

std::optional<QImage> EditLabDocument::lookPreview(const QString &key, const EditRecipe::Look &look)
{
    const std::shared_ptr<const PictureOps> ops = m_environment.pictureOps;
    const QString folder = baseFolder();
    // The callback runs before cachedPreview returns, which is why it may capture locals by
    // reference. Without picture operations the unaltered frame is returned and cached.
    return cachedPreview(key, [&](const QImage &source) {
        WorkImage picture = workImageOf(source);
        if (ops)
            ops->look(picture, look, folder);
        return imageOf(picture, source.rect());
    });
}

std::optional<QImage> EditLabDocument::effectPreview(const QString &key, const QString &kind)
{
    const std::shared_ptr<const PictureOps> ops = m_environment.pictureOps;
    const qint64 renderHeight = m_recipe.output && m_recipe.output->height ? *m_recipe.output->height : 1080;
    return cachedPreview(key, [&](const QImage &source) {
        WorkImage picture = workImageOf(source);
        if (ops) {
            // The small picture shows the effect as the film would: its blur radii and cells shrink with it.
            const std::shared_ptr<const PictureOps> scaled =
                ops->atPixelScale(double(source.height()) / double(std::max<qint64>(renderHeight, 1)));
            (scaled ? *scaled : *ops)
                .effect(kind, picture, kEffectPreviewFrame, kEffectPreviewIntensity, kEffectPreviewElapsed);
        }
        return imageOf(picture, source.rect());
    });
}

QString EditLabDocument::outputAspectText() const
{
    const qint64 width = m_recipe.output && m_recipe.output->width ? *m_recipe.output->width : 1920;
    const qint64 height = m_recipe.output && m_recipe.output->height ? *m_recipe.output->height : 1080;
    qint64 divisor = std::gcd(width, height);
    // The greatest common divisor is 0 when both sides are 0, and dividing by it would crash.
    if (divisor < 2)
        divisor = 1;
    const QString ratio = QString::number(width / divisor) + u':' + QString::number(height / divisor);
    static const QStringList known{QStringLiteral("16:9"), QStringLiteral("9:16"), QStringLiteral("1:1"),
                                   QStringLiteral("4:5"),  QStringLiteral("4:3"),  QStringLiteral("3:4"),
                                   QStringLiteral("21:9"), QStringLiteral("2:1"),  QStringLiteral("64:27")};
    // 1920 x 1080 reduces to 16:9, and 2560 x 1080 to 64:27, which is shown under its customary
    // name 21:9. A ratio outside the list, such as 3440 x 1440 at 43:18, is shown as its pixel
    // size instead.
    if (known.contains(ratio))
        return ratio == QStringLiteral("64:27") ? QStringLiteral("21:9") : ratio;
    return QString::number(width) + QChar(0x00D7) + QString::number(height);
}

// The path is taken by value because the coroutine can outlive the caller's string. A failed
// probe, or a size with a side of zero or less, leaves the output as it was.
QCoro::Task<> EditLabDocument::matchOutputToClip(QString path)
{
    const std::shared_ptr<EditLabClipProbe> probe = m_environment.clipProbe;
    if (!probe)
        co_return;
    QPointer<EditLabDocument> self(this);
    QCoro::Task<std::optional<QSize>> probing = probe->displaySize(resolve(path));
    const std::optional<QSize> size = co_await std::move(probing);
    if (!self || !size || size->isEmpty())
        co_return;
    setOutputSize(size->width(), size->height());
}

// Paths are compared as text exactly as the recipe stores them, so the caller must pass the
// recipe's form, not a resolved one. An absent optional list counts as not using the file.
bool EditLabDocument::isMediaUsed(const QString &path) const
{
    const auto uses = [&path](const auto &list) {
        return list && std::any_of(list->cbegin(), list->cend(), [&](const auto &item) { return item.file == path; });
    };
    return std::any_of(m_recipe.segments.cbegin(), m_recipe.segments.cend(),
                       [&](const EditRecipe::Segment &segment) { return segment.file == path; })
        || uses(m_recipe.layers) || uses(m_recipe.audio) || (m_recipe.music && m_recipe.music->file == path);
}

} // namespace tessary::editlab
