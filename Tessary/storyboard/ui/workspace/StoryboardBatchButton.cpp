/*
 * Draws the batch button and mirrors its controller's state in the enabled flag, tooltip, spinner,
 * shadow and size. A click goes to the controller, which answers through two signals: one leads to
 * redraw(), the other to syncDialog(), which opens or closes the confirmation question. The answer
 * to that question returns to the controller as confirm() or dismissConfirmation(). m_dialog names
 * the one question that counts, and it is cleared before a close or an answer is acted on, so that
 * a single question is never answered twice.
 */
#include "Tessary/storyboard/ui/workspace/StoryboardBatchButton.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/MessageBoxButtons.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>

#include <cmath>

namespace tessary {

namespace {

constexpr int kPadding = 18;
constexpr int kSpacing = 8;
constexpr qreal kFullRadius = 14;
constexpr qreal kCompactRadius = 12;
constexpr qreal kSymbolSide = 16;
constexpr qreal kCompactSymbolSide = 18;
constexpr qreal kDisabledOpacity = 0.45;

// Everything on the full button is white, in both appearances: it lies on its own gradient.
QColor onGradient()
{
    return primaryColor(ColorScheme::dark);
}

QFont titleFont()
{
    return uiFont(14, QFont::Bold);
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void drawSymbol(QPainter &painter, const QWidget *widget, const QString &name, const QColor &color, const QRectF &spot)
{
    // The pixmap is requested at the screen's pixel ratio and its whole device-pixel rectangle is
    // drawn into the spot: at ratio 2 a 16 wide spot asks for 32 pixels.
    const QPixmap glyph = symbolIcon(name, color).pixmap(QSize(int(std::ceil(spot.width())), int(std::ceil(spot.height()))),
        widget->devicePixelRatioF());
    painter.drawPixmap(spot, glyph, QRectF(glyph.rect()));
}

// A run `width` wide at `x` from the leading edge of `bounds`, mirrored in a right-to-left layout.
QRectF runRect(const QWidget *widget, const QRectF &bounds, qreal x, qreal width)
{
    // Rounding the left edge down and adding one to the rounded-up width keeps the last glyph from
    // being clipped. With bounds from 18, x 24 and width 70.3, the run starts at 42 and is 72
    // wide.
    const QRect logical(int(std::floor(bounds.left() + x)), int(bounds.top()), int(std::ceil(width)) + 1,
        int(bounds.height()));
    return QStyle::visualRect(widget->layoutDirection(), bounds.toRect(), logical);
}

} // namespace

// The controller is built from m_setup because the parameter has already been moved from. Members
// initialise in declaration order, so m_setup must stay declared before m_controller.
StoryboardBatchButton::StoryboardBatchButton(AppModel &model, Setup setup, QWidget *parent)
    : QAbstractButton(parent)
    , m_setup(std::move(setup))
    , m_controller(new BatchButtonController(model, m_setup.action, this))
    , m_spinner(this)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_setup.action.title);
    // Only the full button gets a shadow, so other methods must test m_shadow before using it.
    if (!isCompact()) {
        m_shadow = new QGraphicsDropShadowEffect(this);
        // The effect's blur radius is a diameter-like extent: twice the shadow's radius of 12.
        m_shadow->setBlurRadius(24);
        m_shadow->setOffset(0, 4);
        setGraphicsEffect(m_shadow);
    }
    connect(this, &QAbstractButton::clicked, m_controller, &BatchButtonController::press);
    connect(m_controller, &BatchButtonController::changed, this, &StoryboardBatchButton::redraw);
    connect(m_controller, &BatchButtonController::confirmingChanged, this, &StoryboardBatchButton::syncDialog);
    // No signal has arrived yet, so the first state is pulled by hand.
    redraw();
}

void StoryboardBatchButton::setBatchDisabled(bool disabled)
{
    if (m_disabled == disabled)
        return;
    m_disabled = disabled;
    redraw();
}

QColor StoryboardBatchButton::firstColor(const QColor &fallback) const
{
    return m_setup.colors.isEmpty() ? fallback : m_setup.colors.first();
}

// A lost operation takes precedence over any price. An empty result means there is no second run
// of text, and both sizeHint() and paintEvent() then leave out its gap.
QString StoryboardBatchButton::priceText() const
{
    if (m_controller->operation().lost())
        return applicationText(QStringLiteral("· Check again"), m_controller->language());
    const bool estimate = m_controller->operation().price().kind == ScenePaidAction::Price::Kind::estimate;
    return m_controller->namedCredits()
        ? batchPriceSuffix(m_controller->operation().paidQuote(), m_controller->language(), estimate)
        : QString();
}

bool StoryboardBatchButton::showsSpinner() const
{
    return !isCompact() && m_controller->working();
}

qreal StoryboardBatchButton::shownOpacity() const
{
    return m_disabled ? kDisabledOpacity : 1.0;
}

QColor StoryboardBatchButton::shadowColor() const
{
    if (!m_shadow)
        return QColor(Qt::transparent);
    return m_shadow->color();
}

void StoryboardBatchButton::redraw()
{
    // The two reasons for being disabled are kept apart: shownOpacity() looks at m_disabled alone,
    // so a busy button refuses clicks without fading.
    setEnabled(!m_disabled && !m_controller->operation().busy());
    setToolTip(m_controller->tooltip());
    // A held batch says so on the button itself, compact or not.
    const QString held = m_controller->operation().lost() ? priceText() : QString();
    setAccessibleName(held.isEmpty() ? m_setup.action.title : m_setup.action.title + u' ' + held);
    m_spinner.setActive(showsSpinner());
    if (m_shadow)
        m_shadow->setColor(withOpacity(firstColor(QColor(Qt::transparent)), m_disabled ? 0.0 : 0.45));
    // The price text may have appeared, gone or changed length, so the layout has to ask for the
    // size again.
    updateGeometry();
    update();
}

QSize StoryboardBatchButton::sizeHint() const
{
    if (isCompact())
        return QSize(kCompactSide, kCompactSide);
    const QFontMetricsF title(titleFont());
    // These widths must match the steps paintEvent() takes. A title of 70.3 without a price gives
    // 16 + 8 + 70.3 = 94.3, rounded up to 95, plus 36 of padding: 131.
    qreal width = kSymbolSide + kSpacing + title.horizontalAdvance(m_setup.action.title);
    const QString price = priceText();
    if (!price.isEmpty())
        width += kSpacing + title.horizontalAdvance(price);
    return QSize(int(std::ceil(width)) + 2 * kPadding, kFullHeight);
}

void StoryboardBatchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shownOpacity());
    const QRectF bounds(rect());

    if (isCompact()) {
        const QColor tint = firstColor(onGradient());
        painter.fillPath(roundedRect(bounds, kCompactRadius), withOpacity(tint, 0.12));
        const QRectF spot(bounds.center().x() - kCompactSymbolSide / 2, bounds.center().y() - kCompactSymbolSide / 2,
            kCompactSymbolSide, kCompactSymbolSide);
        drawSymbol(painter, this, m_setup.symbol, tint, spot);
        return;
    }

    QLinearGradient gradient(bounds.topLeft(), bounds.topRight());
    if (layoutDirection() == Qt::RightToLeft)
        gradient = QLinearGradient(bounds.topRight(), bounds.topLeft());
    const qsizetype stops = m_setup.colors.size();
    // Colours are spread evenly, three of them landing at 0, 0.5 and 1. A single colour is placed
    // at 0 directly, since the division would be by zero.
    for (qsizetype index = 0; index < stops; ++index)
        gradient.setColorAt(stops == 1 ? 0 : qreal(index) / qreal(stops - 1), m_setup.colors.at(index));
    if (stops == 1)
        gradient.setColorAt(1, m_setup.colors.first());
    // Without colours the gradient has no stops, and Qt would paint its default black to white,
    // hence the transparent brush.
    painter.fillPath(roundedRect(bounds, kFullRadius), stops == 0 ? QBrush(Qt::transparent) : QBrush(gradient));

    const QRectF inner = bounds.adjusted(kPadding, 0, -kPadding, 0);
    qreal x = 0;
    const QRectF mark = runRect(this, inner, x, kSymbolSide);
    // Only the horizontal place comes from the mirrored run; the symbol is centred vertically on
    // its own.
    const QRectF spot(mark.left(), inner.center().y() - kSymbolSide / 2, kSymbolSide, kSymbolSide);
    // The 12 px spinner sits centred in the symbol's 16 px square, so the title does not shift
    // when work starts or ends.
    if (showsSpinner()) {
        const qreal side = MiniSpinner::kSide;
        m_spinner.paint(painter, QRectF(spot.center().x() - side / 2, spot.center().y() - side / 2, side, side),
            onGradient());
    } else {
        drawSymbol(painter, this, m_setup.symbol, onGradient(), spot);
    }
    x += kSymbolSide + kSpacing;

    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(onGradient());
    const qreal titleWidth = metrics.horizontalAdvance(m_setup.action.title);
    painter.drawText(runRect(this, inner, x, titleWidth), Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
        m_setup.action.title);
    x += titleWidth + kSpacing;
    const QString price = priceText();
    if (!price.isEmpty()) {
        painter.setPen(withOpacity(onGradient(), 0.85));
        painter.drawText(runRect(this, inner, x, metrics.horizontalAdvance(price)),
            Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, price);
    }
}

void StoryboardBatchButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // The spinner depends on visibility, so it is set again after the base class has handled the
    // event.
    m_spinner.setActive(showsSpinner());
    m_controller->setShown(true);
}

void StoryboardBatchButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    m_spinner.setActive(showsSpinner());
    m_controller->setShown(false);
}

void StoryboardBatchButton::syncDialog()
{
    if (m_controller->confirming()) {
        openDialog();
    } else if (m_dialog) {
        // The pointer is copied and m_dialog cleared before closing, because close() emits
        // finished; otherwise a question withdrawn by the controller would be reported back as
        // dismissed.
        QPointer<QMessageBox> dialog = m_dialog;
        m_dialog.clear();
        dialog->disconnect(this);
        dialog->close();
    }
}

void StoryboardBatchButton::openDialog()
{
    // A new request while a question is open replaces it, and disconnecting first keeps the old
    // one from answering.
    if (m_dialog) {
        m_dialog->disconnect(this);
        m_dialog->close();
    }
    auto *dialog = new QMessageBox(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The title shows in the body as well: a window manager may hide a dialog's title.
    dialog->setWindowTitle(m_setup.confirmTitle);
    dialog->setText(m_setup.confirmTitle);
    dialog->setInformativeText(m_setup.confirmMessage);
    const QString language = m_controller->language();
    QPushButton *confirm = nullptr;
    // Without a quote there is no confirm button, so the question can only be dismissed.
    if (const auto &quote = m_controller->confirmingQuote())
        confirm = dialog->addButton(batchConfirmTitle(*quote, language), QMessageBox::AcceptRole);
    QPushButton *cancel = dialog->addButton(applicationText(QStringLiteral("Cancel"), language), QMessageBox::RejectRole);
    dialog->setEscapeButton(cancel);
    // The confirm button runs; any other close (Cancel, Escape, the window manager) only closes the question.
    connect(dialog, &QDialog::finished, this, [this, dialog, confirm] {
        // Ignores a dialog that is no longer the current one.
        if (m_dialog != dialog)
            return;
        // Cleared before the controller is told, so that a confirmingChanged raised during that
        // call finds no dialog to close.
        m_dialog.clear();
        if (confirm && dialog->clickedButton() == confirm)
            m_controller->confirm();
        else
            m_controller->dismissConfirmation();
    });
    m_dialog = dialog;
    // open() returns at once; the answer arrives later through finished, which compares against
    // the m_dialog set just before.
    dialog->open();
}

QAbstractButton *StoryboardBatchButton::dialogButton(const QString &title) const
{
    return messageBoxButton(m_dialog, title);
}

} // namespace tessary
