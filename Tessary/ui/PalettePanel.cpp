#include "Tessary/ui/PalettePanel.h"

#include "Tessary/ui/ComposerCard.h"
#include "Tessary/ui/EscapeCloses.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace tessary {

namespace {

// The dimmed backdrop: one button over the whole panel, so a click anywhere outside the palette closes it. It
// draws the palette's shadow as well.
class PaletteBackdrop final : public QAbstractButton {
public:
    explicit PaletteBackdrop(PalettePanel *panel)
        : QAbstractButton(panel)
        , m_panel(panel)
    {
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Close"));
        setObjectName(QStringLiteral("palette.backdrop"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, PalettePanel::kBackdropOpacity));
        // The backdrop covers the panel, so the palette's place in the panel is its place here.
        if (QWidget *palette = m_panel->palette(); palette && !palette->isHidden())
            paintSoftShadow(painter, QRectF(palette->geometry()), PalettePanel::kCornerRadius, PalettePanel::kShadowOpacity,
                PalettePanel::kShadowRadius, PalettePanel::kShadowDrop);
    }

private:
    PalettePanel *m_panel;
};

} // namespace

PalettePanel::PalettePanel(PaletteFactory palette, QWidget *covered)
    : QWidget(covered)
    , m_factory(std::move(palette))
    , m_backdrop(new PaletteBackdrop(this))
    , m_escape(new EscapeCloses([this] { setShown(false); }, this))
    , m_opacity(new QGraphicsOpacityEffect(this))
    , m_fade(new QPropertyAnimation(m_opacity, "opacity", this))
{
    setObjectName(QStringLiteral("palettePanel"));
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);
    m_fade->setDuration(kFadeMilliseconds);
    m_fade->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_fade, &QPropertyAnimation::finished, this, &PalettePanel::fadeFinished);
    connect(m_backdrop, &QAbstractButton::clicked, this, [this] { setShown(false); });
    covered->installEventFilter(this);
    setGeometry(covered->rect());
    hide();
}

PalettePanel::~PalettePanel() = default;

bool PalettePanel::escapeInstalled() const
{
    return m_escape->isInstalled();
}

void PalettePanel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    m_fade->stop();
    if (shown) {
        m_escape->install();
        // The palette of the last showing, still fading out, goes: each showing starts afresh (an empty search,
        // its first row).
        delete m_palette.data();
        if (m_factory) {
            m_palette = m_factory(this);
            if (m_palette) {
                // A palette whose list grows or shrinks is placed again at its new size.
                m_palette->installEventFilter(this);
                m_palette->show();
            }
        }
        setGeometry(parentWidget()->rect());
        placePalette();
        show();
        raise();
        if (m_palette)
            m_palette->setFocus(Qt::PopupFocusReason);
        m_fade->setStartValue(m_opacity->opacity());
        m_fade->setEndValue(1.0);
    } else {
        m_escape->remove();
        m_fade->setStartValue(m_opacity->opacity());
        m_fade->setEndValue(0.0);
    }
    m_fade->start();
    Q_EMIT shownChanged(shown);
}

void PalettePanel::fadeFinished()
{
    if (m_shown)
        return;
    hide();
    // The next showing gets a fresh palette.
    delete m_palette.data();
}

bool PalettePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_palette && event->type() == QEvent::LayoutRequest)
        placePalette();
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible())
        raise();
    return QWidget::eventFilter(watched, event);
}

void PalettePanel::resizeEvent(QResizeEvent *)
{
    m_backdrop->setGeometry(rect());
    placePalette();
}

void PalettePanel::placePalette()
{
    if (!m_palette)
        return;
    const QSize wanted = m_palette->sizeHint().expandedTo(m_palette->minimumSize()).boundedTo(m_palette->maximumSize());
    const QSize size = wanted.boundedTo(QSize(width(), qMax(0, height() - kTopInset)));
    m_palette->setGeometry((width() - size.width()) / 2, kTopInset, size.width(), size.height());
    m_palette->raise();
    // Its shadow follows it.
    m_backdrop->update();
}

} // namespace tessary
