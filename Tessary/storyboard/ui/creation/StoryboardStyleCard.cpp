/*
 * Draws one style as a button made of stacked child widgets: a gradient ground, the picture, the
 * clip, a painted layer with caption and rings, and the eye button. The ground, picture and clip
 * let mouse events through, so the card itself handles them. setSelected and setHovering store a
 * flag and repaint the painted layer. setOnScreen and window activation both lead to updatePlayer,
 * which alone makes, deletes, pauses and resumes the clip's player. A click does not change the
 * card's own selection; the owner listens to the button's signal and calls setSelected.
 */
#include "Tessary/storyboard/ui/creation/StoryboardStyleCard.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/storychat/ideas/StyleCard.h"
#include "Tessary/storyboard/ui/webcard/WebSceneCardRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PaintedLayer.h"
#include "Tessary/ui/ScrollGuard.h"
#include "Tessary/ui/Symbols.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace tessary {

namespace {

// The scheme is named outright, so the colour stays the same whatever appearance the app is in; it
// is drawn over pictures and dark gradients.
QColor white()
{
    return primaryColor(ColorScheme::dark);
}

QColor black()
{
    return primaryColor(ColorScheme::light);
}

// The ground of a style without a picture: violet at 55 % running to the dark ink, and the name's first letter.
class StyleCardGround final : public QWidget {
public:
    StyleCardGround(QString letter, QWidget *parent)
        : QWidget(parent)
        , m_letter(std::move(letter))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient ground(rect().topLeft(), rect().bottomRight());
        ground.setColorAt(0, withOpacity(StoryboardPalette::violet(), 0.55));
        ground.setColorAt(1, StoryboardPalette::ink());
        painter.fillRect(rect(), ground);
        painter.setPen(withOpacity(white(), 0.85));
        painter.setFont(uiFont(34, QFont::Light));
        painter.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

// The round eye button of a card that can be previewed.
class PreviewEye final : public QToolButton {
public:
    explicit PreviewEye(QWidget *parent)
        : QToolButton(parent)
    {
        setObjectName(QStringLiteral("styleCardPreview"));
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
        setToolTip(AppLanguage::localized(QStringLiteral("Preview")));
        setAccessibleName(toolTip());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(black(), 0.6));
        painter.drawEllipse(QRectF(rect()));
        // The 24 px button less 6 px on each side leaves a 12 px symbol.
        symbolIcon(QStringLiteral("eye"), white()).paint(&painter, rect().adjusted(6, 6, -6, -6));
    }
};

} // namespace

StoryboardStyleCard::StoryboardStyleCard(QString label, std::optional<QUrl> imageURL, std::optional<QUrl> videoURL,
    bool landscape, bool selected, bool previewable, QWidget *parent)
    : QAbstractButton(parent)
    , m_label(std::move(label))
    , m_imageURL(std::move(imageURL))
    , m_videoURL(std::move(videoURL))
    , m_selected(selected)
{
    setObjectName(QStringLiteral("styleCard"));
    setFixedSize(landscape ? kWideWidth : kNarrowWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setText(m_label);
    setAccessibleName(m_label);
    setCheckable(false);
    // The owner can replace this function. An empty one lets clicks through, because
    // mouseReleaseEvent tests it before calling it.
    clickAllowed = [] { return ScrollGuard::shared().allowsHover(); };

    // Sibling widgets stack in the order they are made, so the sequence ground, picture, painted
    // layer, eye button must be kept or the caption would be covered.
    m_ground = new StyleCardGround(firstGraphemes(m_label, 1), this);
    if (m_imageURL) {
        m_picture = new CachedImageView(kPictureMaxPixel, this);
        m_picture->setContentMode(ImageContentMode::fill);
        m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The ground shows beneath until the picture has come, and stays when it never does.
        m_picture->setPlaceholder(new StyleCardGround(firstGraphemes(m_label, 1), nullptr));
        m_picture->setURL(m_imageURL);
    }
    m_layers = new PaintedLayer([this](QPainter &painter) { paintLayers(painter); }, this);
    if (previewable) {
        m_previewButton = new PreviewEye(this);
        m_previewButton->hide();
        connect(m_previewButton, &QAbstractButton::clicked, this, &StoryboardStyleCard::previewRequested);
    }
    // Comes last because setSelected repaints m_layers, which must exist by then. It also gives
    // the accessible description its first value.
    setSelected(selected);
}

StoryboardStyleCard::~StoryboardStyleCard() = default;

void StoryboardStyleCard::setSelected(bool selected)
{
    m_selected = selected;
    setAccessibleDescription(AppLanguage::localized(selected ? QStringLiteral("Selected") : QStringLiteral("Not selected")));
    m_layers->update();
}

void StoryboardStyleCard::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (m_previewButton)
        m_previewButton->setVisible(hovering);
    m_layers->update();
}

void StoryboardStyleCard::setOnScreen(bool onScreen)
{
    if (onScreen == m_onScreen)
        return;
    m_onScreen = onScreen;
    updatePlayer();
}

// Brings the player in line with the clip's address, the on-screen flag and the window's
// activation. It can be called repeatedly: a player that is already there is only told whether to
// play.
void StoryboardStyleCard::updatePlayer()
{
    const QWidget *top = window();
    // An inactive window pauses its clips; one not shown yet counts as active.
    const bool active = !top || !top->isVisible() || top->isActiveWindow();
    // m_player needs no reset after the deletion: a QPointer becomes null with its object, so the
    // next time on screen starts with a new player.
    if (!m_videoURL || !m_onScreen) {
        // Off screen the player goes with its decoder and frames.
        if (m_player)
            delete m_player.data();
        return;
    }
    if (!m_player) {
        // makeLoopEngine is read only at this point, so a function set later takes effect with the
        // next player.
        m_player = new StyleLoopPlayer(*m_videoURL, active, this, makeLoopEngine);
        m_player->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_player->setGeometry(rect());
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_player->show();
        // The new player lands on top of its siblings, so the painted layer and then the eye
        // button are lifted above it again.
        m_layers->raise();
        if (m_previewButton)
            m_previewButton->raise();
        return;
    }
    m_player->setPlaying(active);
}

QSize StoryboardStyleCard::sizeHint() const
{
    return size();
}

void StoryboardStyleCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // The picture and the clip are cut to the card's round corners.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // A widget mask consists of whole pixels, hence the curve is turned into a polygon with
    // integer points.
    const QRegion corners(shape.toFillPolygon().toPolygon());
    m_ground->setGeometry(rect());
    m_ground->setMask(corners);
    if (m_picture) {
        m_picture->setGeometry(rect());
        m_picture->setMask(corners);
    }
    if (m_player) {
        m_player->setGeometry(rect());
        m_player->setMask(corners);
    }
    m_layers->setGeometry(rect());
    if (m_previewButton)
        m_previewButton->move(7, 7);
}

// QAbstractButton leaves paintEvent pure virtual, so it has to be defined; the drawing is done by
// the children.
void StoryboardStyleCard::paintEvent(QPaintEvent *)
{
}

void StoryboardStyleCard::paintLayers(QPainter &painter) const
{
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, kRadius, kRadius);
    painter.save();
    painter.setClipPath(shape);
    // The gradient begins halfway down: on a card 214 px high it runs from clear at 107 to 75 %
    // black at 214.
    QLinearGradient darkening(bounds.center(), QPointF(bounds.center().x(), bounds.bottom()));
    darkening.setColorAt(0, Qt::transparent);
    darkening.setColorAt(1, withOpacity(black(), 0.75));
    painter.fillRect(QRectF(bounds.left(), bounds.center().y(), bounds.width(), bounds.height() / 2), darkening);

    // The name, at most two lines, in the bottom-leading corner.
    const QFont font = uiFont(10, QFont::Bold);
    // Eight pixels are kept free on both sides, so a 120 px card gives the caption 104 px. The
    // lower bound of 1 keeps the width positive.
    const QStringList lines = captionLines(m_label, font, std::max<qreal>(bounds.width() - 16, 1));
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(white());
    qreal baseline = bounds.bottom() - 8 - metrics.descent();
    // Lines are drawn from the last to the first, moving up, so the last line rests on the same
    // baseline whether the name takes one line or two.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        painter.drawText(QPointF(bounds.left() + 8, baseline), *line);
        baseline -= metrics.lineSpacing();
    }
    painter.restore();

    if (m_selected) {
        painter.setPen(QPen(StoryboardPalette::coral(), 2.5));
        // A pen is centred on its path, so the inset of half its 2.5 px width keeps the whole ring
        // inside the card.
        painter.drawRoundedRect(bounds.adjusted(1.25, 1.25, -1.25, -1.25), kRadius - 1, kRadius - 1);
        // On a 120 px card the badge spans 91 to 113 px across and 7 to 29 px down.
        const QRectF badge(bounds.right() - 7 - 22, bounds.top() + 7, 22, 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StoryboardPalette::coral());
        painter.drawEllipse(badge);
        symbolIcon(QStringLiteral("checkmark"), white()).paint(&painter, badge.adjusted(6, 6, -6, -6).toRect());
    } else {
        painter.setPen(QPen(withOpacity(white(), 0.06), 1));
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(white(), 0.7), 1.5));
        // The badge of a selected card leaves a coral brush set, which would fill the focus ring.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(3, 3, -3, -3), kRadius - 3, kRadius - 3);
    }
}

void StoryboardStyleCard::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void StoryboardStyleCard::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void StoryboardStyleCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The strip scrolled under a pointer that stood still: the release is not a choice.
    if (event->button() == Qt::LeftButton && isDown() && clickAllowed && !clickAllowed()) {
        // Releasing the button with setDown emits no clicked signal, whereas the base class would
        // emit it. The Space key arrives as a key event and does not pass through here.
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void StoryboardStyleCard::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        updatePlayer();
}

// The focus ring is painted by m_layers from hasFocus(), so that widget is asked to repaint
// whenever focus comes or goes.
void StoryboardStyleCard::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    m_layers->update();
}

void StoryboardStyleCard::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    m_layers->update();
}

} // namespace tessary
