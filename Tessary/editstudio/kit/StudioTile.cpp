/*
 * Draws a library tile in three layers: the tile paints the well's fill and the caption, the art
 * widget covers the well, and an overlay child on top paints the border, the badge and the plus.
 * The selected, hover and badge state lives in the tile; its setters and the enter and leave
 * events change that state and repaint the overlay, which reads it back through its tile pointer.
 * Both children get their geometry from the resize event, not from the constructor. The end of the
 * code supplies a ready-made symbol art and turns symbol names into readable ones.
 */
#include "Tessary/editstudio/kit/StudioTile.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/ui/Fonts.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace tessary::editstudio {

namespace {

// Shared by the well's fill, the art's mask and the overlay's borders, so their corners coincide.
constexpr qreal kWellRadius = 8;

QFont captionFont()
{
    return uiFont(11);
}

QFont badgeFont()
{
    return studioDigitsFont(9.5, QFont::DemiBold);
}

} // namespace

// Drawn over the art: the border, the badge and the hover "plus".
class StudioTile::Overlay final : public QWidget {
public:
    explicit Overlay(StudioTile *tile)
        : QWidget(tile)
        , m_tile(tile)
    {
        // Pointer events must pass to the tile, which does the clicking and hovering; with no
        // system background the art shows through where nothing is painted.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The overlay's own rectangle is the well, because placeArt gives it the well's geometry.
        const QRectF well(rect());
        // Selection wins over hover, so a selected tile under the pointer keeps its coral border
        // and gains only the plus.
        if (m_tile->m_selected) {
            QPainterPath border;
            // A pen is centred on its path: insetting by half its 2 px width keeps the stroke from
            // being cut at the widget's edge, and the radius shrinks by the same 1 (8 to 7) to
            // stay parallel to the well's corner.
            border.addRoundedRect(well.adjusted(1, 1, -1, -1), kWellRadius - 1, kWellRadius - 1);
            painter.strokePath(border, QPen(studioColor(StudioColor::accentCoral, this), 2));
        } else if (m_tile->m_hovering) {
            QPainterPath border;
            border.addRoundedRect(well.adjusted(0.5, 0.5, -0.5, -0.5), kWellRadius - 0.5, kWellRadius - 0.5);
            painter.strokePath(border, QPen(QColor::fromRgbF(1, 1, 1, 0.25f), 1));
        }
        if (!m_tile->m_badge.isEmpty()) {
            const QString text = studioText(m_tile->m_badge);
            const QFontMetrics metrics(badgeFont());
            // The capsule grows leftwards from a point 4 px inside the right edge, with 4 px on
            // each side of the text. In a well 110 wide, a text of 20 gives a capsule of 28, from
            // x = 78 to 106.
            const QRectF capsule(well.right() - 4 - (metrics.horizontalAdvance(text) + 8), well.top() + 4,
                metrics.horizontalAdvance(text) + 8, metrics.height() + 2);
            QPainterPath shape;
            shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
            painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.6f));
            painter.setFont(badgeFont());
            painter.setPen(Qt::white);
            painter.drawText(capsule, Qt::AlignCenter, text);
        }
        if (m_tile->m_hovering) {
            // A circle 20 across, 5 px in from the right and bottom: in a 110 by 72 well it spans
            // x 85 to 105 and y 47 to 67.
            const QRectF circle(well.right() - 5 - 20, well.bottom() - 5 - 20, 20, 20);
            painter.setPen(Qt::NoPen);
            painter.setBrush(studioColor(StudioColor::accentCoral, this));
            painter.drawEllipse(circle);
            drawStudioSymbol(painter, circle, QStringLiteral("plus"), 10, Qt::white);
        }
    }

private:
    StudioTile *m_tile;
};

StudioTile::StudioTile(const QString &name, QWidget *art, QWidget *parent)
    : QAbstractButton(parent)
    , m_name(name)
    , m_art(art)
{
    setAttribute(Qt::WA_Hover);
    makeStudioClickable(*this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (m_art) {
        m_art->setParent(this);
        // The tile is one element: the art neither takes clicks nor shows itself to assistive tools apart.
        m_art->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Created after the art is reparented, so it starts above it in the stacking order; placeArt
    // raises it again.
    m_overlay = new Overlay(this);
    connect(this, &QAbstractButton::clicked, this, &StudioTile::activated);
    retranslate();
}

void StudioTile::setName(const QString &name)
{
    m_name = name;
    retranslate();
}

// Stores the key, not its translation; the overlay looks the text up each time it paints.
void StudioTile::setBadge(const QString &badge)
{
    m_badge = badge;
    m_overlay->update();
}

void StudioTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    m_overlay->update();
}

// Measured from the caption font, so the size hints and the painted caption use the same height.
int StudioTile::captionHeight() const
{
    return QFontMetrics(captionFont()).height();
}

QRect StudioTile::wellRect() const
{
    return {0, 0, width(), kWellHeight};
}

// With a caption 14 px high this asks for 110 by 72 + 5 + 14 = 91. The vertical policy is fixed,
// so a layout changes only the width.
QSize StudioTile::sizeHint() const
{
    return {110, kWellHeight + kSpacing + captionHeight()};
}

QSize StudioTile::minimumSizeHint() const
{
    return {40, kWellHeight + kSpacing + captionHeight()};
}

// Fits both children to the well. The mask depends on the width, so this must run after each
// resize.
void StudioTile::placeArt()
{
    const QRect well = wellRect();
    if (m_art) {
        m_art->setGeometry(well);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, well.width(), well.height()), kWellRadius, kWellRadius);
        // The mask clips the art to the rounded shape whatever it paints. It is in the art's own
        // coordinates, which is why the shape starts at 0, 0.
        m_art->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    m_overlay->setGeometry(well);
    m_overlay->raise();
}

void StudioTile::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeArt();
}

void StudioTile::retranslate()
{
    const QString name = studioText(m_name);
    setAccessibleName(name);
    update();
}

void StudioTile::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QAbstractButton::changeEvent(event);
}

// The well's fill remains visible where there is no art or the art leaves gaps. The name is
// translated here again and elided to the present width, so a narrow tile shortens its caption
// instead of spilling over.
void StudioTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath well;
    well.addRoundedRect(QRectF(wellRect()), kWellRadius, kWellRadius);
    painter.fillPath(well, studioColor(StudioColor::wellFill, this));
    painter.setFont(captionFont());
    painter.setPen(studioColor(StudioColor::dimText, this));
    const QRect caption(0, kWellHeight + kSpacing, width(), captionHeight());
    painter.drawText(caption, Qt::AlignHCenter | Qt::AlignVCenter,
        QFontMetrics(captionFont()).elidedText(studioText(m_name), Qt::ElideRight, width()));
}

// Only the overlay depends on hovering, so it alone is asked to repaint here.
void StudioTile::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    m_overlay->update();
    QAbstractButton::enterEvent(event);
}

void StudioTile::leaveEvent(QEvent *event)
{
    m_hovering = false;
    m_overlay->update();
    QAbstractButton::leaveEvent(event);
}

namespace {

class SymbolArt final : public QWidget {
public:
    SymbolArt(QString symbol, NamedColor color, qreal px)
        : m_symbol(std::move(symbol))
        , m_color(color)
        , m_px(px)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved at each paint for this widget, so nothing has to be refreshed
        // when the colours change.
        drawStudioSymbol(painter, QRectF(rect()), m_symbol, m_px, studioColor(m_color, this));
    }

private:
    QString m_symbol;
    NamedColor m_color;
    qreal m_px;
};

} // namespace

// The widget is returned without a parent; passing it to a StudioTile gives it one, otherwise the
// caller has to delete it.
QWidget *studioSymbolArt(const QString &symbol, NamedColor color, qreal px)
{
    return new SymbolArt(symbol, color, px);
}

// Looks for the exact name first, then builds a name from the symbol's own words. That second
// result is not translated.
QString stickerSymbolName(const QString &symbol)
{
    // Built once, on the first call. It holds English keys rather than translations, so each call
    // answers in the language of that moment.
    static const QHash<QString, const char *> names{{QStringLiteral("circle.fill"), "Circle"},
        {QStringLiteral("square.fill"), "Square"}, {QStringLiteral("triangle.fill"), "Triangle"},
        {QStringLiteral("star.fill"), "Star"}, {QStringLiteral("heart.fill"), "Heart"},
        {QStringLiteral("diamond.fill"), "Diamond"}, {QStringLiteral("hexagon.fill"), "Hexagon"},
        {QStringLiteral("seal.fill"), "Seal"}, {QStringLiteral("capsule.fill"), "Capsule"},
        {QStringLiteral("rhombus.fill"), "Rhombus"}, {QStringLiteral("arrow.right"), "Arrow right"},
        {QStringLiteral("arrow.left"), "Arrow left"}, {QStringLiteral("arrow.up"), "Arrow up"},
        {QStringLiteral("arrow.down"), "Arrow down"}, {QStringLiteral("arrow.up.right"), "Arrow up and right"},
        {QStringLiteral("arrow.turn.down.right"), "Arrow turning right"},
        {QStringLiteral("arrowshape.right.fill"), "Big arrow right"},
        {QStringLiteral("chevron.right.2"), "Double chevron"}, {QStringLiteral("arrow.clockwise"), "Round arrow"},
        {QStringLiteral("hand.point.right.fill"), "Hand pointing right"},
        {QStringLiteral("hand.thumbsup.fill"), "Thumbs up"}, {QStringLiteral("bell.fill"), "Bell"},
        {QStringLiteral("bubble.left.fill"), "Speech bubble"}, {QStringLiteral("heart.circle.fill"), "Heart in a circle"},
        {QStringLiteral("person.crop.circle.badge.plus"), "Follow"},
        {QStringLiteral("play.rectangle.fill"), "Play button"}, {QStringLiteral("bookmark.fill"), "Bookmark"},
        {QStringLiteral("paperplane.fill"), "Paper plane"}, {QStringLiteral("star.circle.fill"), "Star in a circle"},
        {QStringLiteral("checkmark.seal.fill"), "Verified"},
        {QStringLiteral("exclamationmark.triangle.fill"), "Warning"},
        {QStringLiteral("questionmark.circle.fill"), "Question mark"}, {QStringLiteral("info.circle.fill"), "Info"},
        {QStringLiteral("xmark.octagon.fill"), "Stop sign"}, {QStringLiteral("checkmark.circle.fill"), "Check mark"},
        {QStringLiteral("location.fill"), "Location"}, {QStringLiteral("flag.fill"), "Flag"},
        {QStringLiteral("bolt.fill"), "Lightning"}, {QStringLiteral("flame.fill"), "Flame"},
        {QStringLiteral("crown.fill"), "Crown"}};
    if (const auto known = names.find(symbol); known != names.end())
        return applicationText(QString::fromLatin1(known.value()));
    // Splits at the dots and drops "fill", so an unlisted "cloud.rain.fill" becomes "cloud rain"
    // and then "Cloud rain".
    QStringList words;
    for (const QString &word : symbol.split(u'.', Qt::SkipEmptyParts)) {
        if (word != u"fill")
            words << word;
    }
    // A symbol that is just "fill" leaves no words and is used whole; an empty symbol stays empty,
    // hence the test before the first letter is touched.
    QString name = words.isEmpty() ? symbol : words.join(u' ');
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

} // namespace tessary::editstudio
