#include "Tessary/ui/PromptSpotlight.h"

#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ItemGrid.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QConicalGradient>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessary {

namespace {

constexpr char kSpotlightPrefix[] = "vemaris.spotlight.";
constexpr int kShowMs = 250;
constexpr int kRingFadeOutMs = 450;

// Runs `animation` from its current value to `to` over `ms` eased out, or sets it at once when there is no time.
void fadeTo(QVariantAnimation *animation, qreal from, qreal to, int ms)
{
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(std::max(ms, 1));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start();
}

// What a person types in: the field itself, or the first text field inside it (a composer's card).
QWidget *typingArea(QWidget &field)
{
    const auto types = [](const QWidget *widget) {
        return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
            || qobject_cast<const QPlainTextEdit *>(widget);
    };
    if (types(&field))
        return &field;
    for (QWidget *each : field.findChildren<QWidget *>()) {
        if (types(each) && each->isVisible() && each->isEnabled())
            return each;
    }
    return &field;
}

} // namespace

QString spotlightDefaultsKey(const QString &section)
{
    return QString::fromLatin1(kSpotlightPrefix) + section;
}

SpotlightShowing spotlightShowTest(Defaults &defaults, const QString &section)
{
    const QString key = spotlightDefaultsKey(section);
    bool readable = false;
    const qlonglong stored = defaults.value(key).toLongLong(&readable);
    const qlonglong count = readable ? stored : 0;
    if (count > 2)
        return {};
    defaults.setValue(key, count + 1);
    return {true, count == 0};
}

QColor spotlightViolet()
{
    return QColor::fromRgbF(0.66f, 0.33f, 0.97f);
}

SpotlightRing::SpotlightRing(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    auto *glow = new QGraphicsDropShadowEffect(this);
    glow->setColor(withOpacity(namedColor(NamedColor::appAccent), 0.55));
    glow->setBlurRadius(20);
    glow->setOffset(0, 0);
    setGraphicsEffect(glow);
}

void SpotlightRing::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void SpotlightRing::setTurn(qreal degrees)
{
    m_turn = degrees;
    update();
}

void SpotlightRing::setRingOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

QRect SpotlightRing::fieldRect() const
{
    return rect().marginsRemoved(QMargins(kGlowMargin, kGlowMargin, kGlowMargin, kGlowMargin));
}

void SpotlightRing::paintEvent(QPaintEvent *)
{
    const QRectF field = fieldRect();
    if (field.isEmpty() || m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QColor accent = namedColor(NamedColor::appAccent);
    // Qt's conical gradient runs counter-clockwise: the stops are given in reverse so the colours follow each other
    // clockwise, and the turn is clockwise as well.
    QConicalGradient gradient(field.center(), -m_turn);
    gradient.setColorAt(0, accent);
    gradient.setColorAt(1.0 - 1.0 / 3, withOpacity(accent, 0.15));
    gradient.setColorAt(1.0 - 2.0 / 3, spotlightViolet());
    gradient.setColorAt(1, accent);
    QPainterPath band;
    band.addRoundedRect(field, m_cornerRadius, m_cornerRadius);
    const qreal innerRadius = std::max<qreal>(0, m_cornerRadius - kBandWidth);
    QPainterPath inner;
    inner.addRoundedRect(field.adjusted(kBandWidth, kBandWidth, -kBandWidth, -kBandWidth), innerRadius, innerRadius);
    painter.fillPath(band.subtracted(inner), gradient);
}

SpotlightBubble::SpotlightBubble(const QString &text, bool pointsUp, QWidget *parent)
    : QWidget(parent)
    , m_text(new QLabel(text))
    , m_close(new QPushButton)
    , m_pointsUp(pointsUp)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumWidth(kMaximumWidth + 2 * kShadowMargin);
    m_text->setFont(uiFont(12.5, QFont::DemiBold));
    m_text->setWordWrap(true);
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, Qt::white);
    m_text->setPalette(textPalette);
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setFlat(true);
    m_close->setFixedSize(16, 16);
    m_close->setIconSize(QSize(9, 9));
    m_close->setIcon(symbolIcon(QStringLiteral("xmark"), withOpacity(Qt::white, 0.85)));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
    connect(m_close, &QPushButton::clicked, this, &SpotlightBubble::closeRequested);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(10);
    row->addWidget(m_text, 1);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    applyMargins();
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 77));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 3);
    setGraphicsEffect(shadow);
    setAccessibleName(text);
}

void SpotlightBubble::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit bodyPressed();
}

void SpotlightBubble::setText(const QString &text)
{
    m_text->setText(text);
    setAccessibleName(text);
    adjustSize();
}

void SpotlightBubble::setPointsUp(bool pointsUp)
{
    if (pointsUp == m_pointsUp)
        return;
    m_pointsUp = pointsUp;
    applyMargins();
    update();
}

void SpotlightBubble::applyMargins()
{
    const int top = kShadowMargin + 8 + (m_pointsUp ? kArrowHeight : 0);
    const int bottom = kShadowMargin + 8 + (m_pointsUp ? 0 : kArrowHeight);
    layout()->setContentsMargins(kShadowMargin + 12, top, kShadowMargin + 12, bottom);
}

int SpotlightBubble::naturalWidth() const
{
    // A wrapping label's size hint guesses a narrow column; the text stays on one line up to the bubble's limit.
    const int body = QFontMetrics(m_text->font()).horizontalAdvance(m_text->text()) + 2 * 12 + 10 + m_close->width() + 2;
    return std::min(body, kMaximumWidth) + 2 * kShadowMargin;
}

QRect SpotlightBubble::bodyRect() const
{
    return rect().marginsRemoved(QMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin));
}

void SpotlightBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = namedColor(NamedColor::appAccent);
    const QRectF body = bodyRect();
    const QRectF card = m_pointsUp ? body.adjusted(0, kArrowHeight, 0, 0) : body.adjusted(0, 0, 0, -kArrowHeight);
    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const qreal arrowLeft = rightToLeft ? body.right() - kArrowInset - kArrowWidth : body.left() + kArrowInset;
    QPolygonF arrow;
    if (m_pointsUp) {
        arrow << QPointF(arrowLeft, card.top() + 0.5) << QPointF(arrowLeft + kArrowWidth, card.top() + 0.5)
              << QPointF(arrowLeft + kArrowWidth / 2.0, body.top());
    } else {
        arrow << QPointF(arrowLeft, card.bottom() - 0.5) << QPointF(arrowLeft + kArrowWidth, card.bottom() - 0.5)
              << QPointF(arrowLeft + kArrowWidth / 2.0, body.bottom());
    }
    shape.addPolygon(arrow);
    shape.setFillRule(Qt::WindingFill);
    painter.fillPath(shape.simplified(), accent);
}

PromptSpotlight::PromptSpotlight(QWidget *field, QString section, QString hint, Defaults &defaults, Sleeper &sleeper)
    : QObject(field)
    , m_field(field)
    , m_section(std::move(section))
    , m_defaults(defaults)
    , m_sleeper(sleeper)
{
    QWidget *host = field->window();
    m_ring = new SpotlightRing(host);
    m_ring->hide();
    m_bubble = new SpotlightBubble(hint, m_bubbleBelow, host);
    m_bubble->hide();
    m_rotation = new QVariantAnimation(this);
    m_rotation->setStartValue(0.0);
    m_rotation->setEndValue(360.0);
    m_rotation->setDuration(kRotationMs);
    m_rotation->setLoopCount(-1);
    connect(m_rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_ring)
            m_ring->setTurn(value.toReal());
    });
    m_ringFade = new QVariantAnimation(this);
    connect(m_ringFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_ring)
            m_ring->setRingOpacity(value.toReal());
    });
    connect(m_ringFade, &QVariantAnimation::finished, this, [this] {
        if (m_ring && !m_glowing) {
            m_ring->hide();
            m_rotation->stop();
        }
    });
    connect(m_bubble, &SpotlightBubble::closeRequested, this, &PromptSpotlight::closeBubble);
    connect(m_bubble, &SpotlightBubble::bodyPressed, this, &PromptSpotlight::focusField);
    if (auto *line = qobject_cast<QLineEdit *>(field))
        connect(line, &QLineEdit::textChanged, this, &PromptSpotlight::noteTyping);
    else if (auto *text = qobject_cast<QTextEdit *>(field))
        connect(text, &QTextEdit::textChanged, this, &PromptSpotlight::noteTyping);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        connect(plain, &QPlainTextEdit::textChanged, this, &PromptSpotlight::noteTyping);
    field->installEventFilter(this);
    // What holds the field moves it too (a scroll area scrolled, a layout above it grown): the ring and the bubble
    // follow.
    for (QWidget *around = field->parentWidget(); around && !around->isWindow(); around = around->parentWidget())
        around->installEventFilter(this);
    if (field->isVisible())
        begin();
}

PromptSpotlight::~PromptSpotlight()
{
    m_task.cancel();
    delete m_ring;
    delete m_bubble;
}

void PromptSpotlight::setSection(const QString &section)
{
    if (section == m_section)
        return;
    m_section = section;
    if (m_field && m_field->isVisible())
        begin();
}

void PromptSpotlight::setHint(const QString &hint)
{
    if (m_bubble)
        m_bubble->setText(hint);
    place();
}

void PromptSpotlight::setCornerRadius(qreal radius)
{
    if (m_ring)
        m_ring->setCornerRadius(radius);
}

void PromptSpotlight::setBubbleBelow(bool below)
{
    m_bubbleBelow = below;
    if (m_bubble)
        m_bubble->setPointsUp(below);
    place();
}

bool PromptSpotlight::isTurning() const
{
    return m_rotation->state() == QAbstractAnimation::Running;
}

void PromptSpotlight::noteTyping()
{
    if (m_bubbleShown)
        setBubbleShown(false);
}

void PromptSpotlight::closeBubble()
{
    setBubbleShown(false);
}

void PromptSpotlight::focusField()
{
    if (QWidget *area = m_field ? typingArea(*m_field) : nullptr)
        area->setFocus(Qt::MouseFocusReason);
}

bool PromptSpotlight::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::Show:
            begin();
            break;
        case QEvent::Hide:
            m_task.cancel();
            reset();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

void PromptSpotlight::begin()
{
    // Keyed by section: a second Show of a field already showing this section is the same showing.
    m_task.start(m_section, [this](CancellationToken token) { return showing(std::move(token)); });
}

void PromptSpotlight::reset()
{
    m_rotation->stop();
    m_ringFade->stop();
    if (m_ring) {
        m_ring->setTurn(0);
        m_ring->hide();
    }
    if (m_bubble)
        m_bubble->hide();
    const bool changed = m_glowing || m_bubbleShown;
    m_glowing = false;
    m_bubbleShown = false;
    if (changed)
        emit stateChanged();
}

QCoro::Task<> PromptSpotlight::showing(CancellationToken token)
{
    QPointer<PromptSpotlight> self(this);
    reset();
    const SpotlightShowing show = spotlightShowTest(m_defaults, m_section);
    if (!show.glow)
        co_return;
    co_await m_sleeper.sleepFor(kDelay, token);
    if (!self || token.isCancelled())
        co_return;
    setGlowing(true, kShowMs);
    if (show.bubble)
        setBubbleShown(true);
    co_await m_sleeper.sleepFor(kGlowTime, token);
    if (!self || token.isCancelled())
        co_return;
    setGlowing(false, kRingFadeOutMs);
    co_await m_sleeper.sleepFor(kBubbleAfterGlow, token);
    if (!self || token.isCancelled())
        co_return;
    if (m_bubbleShown)
        setBubbleShown(false);
}

void PromptSpotlight::setGlowing(bool glowing, int fadeMs)
{
    if (glowing == m_glowing || !m_ring)
        return;
    m_glowing = glowing;
    if (glowing) {
        place();
        m_ring->setTurn(0);
        m_ring->setRingOpacity(0);
        m_ring->show();
        m_ring->raise();
        if (!Appearance::instance().reduceMotion())
            m_rotation->start();
        fadeTo(m_ringFade, 0, 1, fadeMs);
    } else {
        fadeTo(m_ringFade, m_ring->ringOpacity(), 0, fadeMs);
    }
    emit stateChanged();
}

void PromptSpotlight::setBubbleShown(bool shown)
{
    if (shown == m_bubbleShown || !m_bubble)
        return;
    m_bubbleShown = shown;
    if (shown)
        place();
    else
        m_bubble->hide();
    emit stateChanged();
}

void PromptSpotlight::place()
{
    if (!m_field || !m_ring || !m_bubble)
        return;
    QWidget *host = m_ring->parentWidget();
    // While a form is rebuilt its field may stand outside the ring's window for a moment: nothing to place against.
    if (!host || !host->isAncestorOf(m_field))
        return;
    const QRect field(m_field->mapTo(host, QPoint(0, 0)), m_field->size());
    const int margin = SpotlightRing::kGlowMargin;
    m_ring->setGeometry(field.adjusted(-margin, -margin, margin, margin));
    // Its place is looked for only while it is shown.
    if (!m_bubbleShown) {
        m_bubble->hide();
        return;
    }
    const int shadow = SpotlightBubble::kShadowMargin;
    const bool rightToLeft = m_field->layoutDirection() == Qt::RightToLeft;
    // The bubble's body at `width` (shadow and all) on a side of the field, from its leading corner, its trailing
    // one, or with its arrow by the trailing corner and the body beyond the field (a narrow field's neighbours leave
    // room), 18 px in.
    const auto bodyAt = [&](int width, bool below, int which) {
        const int height = m_bubble->hasHeightForWidth() ? m_bubble->heightForWidth(width) : m_bubble->sizeHint().height();
        const int bodyWidth = width - 2 * shadow;
        const int bodyHeight = height - 2 * shadow;
        const int arrowRoom = SpotlightBubble::kArrowInset + SpotlightBubble::kArrowWidth;
        const int x = which == 0 ? (rightToLeft ? field.right() + 1 - kBubbleOffsetX - bodyWidth : field.left() + kBubbleOffsetX)
            : which == 1         ? (rightToLeft ? field.left() + kBubbleOffsetX : field.right() + 1 - kBubbleOffsetX - bodyWidth)
                                 : (rightToLeft ? field.left() + kBubbleOffsetX + arrowRoom - bodyWidth
                                                : field.right() + 1 - kBubbleOffsetX - arrowRoom);
        const int bodyY = below ? field.bottom() + 1 + kBubbleGap : field.top() - kBubbleGap - bodyHeight;
        return QRect(x, bodyY, bodyWidth, bodyHeight);
    };
    // The asked side, else the other, each from the leading corner, the trailing one, then beyond the field: the first
    // place inside the window that lies over no control (a click meant for the control would land on the bubble, and
    // the control would be hidden). Where none is free at the bubble's natural width, the same places with the text
    // on more lines, narrower down to its least width. The bubble never covers the field's typing area.
    const int natural = m_bubble->naturalWidth();
    const int least = SpotlightBubble::kMinimumWidth + 2 * shadow;
    std::vector<int> widths{natural};
    for (int narrower = natural - kNarrowingStep; narrower > least; narrower -= kNarrowingStep)
        widths.push_back(narrower);
    if (natural > least)
        widths.push_back(least);
    bool placed = false;
    for (const int width : widths) {
        for (const bool below : {m_bubbleBelow, !m_bubbleBelow}) {
            for (const int which : {0, 1, 2}) {
                const QRect body = bodyAt(width, below, which);
                if (!host->rect().contains(body) || coversControl(host, body))
                    continue;
                placed = true;
                m_bubble->setPointsUp(below);
                m_bubble->setGeometry(body.x() - shadow, body.y() - shadow, width, body.height() + 2 * shadow);
                break;
            }
            if (placed)
                break;
        }
        if (placed)
            break;
    }
    // With no free place (a narrow window: the Music form's "+ Inspo" and "+ Voice" above the field, the window's
    // foot below it) it stays hidden, the ring alone marking the field: standing over the controls it would hide them
    // and what they say. It shows once a place is free (the window widened).
    // It stands by the field only while the whole field is in view: by a field scrolled out of its view, wholly or in
    // part, it would stand over whatever lies there instead. It comes back as the field is scrolled into view.
    QRect inView = field;
    for (QWidget *around = m_field->parentWidget(); around && around != host; around = around->parentWidget())
        inView = inView.intersected(QRect(around->mapTo(host, QPoint(0, 0)), around->size()));
    m_bubble->setVisible(m_bubbleShown && placed && inView == field);
    if (m_bubble->isVisible())
        m_bubble->raise();
}

namespace {

// A label with words of its own outside any button: what it says is read, and the bubble leaves it in view.
bool readsWords(const QWidget *widget)
{
    const auto *label = qobject_cast<const QLabel *>(widget);
    if (!label || label->text().trimmed().isEmpty())
        return false;
    for (const QWidget *up = label->parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<const QAbstractButton *>(up))
            return false;
    }
    return true;
}

// Where a control takes clicks, in its own coordinates: a check box or a radio button on its mark and its text, not
// on the room its layout gives it; a grid on its items, not the room between and after them; anything else all over.
std::vector<QRect> clickAreas(QWidget &control)
{
    if (auto *box = qobject_cast<QCheckBox *>(&control); box || qobject_cast<QRadioButton *>(&control)) {
        auto &button = static_cast<QAbstractButton &>(control);
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        option.icon = button.icon();
        option.iconSize = button.iconSize();
        return {button.style()->subElementRect(
            box ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect, &option, &button)};
    }
    // A label where its words are (a counter's "0/500" at the end of a row), not the room its layout gives it.
    if (const auto *label = qobject_cast<const QLabel *>(&control)) {
        const QRect room = label->contentsRect();
        const QRect words = label->fontMetrics().boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, label->text());
        return {QStyle::alignedRect(label->layoutDirection(), label->alignment(), words.size(), room)};
    }
    if (const auto *grid = dynamic_cast<const ItemGrid *>(&control)) {
        std::vector<QRect> items;
        for (const QRectF &item : grid->itemRects())
            items.push_back(item.toAlignedRect());
        return items;
    }
    return {control.rect()};
}

} // namespace

bool PromptSpotlight::coversControl(QWidget *host, const QRect &area) const
{
    for (QWidget *each : host->findChildren<QWidget *>()) {
        // A scroll area holding parts is no control of its own: what it holds is looked at for itself.
        if (each == m_field || m_field->isAncestorOf(each) || each == m_bubble || m_bubble->isAncestorOf(each)
            || each == m_ring || each->isAncestorOf(m_field) || each->window() != host || !each->isVisible()
            || qobject_cast<QScrollArea *>(each)
            || !((each->focusPolicy() & Qt::ClickFocus) || qobject_cast<QAbstractButton *>(each) || readsWords(each)))
            continue;
        // Only where it shows: a part scrolled out of its view is no control there.
        const QPoint origin = each->mapTo(host, QPoint(0, 0));
        const QRegion shown = each->visibleRegion().translated(origin);
        if (!shown.intersects(area))
            continue;
        for (const QRect &clicks : clickAreas(*each)) {
            if (shown.intersected(clicks.translated(origin)).intersects(area))
                return true;
        }
    }
    return false;
}

} // namespace tessary
