/*
 * Holds the arithmetic between points on the stage and fractions of the film's picture, along with
 * the film's size and rate defaults. The player fits the film's size into its stage to get the
 * picture, maps pointer positions through that picture, and turns a drag into a new centre, scale
 * or angle. The functions depend on their arguments alone, and drags are measured from their
 * start.
 */
#include "Tessary/editstudio/studio/PlayerRules.h"

#include "Tessary/editlab/recipe/EditLabMediaKinds.h"

#include <algorithm>
#include <cmath>

namespace tessary::editstudio {

QRectF studioFitRect(const QSizeF &size, const QRectF &rect)
{
    // Written as negated comparisons so that NaN is caught as well as zero and negative extents.
    if (!(size.width() > 0) || !(size.height() > 0) || !(rect.width() > 0) || !(rect.height() > 0))
        return rect;
    // The smaller ratio wins so that both sides fit: 1920 × 1080 in 960 × 600 takes 0.5 and
    // becomes 960 × 540, with 30 points free above and below.
    const double scale = std::min(rect.height() / size.height(), rect.width() / size.width());
    QRectF fitted(QPointF(), size * scale);
    fitted.moveCenter(rect.center());
    return fitted;
}

QSizeF studioFilmSize(const EditRecipe &recipe)
{
    if (!recipe.output)
        return {1920, 1080};
    // Each side falls back on its own: a width of 1080 without a height gives 1080 × 1080.
    return {double(recipe.output->width.value_or(1920)), double(recipe.output->height.value_or(1080))};
}

int studioFilmFps(const EditRecipe &recipe)
{
    const qint64 fps = recipe.output ? recipe.output->fps.value_or(30) : 30;
    // Clamped while still 64 bits wide, so a huge value cannot wrap when narrowed to int.
    return int(std::clamp<qint64>(fps, 1, 1000));
}

QPointF stageToCanvas(const QPointF &point, const QRectF &picture)
{
    if (!(picture.width() > 0) || !(picture.height() > 0))
        return {0, 0};
    return {(point.x() - picture.left()) / picture.width(), (point.y() - picture.top()) / picture.height()};
}

const std::vector<StudioFrameShape> &studioFrameShapes()
{
    static const std::vector<StudioFrameShape> shapes{
        {QStringLiteral("16:9"), 1920, 1080}, {QStringLiteral("9:16"), 1080, 1920}, {QStringLiteral("1:1"), 1080, 1080},
        {QStringLiteral("4:5"), 1080, 1350},  {QStringLiteral("4:3"), 1440, 1080},  {QStringLiteral("3:4"), 1080, 1440},
        {QStringLiteral("21:9"), 2560, 1080}, {QStringLiteral("2:1"), 2160, 1080},
    };
    return shapes;
}

bool isTrackClipPath(const QString &path)
{
    return editlab::isMoviePath(path);
}

QPointF canvasMoveTarget(const QPointF &origin, const QPointF &drag, const QSizeF &picture, const QPointF &snap)
{
    // An axis on which the picture has no extent keeps its origin instead of dividing by zero.
    // Over a picture 960 wide, a drag of 96 adds 0.1.
    QPointF target = origin;
    if (picture.width() > 0)
        target.rx() += drag.x() / picture.width();
    if (picture.height() > 0)
        target.ry() += drag.y() / picture.height();
    if (std::abs(target.x() - snap.x()) < kCanvasSnap)
        target.setX(snap.x());
    if (std::abs(target.y() - snap.y()) < kCanvasSnap)
        target.setY(snap.y());
    return target;
}

double cornerScale(int corner, const QSizeF &box, const QPointF &drag, double startScale)
{
    // Odd corners are on the right and corners from 2 on are at the bottom; the signs make an
    // outward pull count as positive.
    const double sx = corner % 2 == 1 ? 1 : -1;
    const double sy = corner >= 2 ? 1 : -1;
    const double halfWidth = box.width() / 2;
    const double halfHeight = box.height() / 2;
    // Both distances from the box as it was when the drag began, so the scale does not feed back on itself.
    const double before = std::max(std::hypot(halfWidth, halfHeight), 1.0);
    // A 60 × 80 box has its corner 50 from the centre. Pulling corner 3 by (30, 40) makes that
    // 100, which doubles the starting scale.
    const double now = std::hypot(halfWidth + sx * drag.x(), halfHeight + sy * drag.y());
    return now / before * startScale;
}

double turnAngle(double startAngle, double dragX)
{
    // The turn handle hangs below the box, so pulling it right swings the bottom edge right, which
    // is anticlockwise and lowers the angle: 50 points from 0° give -30°.
    return startAngle - kTurnDegreesPerPoint * dragX;
}

} // namespace tessary::editstudio
