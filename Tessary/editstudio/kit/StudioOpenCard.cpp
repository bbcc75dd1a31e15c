/*
 * Wraps a content widget in a clickable card and draws a small open badge. Mouse clicks arrive
 * through clicked and keys through keyPressEvent, and both end in openOnce, which checks the
 * disabled flag and the debounce before emitting opened. Pointer, forced hover and disabled state
 * meet in looksHovered; lookChanged compares the result with the last one and starts the growth,
 * which placeContent turns into the content's geometry. The badge runs its own entrance when
 * shown, unless motion is reduced.
 */
#include "Tessary/editstudio/kit/StudioOpenCard.h"

#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/Appearance.h"

#include <QEnterEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace tessary::editstudio {

bool StudioOpenDebounce::accept(std::chrono::steady_clock::time_point now)
{
    // A refused open leaves m_lastOpen alone, so repeated attempts do not extend the wait: with
    // opens at 0, 400 and 700 ms the second is refused and the third accepted. Exactly 600 ms is
    // still refused.
    if (m_lastOpen && now - *m_lastOpen <= kInterval)
        return false;
    m_lastOpen = now;
    return true;
}

// Without a clock the card uses the system clock, held with an empty deleter because the card does
// not own that object.
StudioOpenCard::StudioOpenCard(std::shared_ptr<Clock> clock, const QString &name, QWidget *content, QWidget *parent)
    : QAbstractButton(parent)
    , m_clock(clock ? std::move(clock) : std::shared_ptr<Clock>(&systemClock(), [](Clock *) {}))
    , m_name(name)
    , m_content(content)
{
    setAttribute(Qt::WA_Hover);
    if (m_content) {
        m_content->setParent(this);
        // The card is one element: clicks on the content are the card's.
        m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_opacity = new QGraphicsOpacityEffect(m_content);
        m_opacity->setOpacity(1);
        // The effect is switched on only while the card is disabled; at full opacity it would just
        // route the content through an extra offscreen pass.
        m_opacity->setEnabled(false);
        m_content->setGraphicsEffect(m_opacity);
    }
    m_scaleAnimation = new QVariantAnimation(this);
    m_scaleAnimation->setDuration(150);
    m_scaleAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toReal();
        placeContent();
    });
    connect(this, &QAbstractButton::clicked, this, &StudioOpenCard::openOnce);
    setDisabled(false);
    retranslate();
}

void StudioOpenCard::setName(const QString &name)
{
    m_name = name;
    retranslate();
}

// Sets the card's own flag and leaves QWidget's enabled state as it is, so the card still receives
// hover and key events. That lets keyPressEvent swallow keys while disabled, and lets the hover
// look return at once if the card is enabled again under the pointer.
void StudioOpenCard::setDisabled(bool disabled)
{
    m_disabled = disabled;
    // Reached with Tab; a click opens without leaving a focus ring behind.
    setFocusPolicy(disabled ? Qt::NoFocus : Qt::TabFocus);
    if (disabled) {
        // Changing the focus policy does not take away focus the card already has.
        clearFocus();
        unsetCursor();
    } else {
        setCursor(Qt::PointingHandCursor);
    }
    if (m_opacity) {
        m_opacity->setOpacity(disabled ? kDisabledOpacity : 1.0);
        m_opacity->setEnabled(disabled);
    }
    lookChanged();
    update();
}

void StudioOpenCard::setHoverForSnapshot(bool hover)
{
    m_hoverForSnapshot = hover;
    lookChanged();
}

bool StudioOpenCard::looksHovered() const
{
    return (m_hoveringNow || m_hoverForSnapshot) && !m_disabled;
}

void StudioOpenCard::openOnce()
{
    if (m_disabled)
        return;
    // Comes after the disabled check, so an attempt on a disabled card does not start the
    // interval.
    if (!m_debounce.accept(m_clock->now()))
        return;
    emit opened();
}

QSize StudioOpenCard::sizeHint() const
{
    const QSize inner = m_content ? m_content->sizeHint() : QSize(120, 80);
    return inner + QSize(2 * kMargin, 2 * kMargin);
}

QSize StudioOpenCard::minimumSizeHint() const
{
    const QSize inner = m_content ? m_content->minimumSizeHint() : QSize();
    // A default QSize is -1 by -1; raising it to 0 makes the minimum of an empty card 12 by 12
    // instead of 11 by 11.
    return inner.expandedTo(QSize(0, 0)) + QSize(2 * kMargin, 2 * kMargin);
}

bool StudioOpenCard::hasHeightForWidth() const
{
    return m_content && m_content->hasHeightForWidth();
}

int StudioOpenCard::heightForWidth(int width) const
{
    if (!hasHeightForWidth())
        return QAbstractButton::heightForWidth(width);
    return m_content->heightForWidth(width - 2 * kMargin) + 2 * kMargin;
}

void StudioOpenCard::placeContent()
{
    if (!m_content)
        return;
    // At rest the content sits within the margin, small enough to grow by 2 % without leaving the card.
    const QRectF rest = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // The content scales about its centre: a 212 by 112 card leaves 200 by 100 at rest, and at
    // 1.02 that becomes 204 by 102 with the corner moved from (6, 6) to (4, 5).
    const QSizeF size = rest.size() * m_scale;
    QRectF frame(QPointF(), size);
    frame.moveCenter(rest.center());
    m_content->setGeometry(frame.toRect());
    update();
}

void StudioOpenCard::lookChanged()
{
    const bool looks = looksHovered();
    if (looks == m_looksHovered)
        return;
    m_looksHovered = looks;
    const qreal target = looks ? kHoverScale : 1.0;
    // Stopped for both branches, so a running animation cannot overwrite the scale set directly
    // below.
    m_scaleAnimation->stop();
    if (Appearance::instance().reduceMotion() || !isVisible()) {
        m_scale = target;
        placeContent();
    } else {
        // Starts from the present scale, so a pointer leaving halfway through the growth reverses
        // it without a jump.
        m_scaleAnimation->setStartValue(m_scale);
        m_scaleAnimation->setEndValue(target);
        m_scaleAnimation->start();
    }
    emit hoverLookChanged(looks);
}

void StudioOpenCard::hoverChanged(bool hovering)
{
    m_hoveringNow = hovering;
    lookChanged();
}

void StudioOpenCard::retranslate()
{
    QString label = studioText(QStringLiteral("Open %@"));
    label.replace(QStringLiteral("%@"), m_name);
    setAccessibleName(label);
}

void StudioOpenCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QAbstractButton::changeEvent(event);
}

void StudioOpenCard::paintEvent(QPaintEvent *)
{
    if (!hasFocus() || m_disabled)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF content = m_content ? QRectF(m_content->geometry()) : QRectF(rect()).adjusted(kMargin, kMargin,
        -kMargin, -kMargin);
    QPainterPath ring;
    // The 2 px stroke is centred 3 px outside the content, covering 2 to 4 px, which fits in the 6
    // px margin.
    ring.addRoundedRect(content.adjusted(-3, -3, 3, 3), 12, 12);
    painter.strokePath(ring, QPen(studioColor(StudioColor::accentCoral, this), 2));
}

void StudioOpenCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // No layout manages the content, so each resize has to place it again, at the current scale.
    placeContent();
}

void StudioOpenCard::enterEvent(QEnterEvent *event)
{
    hoverChanged(true);
    QAbstractButton::enterEvent(event);
}

void StudioOpenCard::leaveEvent(QEvent *event)
{
    hoverChanged(false);
    QAbstractButton::leaveEvent(event);
}

void StudioOpenCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        // Handled either way: a disabled or guarded card swallows the key too.
        openOnce();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void StudioOpenCard::keyReleaseEvent(QKeyEvent *event)
{
    // The button's own Space handling would click a second time on release.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void StudioOpenCard::focusInEvent(QFocusEvent *event)
{
    update();
    QAbstractButton::focusInEvent(event);
}

void StudioOpenCard::focusOutEvent(QFocusEvent *event)
{
    update();
    QAbstractButton::focusOutEvent(event);
}

StudioOpenMark::StudioOpenMark(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setDuration(150);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_appearance = value.toReal();
        update();
    });
}

void StudioOpenMark::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (Appearance::instance().reduceMotion()) {
        m_appearance = 1;
        return;
    }
    // Reset before the animation starts, so the badge is not painted complete for a frame when
    // shown again.
    m_appearance = 0;
    m_animation->stop();
    m_animation->start();
}

void StudioOpenMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_appearance);
    // Halfway, at 0.5, the scale is 0.925. The translations around it move the origin to the
    // centre and back, so the badge grows from its middle.
    const qreal scale = 0.85 + 0.15 * m_appearance;
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(-width() / 2.0, -height() / 2.0);
    const QRectF circle = QRectF(rect()).adjusted(7, 7, -7, -7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(studioColor(StudioColor::accentCoral, this));
    painter.drawEllipse(circle);
    drawStudioSymbol(painter, circle, QStringLiteral("arrow.up.forward.app.fill"), 13, Qt::white);
}

} // namespace tessary::editstudio
