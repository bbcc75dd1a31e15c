/*
 * Provides an inspector's controls: a number field with steppers, a named slider and a foldable
 * block with an optional switch, keyframe button and reset button. Values set by the owner are
 * shown without a signal, while changes made through the controls are stored first and then
 * announced. The slider works in whole positions, and free functions convert these to and from
 * real values. Labels are kept as text keys, and each control looks them up again when the
 * language changes.
 */
#include "Tessary/editstudio/kit/StudioValues.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tessary::editstudio {

namespace {

// Positions of a slider without a step: smooth to the eye on any width a slider gets.
constexpr int kSmoothPositions = 1000;

// Asked for at each use instead of being stored, so numbers are written and read in the language
// of the moment.
QLocale interfaceLocale()
{
    return QLocale(AppLanguage::current());
}

// A symbol button of the kit's small controls: the symbol at `px` in a named colour, nothing else.
class GlyphButton final : public QAbstractButton {
public:
    GlyphButton(QString symbol, qreal px, NamedColor color, QSize size, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(std::move(symbol))
        , m_px(px)
        , m_color(color)
    {
        setFixedSize(size);
        makeStudioClickable(*this);
    }

    void setLook(const QString &symbol, NamedColor color)
    {
        m_symbol = symbol;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Pressed dims to 60 %, disabled to 35 %; disabled takes precedence.
        painter.setOpacity(isEnabled() ? (isDown() ? 0.6 : 1.0) : 0.35);
        drawStudioSymbol(painter, QRectF(rect()), m_symbol, m_px, studioColor(m_color, this));
    }

private:
    QString m_symbol;
    qreal m_px;
    NamedColor m_color;
};

// The heading of a block: its text, then the fold chevron 4 px after it.
class HeadingButton final : public QAbstractButton {
public:
    explicit HeadingButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        makeStudioClickable(*this);
    }

    void setOpenLook(bool open)
    {
        m_open = open;
        update();
    }

    // The 4 px gap and 8 px chevron repeat the figures in paintEvent. Change both together, or the
    // chevron is cut off or leaves a gap.
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(uiFont(13, QFont::DemiBold));
        return {metrics.horizontalAdvance(text()) + 4 + 8, metrics.height()};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = uiFont(13, QFont::DemiBold);
        const int textWidth = QFontMetrics(font).horizontalAdvance(text());
        painter.setFont(font);
        painter.setPen(studioColor(StudioColor::strongText, this));
        painter.drawText(QRect(0, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        drawStudioSymbol(painter, QRectF(textWidth + 4, 0, 8, height()),
            m_open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 8,
            studioColor(StudioColor::mutedGrey, this));
    }

private:
    bool m_open = true;
};

// The custom-drawn slider: a thin track, coral up to the knob, and a round knob. It takes the wheel only once it has
// the focus (a click or Tab gives it): a wheel turned to scroll the inspector passes over the sliders under the
// pointer to the scroll area.
class KitSlider final : public QSlider {
public:
    explicit KitSlider(QWidget *parent)
        : QSlider(Qt::Horizontal, parent)
    {
        setFixedHeight(18);
        makeStudioClickable(*this);
        // Strong focus covers click and Tab but not the wheel; wheel focus would defeat the test
        // in wheelEvent. It comes after makeStudioClickable so that this policy is the one that
        // holds.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        if (!hasFocus()) {
            // An ignored wheel event travels on to the parent widgets.
            event->ignore();
            return;
        }
        QSlider::wheelEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.35);
        const qreal knob = kKnob;
        // The track is inset by half the knob, so the knob stays inside the widget at both ends.
        // At width 114 the centre runs from 7 to 107, and half the range puts it at 57.
        const qreal left = knob / 2;
        const qreal right = width() - knob / 2;
        // An empty range counts as 0, which avoids a division by zero and leaves the knob at the
        // left.
        const qreal span = maximum() > minimum() ? qreal(value() - minimum()) / (maximum() - minimum()) : 0;
        const qreal x = left + (right - left) * span;
        const qreal middle = height() / 2.0;
        QPainterPath track;
        track.addRoundedRect(QRectF(left, middle - 2, right - left, 4), 2, 2);
        painter.fillPath(track, studioColor(StudioColor::selectionFill, this));
        QPainterPath filled;
        filled.addRoundedRect(QRectF(left, middle - 2, x - left, 4), 2, 2);
        painter.fillPath(filled, studioColor(StudioColor::accentCoral, this));
        painter.setPen(QPen(studioColor(StudioColor::baseFill, this, 0.5), 0.5));
        painter.setBrush(studioColor(StudioColor::strongText, this));
        painter.drawEllipse(QPointF(x, middle), knob / 2, knob / 2);
    }

    // The knob follows the pointer from the press on: a press on the track moves it there at once.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        // Marks the drag, which the move and release handlers test; it must precede the first
        // move.
        setSliderDown(true);
        moveTo(event->position().x());
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (isSliderDown())
            moveTo(event->position().x());
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && isSliderDown()) {
            // Takes the final pointer position before the drag ends, in case no move event
            // reported it.
            moveTo(event->position().x());
            setSliderDown(false);
        }
    }

private:
    static constexpr qreal kKnob = 14;

    // Reverses the mapping in paintEvent: at width 114, x = 57 gives (57 - 7) / 100 = 0.5, which
    // is position 500 of 0 to 1000. The clamp holds the knob at an end when the pointer is dragged
    // past it, and the divisor of at least 1 covers a widget no wider than the knob.
    void moveTo(qreal x)
    {
        const qreal span = std::clamp((x - kKnob / 2) / std::max(1.0, width() - kKnob), 0.0, 1.0);
        setSliderPosition(minimum() + int(std::lround(span * (maximum() - minimum()))));
    }
};

} // namespace

// Writes at most two decimals and drops trailing zeros: 2.50 becomes "2.5" and 3.00 becomes "3".
// Zeros are removed only when a decimal point is present, and the point stops the loop, so 100
// keeps its own zeros. Digits, sign and point all come from the locale.
QString studioNumberText(double value, const QLocale &locale)
{
    QString text = locale.toString(value, 'f', 2);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(locale.zeroDigit()))
            text.chop(locale.zeroDigit().size());
        if (text.endsWith(point))
            text.chop(point.size());
    }
    // A small negative such as -0.001 is first written "-0.00" and trimmed to "-0"; it is shown as
    // plain zero.
    if (text == locale.negativeSign() + locale.zeroDigit())
        text = locale.zeroDigit();
    return text;
}

// Reads a number in the locale's own form, so "1,5" is 1.5 where the comma is the decimal point.
// Empty text, words, infinity and NaN give no value.
std::optional<double> studioNumberValue(const QString &text, const QLocale &locale)
{
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Returns the highest position, so the slider has one more stop than this number. For 0 to 0.3 by
// 0.1 the division falls just under 3, and the tolerance brings it back to 3.
int studioSliderPositions(double lower, double upper, std::optional<double> step)
{
    // Written as a negation so that a NaN bound also ends here, with a single position.
    if (!(upper > lower))
        return 0;
    if (!step || !(*step > 0))
        return kSmoothPositions;
    // Multiples of the step from the lower bound that stay within the range (a hair of tolerance for 0.1-like steps).
    const double count = std::floor((upper - lower) / *step + 1e-9);
    // A step larger than the range still leaves two stops: 0 to 1 by 5 gives position 1, whose
    // value is then cut to the upper bound. The ceiling keeps the conversion to int in range.
    return int(std::clamp(count, 1.0, 1e6));
}

// Position 3 of 0 to 1 by 0.25 is 0.75; without a step, position 250 of 0 to 2 is 2 * 250 / 1000 =
// 0.5. When the step does not divide the range, the last stop lies below the upper bound: 0 to 1
// by 0.3 ends at 0.9.
double studioSliderValue(int position, double lower, double upper, std::optional<double> step)
{
    const int positions = studioSliderPositions(lower, upper, step);
    if (positions == 0)
        return lower;
    const int clamped = std::clamp(position, 0, positions);
    if (step && *step > 0)
        return std::min(upper, lower + clamped * *step);
    return lower + (upper - lower) * clamped / positions;
}

// Finds the nearest stop: 0.6 in 0 to 1 by 0.25 is 2.4 units, so position 2. Values outside the
// range go to the nearer end. Clamping happens before the conversion to int, which a huge value
// would overflow.
int studioSliderPosition(double value, double lower, double upper, std::optional<double> step)
{
    const int positions = studioSliderPositions(lower, upper, step);
    if (positions == 0 || !std::isfinite(value))
        return 0;
    const double unit = step && *step > 0 ? *step : (upper - lower) / positions;
    return int(std::clamp(std::round((value - lower) / unit), 0.0, double(positions)));
}

StudioNumber::StudioNumber(const QString &label, double value, double step, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_value(value)
    , m_step(step)
{
    setFixedHeight(kHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(4);
    m_labelView = new StudioLabel(label, uiFont(11), StudioColor::mutedGrey, this);
    layout->addWidget(m_labelView);
    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setFixedWidth(kFieldWidth);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setFont(studioDigitsFont(12));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    layout->addWidget(m_field);
    auto *stepper = new QWidget(this);
    auto *stack = new QVBoxLayout(stepper);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_up = new GlyphButton(QStringLiteral("chevron.up"), 8, StudioColor::dimText, QSize(14, 11), stepper);
    m_down = new GlyphButton(QStringLiteral("chevron.down"), 8, StudioColor::dimText, QSize(14, 11), stepper);
    stack->addWidget(m_up);
    stack->addWidget(m_down);
    layout->addWidget(stepper);
    layout->addStretch(1);
    connect(m_up, &QAbstractButton::clicked, this, [this] { stepBy(m_step); });
    connect(m_down, &QAbstractButton::clicked, this, [this] { stepBy(-m_step); });
    // A number counts as it changes, typed, set through the text interface (a screen reader, dictation) or pasted;
    // the edit's end shows it in the field's own form, or the number in effect where the text says none (at once
    // where the field was set whole without focus). The field's own writes are quiet.
    connect(m_field, &QLineEdit::textChanged, this, &StudioNumber::commit);
    connect(m_field, &QLineEdit::editingFinished, this, &StudioNumber::showValue);
    // Comes last because it names the buttons and fills the field, so all of them must exist.
    retranslate();
}

// Announces nothing. Text that reads as no number differs from any value, so it is replaced.
void StudioNumber::setValue(double value)
{
    m_value = value;
    // The field being typed in keeps its text while it says this number ("2." on the way to "2.5").
    if (studioNumberValue(m_field->text(), interfaceLocale()) != value)
        showValue();
}

void StudioNumber::showValue()
{
    // Quiet, and setText clears the modified flag: only the person's own text is committed.
    const QSignalBlocker quiet(m_field);
    // The field may show fewer decimals than the value holds: 0.333 appears as "0.33". If this
    // write were not quiet, commit would read the text back and replace the value with 0.33.
    m_field->setText(studioNumberText(m_value, interfaceLocale()));
}

// Runs at each change of the text. While the field has the focus, unfinished input such as "-" or
// nothing leaves the last number in effect; a text that says the current number again is not
// announced.
void StudioNumber::commit()
{
    const std::optional<double> typed = studioNumberValue(m_field->text(), interfaceLocale());
    // Words that say no number, set whole while nobody types in the field, give way to the number in effect at once:
    // no edit's end comes to put it back.
    if (!typed && !m_field->hasFocus()) {
        showValue();
        return;
    }
    if (!typed || *typed == m_value)
        return;
    // Stored before the signal, so a listener may call setValue with a corrected number; storing
    // afterwards would overwrite the correction.
    m_value = *typed;
    emit valueChanged(m_value);
}

// Steps from the stored number, not from the text, so unfinished typing is replaced and hidden
// decimals are kept. With a step of 0.5, 1 becomes 1.5.
void StudioNumber::stepBy(double amount)
{
    m_value += amount;
    showValue();
    emit valueChanged(m_value);
}

void StudioNumber::refreshFieldColors()
{
    // The field's text takes the appearance the number sits in; its own ground stays clear.
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, studioColor(StudioColor::strongText, this));
    // The new palette goes to the field alone, so it does not come back to this widget as another
    // palette change.
    m_field->setPalette(fieldPalette);
}

void StudioNumber::retranslate()
{
    refreshFieldColors();
    m_up->setAccessibleName(studioText(QStringLiteral("Increase")));
    m_down->setAccessibleName(studioText(QStringLiteral("Decrease")));
    m_field->setAccessibleName(studioText(m_label));
    showValue();
}

void StudioNumber::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Overridden in place of changeEvent because a Show event does not arrive there. At that point the
// number sits in its final surroundings, whose colours may differ from those at construction.
bool StudioNumber::event(QEvent *event)
{
    // A new appearance, or a new parent with an appearance of its own.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange
        || event->type() == QEvent::Show)
        refreshFieldColors();
    return QWidget::event(event);
}

void StudioNumber::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, studioColor(StudioColor::baseFill, this, 0.8));
}

// A reversed range collapses onto its lower bound: 5 to 2 becomes 5 to 5, with one position. The
// value starts at the lower bound, which matches the slider's initial position 0.
StudioSlider::StudioSlider(const QString &name, double lower, double upper, std::optional<double> step, Format format,
    QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_lower(lower)
    , m_upper(std::max(lower, upper))
    , m_step(step)
    , m_format(std::move(format))
    , m_value(lower)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    m_nameView = new StudioLabel(name, uiFont(12), StudioColor::dimText, this);
    layout->addWidget(m_nameView);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_slider = new KitSlider(this);
    // The range is set before valueChanged is connected, so construction announces nothing.
    m_slider->setRange(0, studioSliderPositions(m_lower, m_upper, m_step));
    m_slider->setSingleStep(1);
    // A page is a tenth of the positions, 100 of 1000, and at least 1, since 4 / 10 would be 0 in
    // whole numbers.
    m_slider->setPageStep(std::max(1, m_slider->maximum() / 10));
    row->addWidget(m_slider, 1);
    m_valueBox = new StudioLabel(QString(), studioDigitsFont(11.5, QFont::Medium), StudioColor::strongText, this);
    m_valueBox->setFixedSize(58, 22);
    m_valueBox->setAlignment(Qt::AlignCenter);
    m_valueBox->setGround(StudioLabel::Ground{StudioColor::baseFill, 0.8, 5});
    row->addWidget(m_valueBox);
    layout->addLayout(row);
    // Drags, keys and the wheel all arrive here. The value and its text are updated first, so a
    // listener finds both current.
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        m_value = studioSliderValue(position, m_lower, m_upper, m_step);
        showValueText();
        emit valueChanged(m_value);
    });
    retranslate();
}

// Keeps the exact value within the range even when the knob can only come near it: with a step of
// 0.25, 0.6 stays 0.6 and is shown so, while the knob stands at 0.5. Without the blocker, the
// slider's signal would turn the value into 0.5 and announce it. A value that is not finite
// becomes the lower bound.
void StudioSlider::setValue(double value)
{
    m_value = std::isfinite(value) ? std::clamp(value, m_lower, m_upper) : m_lower;
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(studioSliderPosition(m_value, m_lower, m_upper, m_step));
    showValueText();
}

QString StudioSlider::valueText() const
{
    return m_valueBox->text();
}

void StudioSlider::showValueText()
{
    // The box looks its text up like every other: the format's text is a key too.
    m_valueBox->setKey(m_format ? m_format(m_value) : QString::number(m_value));
}

void StudioSlider::retranslate()
{
    m_slider->setAccessibleName(studioText(m_name));
    showValueText();
}

void StudioSlider::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

StudioBlock::StudioBlock(const QString &heading, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_heading(heading)
    , m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 13);
    layout->setSpacing(12);
    // The header must stay the first item of the outer layout: the methods that add the switch,
    // keyframe and reset buttons fetch it as item 0 and cast it without a check. Filled, it reads
    // switch, heading, stretch, keyframe, reset.
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_headingButton = new HeadingButton(this);
    header->addWidget(m_headingButton);
    header->addStretch(1);
    layout->addLayout(header);
    if (m_content) {
        m_content->setParent(this);
        layout->addWidget(m_content);
    }
    connect(m_headingButton, &QAbstractButton::clicked, this, &StudioBlock::toggleOpen);
    m_fold = new QVariantAnimation(this);
    m_fold->setDuration(150);
    m_fold->setEasingCurve(QEasingCurve::OutCubic);
    // Only the maximum height is animated; the layout gives the content its actual size and moves
    // what lies below.
    connect(m_fold, &QVariantAnimation::valueChanged, this, [this](const QVariant &height) {
        if (m_content)
            m_content->setMaximumHeight(height.toInt());
    });
    connect(m_fold, &QVariantAnimation::finished, this, &StudioBlock::foldFinished);
    retranslate();
}

// The first call creates the switch and later calls only set it. The state is set with signals
// blocked, so enabledToggled reports the person's changes and not the owner's.
void StudioBlock::setEnabledSwitch(bool enabled)
{
    if (!m_switch) {
        auto *box = new QCheckBox(this);
        box->setCursor(Qt::PointingHandCursor);
        auto *header = static_cast<QHBoxLayout *>(static_cast<QVBoxLayout *>(layout())->itemAt(0)->layout());
        header->insertWidget(0, box);
        connect(box, &QCheckBox::toggled, this, &StudioBlock::enabledToggled);
        m_switch = box;
        // Gives the new box its accessible name, which the constructor's call came too early to
        // do.
        retranslate();
    }
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(enabled);
}

// A click only emits keyframeToggled; the button's look changes when the owner calls this again
// with the new state. That state is stored first because retranslate chooses the tip from it.
void StudioBlock::setKeyframe(bool on)
{
    m_keyframeOn = on;
    if (!m_keyframe) {
        auto *button = new GlyphButton(QString(), 11, StudioColor::faintText, QSize(18, 18), this);
        auto *header = static_cast<QHBoxLayout *>(static_cast<QVBoxLayout *>(layout())->itemAt(0)->layout());
        // After the stretch, before a reset button.
        const int index = m_reset ? header->indexOf(m_reset) : header->count();
        header->insertWidget(index, button);
        connect(button, &QAbstractButton::clicked, this, &StudioBlock::keyframeToggled);
        m_keyframe = button;
    }
    // The cast holds because the button is created above as a GlyphButton.
    static_cast<GlyphButton *>(m_keyframe)
        ->setLook(on ? QStringLiteral("diamond.fill") : QStringLiteral("diamond"),
            on ? StudioColor::accentCoral : StudioColor::faintText);
    retranslate();
}

// Creates or removes the button only when the state really changes, so repeated calls are harmless
// to the layout.
void StudioBlock::setResettable(bool resettable)
{
    if (resettable && !m_reset) {
        auto *button = new GlyphButton(QStringLiteral("arrow.counterclockwise"), 11, StudioColor::faintText,
            QSize(18, 18), this);
        auto *header = static_cast<QHBoxLayout *>(static_cast<QVBoxLayout *>(layout())->itemAt(0)->layout());
        header->addWidget(button);
        connect(button, &QAbstractButton::clicked, this, &StudioBlock::resetRequested);
        m_reset = button;
        retranslate();
    } else if (!resettable && m_reset) {
        delete m_reset;
        // setKeyframe and retranslate both test this pointer, so it must not outlive the button.
        // Deleting the widget also takes it out of the header.
        m_reset = nullptr;
    }
}

void StudioBlock::toggleOpen()
{
    m_open = !m_open;
    static_cast<HeadingButton *>(m_headingButton)->setOpenLook(m_open);
    if (!m_content)
        return;
    // Stopping midway does not emit finished, so the content keeps the height it had reached. A
    // fold caught at 40 px of 100 turns back from 40.
    m_fold->stop();
    // With reduced motion, or while the block is not on screen, the end state is applied at once.
    // The height limit is lifted too, since a stopped fold may have left a small one.
    if (Appearance::instance().reduceMotion() || !isVisible()) {
        m_content->setMaximumHeight(QWIDGETSIZE_MAX);
        m_content->setVisible(m_open);
        return;
    }
    // The content's height eases between nothing and what it wants, so what lies below moves along.
    const int full = m_content->sizeHint().height();
    const int from = m_content->isVisible() ? m_content->height() : 0;
    // Limited before it is shown, so reopened content does not appear at full height for a moment.
    m_content->setMaximumHeight(from);
    // Content that is folding away stays visible until foldFinished hides it.
    m_content->setVisible(true);
    m_fold->setStartValue(from);
    m_fold->setEndValue(m_open ? full : 0);
    m_fold->start();
}

// Runs only when a fold reaches its end. Lifting the limit lets open content grow later beyond the
// height measured at the start of the fold.
void StudioBlock::foldFinished()
{
    m_content->setMaximumHeight(QWIDGETSIZE_MAX);
    m_content->setVisible(m_open);
}

void StudioBlock::retranslate()
{
    m_headingButton->setText(studioText(m_heading));
    // The heading's width follows its text, so a translation of another length needs a new layout.
    m_headingButton->updateGeometry();
    // The switch, the keyframe button and the reset button exist only once asked for, so each is
    // tested here. The methods that create them call this to fill in their names.
    if (m_switch)
        m_switch->setAccessibleName(studioText(m_heading));
    if (m_keyframe) {
        const QString tip = studioText(m_keyframeOn ? QStringLiteral("Remove the keyframe at the playhead")
                                                    : QStringLiteral("Add a keyframe at the playhead"));
        m_keyframe->setToolTip(tip);
        m_keyframe->setAccessibleName(tip);
    }
    if (m_reset) {
        m_reset->setToolTip(studioText(QStringLiteral("Reset")));
        m_reset->setAccessibleName(studioText(QStringLiteral("Reset")));
    }
}

void StudioBlock::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void StudioBlock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The line takes the last pixel row, inside the 13 px bottom margin, so the content does not
    // cover it.
    painter.fillRect(QRect(0, height() - 1, width(), 1), studioColor(StudioColor::hairline, this));
}

} // namespace tessary::editstudio
