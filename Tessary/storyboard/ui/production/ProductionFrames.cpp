/*
 * Provides the containers that the stage, dock, inspector and load failure banner are shown in.
 * The dock and the inspector each take one content widget at a time from the caller and paint
 * their own ground around it. Scrolling and sliding both run through a property animation that is
 * stopped and restarted from the current position when a new target arrives. The inspector's
 * shadow is a separate widget beside it, so every move, resize, show and hide of the inspector has
 * to be carried over to it.
 */
#include "Tessary/storyboard/ui/production/ProductionFrames.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/ui/production/ProductionLayout.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

constexpr int kScrollMilliseconds = 250;
constexpr int kSlideMilliseconds = 260;
// How far the floating inspector's shadow reaches to its leading side.
constexpr int kInspectorShadowReach = 42;

// The shadow the floating inspector casts to its leading side: black fading out over its reach.
class LeadingShadow final : public QWidget {
public:
    explicit LeadingShadow(QWidget *parent)
        : QWidget(parent)
    {
        // The shadow lies over the working area's content, so clicks have to pass through it to
        // what is underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The gradient runs from the right edge, next to the inspector, to the left. The alpha
        // falls from 84 through 35 at about a third of the way to 0.
        QLinearGradient shade(QPointF(width(), 0), QPointF(0, 0));
        shade.setColorAt(0, QColor(0, 0, 0, int(0.55 * 255 * 0.6)));
        shade.setColorAt(0.35, QColor(0, 0, 0, int(0.55 * 255 * 0.25)));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(rect(), shade);
    }
};

} // namespace

ProductionStageScroll::ProductionStageScroll(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_layout(new QVBoxLayout(m_content))
    , m_animation(new QPropertyAnimation(this))
{
    setObjectName(QStringLiteral("production.stage.scroll"));
    scrollWithContent(*this);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content->setObjectName(QStringLiteral("productionStageContent"));
    m_layout->setContentsMargins(28, 24, 28, 24);
    m_layout->setSpacing(30);
    setWidget(m_content);
    viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns automatic background filling on for its widget, so this has to
    // come after setWidget to leave the stage's own ground visible.
    m_content->setAutoFillBackground(false);
    // The animation drives the scroll bar's value, so the content moves just as it does when the
    // user scrolls.
    m_animation->setTargetObject(verticalScrollBar());
    m_animation->setPropertyName("value");
    m_animation->setDuration(kScrollMilliseconds);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
}

// Elements are held as weak pointers: a deleted element reads as null and need not be
// unregistered, though its entry stays in the map.
void ProductionStageScroll::setElement(const QString &id, QWidget *element)
{
    m_elements[id] = element;
}

QWidget *ProductionStageScroll::element(const QString &id) const
{
    const auto found = m_elements.find(id);
    return found == m_elements.end() ? nullptr : found->second.data();
}

// The element must not be hidden inside the content, but the stage itself may be off screen, since
// visibility is tested relative to the content only.
bool ProductionStageScroll::scrollToElement(const QString &id)
{
    QWidget *target = element(id);
    if (!target || !target->isVisibleTo(m_content))
        return false;
    // The position is taken in the content's coordinates, so it does not depend on how far the
    // stage is scrolled now.
    const int top = target->mapTo(m_content, QPoint(0, 0)).y();
    QScrollBar *bar = verticalScrollBar();
    // An element near the end cannot reach the top: with a top of 900 and a maximum of 600 the
    // scroll ends at 600.
    const int value = std::clamp(top, bar->minimum(), bar->maximum());
    m_animation->stop();
    m_animation->setStartValue(bar->value());
    m_animation->setEndValue(value);
    m_animation->start();
    return true;
}

// While the animation runs, the bar's value is only a point on the way, so the end value is
// returned instead.
int ProductionStageScroll::targetValue() const
{
    return m_animation->state() == QAbstractAnimation::Running ? m_animation->endValue().toInt()
                                                                : verticalScrollBar()->value();
}

ProductionFloatingDock::ProductionFloatingDock(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("productionFloatingDock"));
    // Room for the shadow under the card and the outer insets (24 at the sides, 18 below).
    m_layout->setContentsMargins(24 + 12, 12, 24 + 12, 18 + 12);
    m_layout->setSpacing(0);
    hide();
}

// The old content is hidden and taken out of the layout but not deleted, and it stays a child of
// the dock. Without the hide it would remain painted at its last place.
void ProductionFloatingDock::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
    }
    m_content = content;
    if (content)
        m_layout->addWidget(content);
    setVisible(content != nullptr);
}

void ProductionFloatingDock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(24, 0, -24, -18);
    // A soft shadow 10 below the card: a few widening rounded rectangles of faint black.
    for (int step = 0; step < 6; ++step) {
        // Six passes grow by 0 to 10 px, each with an alpha of 13. They overlap fully in the
        // middle and thin out at the rim, which gives the soft edge.
        const qreal grow = 2.0 * step;
        QPainterPath shade;
        shade.addRoundedRect(card.translated(0, 10).adjusted(-grow, -grow, grow, grow), 18 + grow, 18 + grow);
        painter.fillPath(shade, QColor(0, 0, 0, int(0.32 * 255 / 6)));
    }
    QPainterPath shape;
    shape.addRoundedRect(card, 18, 18);
    QColor ground = namedColor(NamedColor::appCard, colorSchemeOf(this));
    ground.setAlphaF(0.94);
    painter.fillPath(shape, ground);
    QPen line(palette().color(QPalette::Mid));
    line.setWidthF(1);
    painter.strokePath(shape, line);
}

// The shadow is a child of the area and not of the inspector, because a child would be clipped to
// the inspector's own rectangle.
FloatingInspector::FloatingInspector(QWidget *area)
    : QWidget(area)
    , m_layout(new QVBoxLayout(this))
    , m_shadow(new LeadingShadow(area))
    , m_slide(new QPropertyAnimation(this, "pos", this))
{
    setObjectName(QStringLiteral("productionFloatingInspector"));
    setAutoFillBackground(false);
    m_layout->setContentsMargins(1, 0, 0, 0);
    m_layout->setSpacing(0);
    m_slide->setDuration(kSlideMilliseconds);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // The widgets are hidden only after the slide out has ended. The flag is tested because the
    // same signal also ends a slide in.
    connect(m_slide, &QPropertyAnimation::finished, this, [this] {
        if (!m_shown) {
            hide();
            m_shadow->hide();
        }
    });
    // The area's resize events are watched here, since a parent's resize does not reach a child
    // that no layout manages.
    area->installEventFilter(this);
    hide();
    m_shadow->hide();
    place();
}

void FloatingInspector::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    // A content that was given another parent meanwhile has already left this layout.
    if (m_content && m_content->parentWidget() == this)
        m_layout->removeWidget(m_content);
    m_content = content;
    if (content) {
        m_layout->addWidget(content);
        // The explicit show also brings back a content that was hidden earlier.
        content->show();
    }
}

QPoint FloatingInspector::shownPosition() const
{
    return QPoint(parentWidget()->width() - int(kInspectorWidth), 0);
}

// The position lies a shadow's reach beyond the edge, so that the shadow is out of sight too. In
// an area 1000 wide the inspector waits at 1042 and its shadow starts at 1000.
QPoint FloatingInspector::hiddenPosition() const
{
    return QPoint(parentWidget()->width() + kInspectorShadowReach, 0);
}

void FloatingInspector::setShown(bool shown, bool animated)
{
    // Asking again for the current state does nothing, except that a call without animation during
    // a slide goes on and finishes it at once.
    if (shown == m_shown && (animated || m_slide->state() != QAbstractAnimation::Running))
        return;
    m_shown = shown;
    m_slide->stop();
    const QPoint target = shown ? shownPosition() : hiddenPosition();
    if (shown) {
        // Only a hidden inspector starts from outside. One caught while sliding out turns round
        // from where it is.
        if (!isVisible())
            move(hiddenPosition());
        show();
        raise();
        m_shadow->show();
        // The inspector was raised first, so placing the shadow directly under it keeps the shadow
        // above the area's other children.
        m_shadow->stackUnder(this);
    }
    // After show() the inspector can still be invisible when the area itself is not on screen.
    // Then there is nothing to animate, and it goes straight to its target.
    if (!animated || !isVisible()) {
        move(target);
        if (!shown) {
            hide();
            m_shadow->hide();
        }
        return;
    }
    m_slide->setStartValue(pos());
    m_slide->setEndValue(target);
    m_slide->start();
}

void FloatingInspector::place()
{
    QWidget *area = parentWidget();
    resize(int(kInspectorWidth), area->height());
    // A running slide owns the position, so only the size follows the area until it ends.
    if (m_slide->state() != QAbstractAnimation::Running)
        move(m_shown ? shownPosition() : hiddenPosition());
    // Set here as well as in moveEvent, because a change of height alone moves nothing and would
    // leave the shadow at its old height.
    m_shadow->setGeometry(x() - kInspectorShadowReach, 0, kInspectorShadowReach, area->height());
}

bool FloatingInspector::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

// Each step of the slide arrives here as a move, which is what keeps the shadow attached to the
// leading edge.
void FloatingInspector::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    m_shadow->setGeometry(x() - kInspectorShadowReach, 0, kInspectorShadowReach, height());
}

void FloatingInspector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // The hairline fills the one pixel that the layout's left margin keeps free of content.
    painter.fillRect(QRect(0, 0, 1, height()), palette().color(QPalette::Mid));
}

ProductionFailedBanner::ProductionFailedBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("productionFailedBanner"));
    const QString language = AppLanguage::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto *glyph = new QLabel(this);
    glyph->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle.fill"), StoryboardPalette::orange()).pixmap(18, 18));
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new QLabel(applicationText(QStringLiteral("The film could not be loaded"), language), this);
    m_title->setObjectName(QStringLiteral("productionFailedBanner.title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(uiFont(13, QFont::DemiBold));
    texts->addWidget(m_title);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("productionFailedBanner.message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(uiFont(11));
    m_message->setForegroundRole(QPalette::PlaceholderText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texts->addWidget(m_message);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    m_retry = new TessaryButton(ButtonKind::primary, applicationText(QStringLiteral("Retry"), language), this);
    m_retry->setObjectName(QStringLiteral("productionFailedBanner.retry"));
    m_retry->setFont(uiFont(13, QFont::Medium));
    // The callback is looked up at the press, so setRetry may be called or changed at any time
    // after construction. Until it is set, the button does nothing.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    row->addWidget(m_retry, 0, Qt::AlignTop);
}

// Only the surrounding sentence is looked up for translation, in the language current at this
// call; the message goes in as an argument.
void ProductionFailedBanner::setMessage(const QString &message)
{
    m_message->setText(
        mcp::fillFormat(applicationText(QStringLiteral("Nothing is lost on the server. %@"), AppLanguage::current()),
            {message}));
}

void ProductionFailedBanner::setRetry(std::function<void()> retry)
{
    m_onRetry = std::move(retry);
}

void ProductionFailedBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half pixel inset keeps the outline, 1 px wide and centred on its path, within the widget
    // instead of half cut off.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QColor fill = StoryboardPalette::orange();
    fill.setAlphaF(0.08);
    painter.fillPath(shape, fill);
    QColor outline = StoryboardPalette::orange();
    outline.setAlphaF(0.35);
    painter.strokePath(shape, QPen(outline, 1));
}

} // namespace tessary
