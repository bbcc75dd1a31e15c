/*
 * Turns a project and its optional snapshot into the header's summary line and status, and paints
 * the status pill. The rules are free functions over plain values. The pill works nothing out
 * itself: it shows the flag and text last given to setStatus, and its size hint and its painting
 * rest on the same widths, which must change together.
 */
#include "Tessary/storyboard/ui/production/FilmHeader.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>

namespace tessary {

QString filmDurationText(qint64 seconds)
{
    const qint64 total = std::max<qint64>(seconds, 0);
    // The seconds are padded to two digits: 65 splits into 1 and 5 and reads "1:05".
    return QString::number(total / 60) + u':' + QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
}

bool isReadableAspectRatio(const QString &ratio)
{
    // Groups 1 and 3 hold the two whole numbers, 2 and 4 only their fractions. "2.39:1" passes;
    // "0:9" has the right shape but fails the check for positive numbers below.
    static const QRegularExpression shape(QStringLiteral(R"(^(\d+(\.\d+)?):(\d+(\.\d+)?)$)"));
    const QRegularExpressionMatch match = shape.match(ratio.trimmed());
    return match.hasMatch() && match.captured(1).toDouble() > 0 && match.captured(3).toDouble() > 0;
}

QString filmSummary(const QString &format, const StoryboardProject &project,
    const std::optional<StoryboardProjectSnapshot> &snapshot, const QLocale &locale)
{
    const qint64 scenes = snapshot ? snapshot->sceneCount : project.sceneCount;
    const qint64 seconds = snapshot ? snapshot->totalDuration : 0;
    const QString ratio = filmShape(snapshot, project.aspectRatio).trimmed();
    QString pattern = format;
    if (!isReadableAspectRatio(ratio)) {
        // The last part goes with what stands between it and the one before it (the separator).
        const qsizetype first = pattern.indexOf(QLatin1String("%@"));
        const qsizetype last = pattern.lastIndexOf(QLatin1String("%@"));
        // "%lld scenes · %@ · %@" becomes "%lld scenes · %@". A format with a single "%@" is left
        // whole, and that one takes the length.
        if (first >= 0 && last > first)
            pattern = pattern.left(first + 2) + pattern.mid(last + 2);
    }
    QString text = pattern.replace(QLatin1String("%lld"), locale.toString(scenes));
    const qsizetype first = text.indexOf(QLatin1String("%@"));
    if (first >= 0)
        text.replace(first, 2, filmDurationText(seconds));
    // The length holds only digits and a colon, so this search finds the format's second
    // placeholder, or nothing when it was cut above.
    const qsizetype second = text.indexOf(QLatin1String("%@"));
    if (second >= 0)
        text.replace(second, 2, ratio);
    return text;
}

FilmStatus filmStatus(const StoryboardProject &project, const std::optional<StoryboardProjectSnapshot> &snapshot)
{
    const QString status = (snapshot ? snapshot->status : project.status).trimmed();
    const QString lower = status.toLower();
    FilmStatus shown;
    shown.finished = lower == QLatin1String("ready") || lower == QLatin1String("completed") || lower == QLatin1String("exported");
    QStringList words = status.split(u'_');
    for (QString &word : words) {
        // "in_progress" becomes "In Progress". Empty words from doubled underscores stay in the
        // list and show as extra spaces.
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    shown.text = words.join(u' ');
    return shown;
}

FilmStatusPill::FilmStatusPill(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("filmStatusPill"));
    setFixedHeight(28);
}

void FilmStatusPill::setStatus(bool finished, const QString &text)
{
    if (finished == m_finished && text == m_text)
        return;
    m_finished = finished;
    m_text = text;
    setToolTip(text);
    updateGeometry();
    update();
}

QColor FilmStatusPill::dotColor() const
{
    return m_finished ? namedColor(NamedColor::appMint, colorSchemeOf(this)) : StoryboardPalette::amber();
}

QSize FilmStatusPill::sizeHint() const
{
    const QFontMetrics metrics(uiFont(10, QFont::DemiBold));
    // Left margin, dot, gap, text and right margin. The first three add up to the 22 at which
    // paintEvent starts the text.
    return {10 + 6 + 6 + metrics.horizontalAdvance(m_text) + 10, 28};
}

void FilmStatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    QColor ground = primaryColor(scheme);
    ground.setAlphaF(0.055);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    const QRectF box(rect());
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setBrush(dotColor());
    // Centred on the height: at 28 px the dot runs from 11 to 17.
    painter.drawEllipse(QRectF(10, height() / 2.0 - 3, 6, 6));
    painter.setFont(uiFont(10, QFont::DemiBold));
    painter.setPen(primaryColor(scheme));
    // At the hinted width this leaves the text its measured advance plus one pixel.
    painter.drawText(QRect(22, 0, width() - 22 - 10 + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

} // namespace tessary
