/*
 * Converts between two short digit fields and one total in seconds, and keeps the two sides from
 * chasing each other. Typing goes through fieldChanged, which trims the text, then commit, which
 * reads both fields, then setTotal, which stores and announces the result. Totals from outside and
 * the clean-up on leaving go the other way and rewrite the fields with their signals blocked.
 * While either field has the focus its text is not rewritten from the total, so the two may differ
 * until the focus leaves.
 */
#include "Tessary/storyboard/ui/creation/StoryboardDurationInput.h"

#include "Tessary/config/LocalizedText.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace duration_input {

QString sanitize(const QString &text)
{
    QString numerals;
    for (const QChar character : text) {
        // Stops at the second numeral and skips everything else before it, so "1:234" becomes
        // "12".
        if (numerals.size() == 2)
            break;
        if (character.isNumber())
            numerals.append(character);
    }
    return numerals;
}

namespace {

// A numeral can pass sanitize and still fail here: a superscript two is kept in the field, but
// toInt does not read it, so it counts as 0.
int part(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok && value > 0 ? value : 0;
}

} // namespace

int total(const QString &minutesText, const QString &secondsText)
{
    // Seconds above 59 are cut and not carried over: "2" and "75" give 120 + 59 = 179. The highest
    // possible result is 60 * 60 + 59 = 3659.
    return std::min(part(minutesText), 60) * 60 + std::min(part(secondsText), 59);
}

int normalized(int total, int minimum, int maximum)
{
    // The order of the two calls settles contradictory limits: 10 with minimum 90 and maximum 60
    // gives 60. std::clamp would be undefined there.
    return std::min(std::max(total, minimum), maximum);
}

std::pair<QString, QString> texts(double seconds)
{
    // NaN and the infinities become 0, since no whole number could be made of them.
    const double rounded = std::isfinite(seconds) ? std::round(seconds) : 0;
    // Far beyond any length the form allows; kept in range so that the division stays whole.
    const qint64 whole = qint64(std::clamp(rounded, 0.0, 1e12));
    return {QString::number(whole / 60), QString::number(whole % 60)};
}

} // namespace duration_input

namespace {

constexpr int kBoxHeight = 72;
constexpr qreal kBoxRadius = 16;

// One part's box: the digits field and its unit on a rounded tile whose outline turns orange while the field has
// the keyboard focus; a click anywhere on the tile puts the focus in the field.
class DurationBox final : public QWidget {
public:
    DurationBox(QLineEdit *field, const QString &unit, QWidget *parent)
        : QWidget(parent)
        , m_field(field)
    {
        setFixedHeight(kBoxHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::IBeamCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(8);
        // The field is created under the control and moves into the tile here, which then owns it.
        field->setParent(this);
        // Equal stretches on both sides keep the digits and the unit together in the middle of the
        // tile.
        row->addStretch(1);
        row->addWidget(field);
        auto *label = new QLabel(unit, this);
        label->setFont(uiFont(11, QFont::DemiBold));
        label->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(label);
        row->addStretch(1);
        // The outline depends on the field's focus, but a focus change repaints only the field, so
        // the tile has to watch for it.
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        return QWidget::eventFilter(watched, event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        m_field->setFocus(Qt::MouseFocusReason);
        // Accepting the press keeps it from travelling on to the parent widgets.
        event->accept();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(this);
        const bool focused = m_field->hasFocus();
        const qreal line = focused ? 1.5 : 1;
        // A stroke lies half on each side of its path, so the path is inset by half the line, 0.75
        // px when focused, to keep the outline from being clipped at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        QPainterPath shape;
        shape.addRoundedRect(box, kBoxRadius, kBoxRadius);
        painter.fillPath(shape, withOpacity(primaryColor(scheme), 0.04));
        painter.setPen(QPen(focused ? withOpacity(StoryboardPalette::orange(), 0.8)
                                    : withOpacity(primaryColor(scheme), 0.06),
            line));
        painter.drawPath(shape);
    }

private:
    QLineEdit *m_field;
};

QLineEdit *digitsField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(QStringLiteral("0"));
    QFont font = monospaceFont(32, QFont::Black);
    field->setFont(font);
    field->setAlignment(Qt::AlignCenter);
    field->setFrame(false);
    field->setMinimumSize(44, 44);
    // Room for the two numerals that sanitize allows, plus 16 px. This replaces the minimum width
    // set above, while the minimum height of 44 stays.
    field->setFixedWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("00")) + 16);
    // The box around it is the field's look.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    return field;
}

} // namespace

StoryboardDurationInput::StoryboardDurationInput(double totalSeconds, int minimum, int maximum, QWidget *parent)
    : QWidget(parent)
    , m_total(totalSeconds)
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    setObjectName(QStringLiteral("storyboardDurationInput"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_minutes = digitsField(QStringLiteral("durationMinutes"), this);
    m_seconds = digitsField(QStringLiteral("durationSeconds"), this);
    m_minutes->setAccessibleName(applicationText(QStringLiteral("Minutes")));
    m_seconds->setAccessibleName(applicationText(QStringLiteral("Seconds")));
    m_minutesBox = new DurationBox(m_minutes, QStringLiteral("min"), this);
    m_secondsBox = new DurationBox(m_seconds, QStringLiteral("sec"), this);
    auto *colon = new QLabel(QStringLiteral(":"), this);
    colon->setFont(monospaceFont(25, QFont::Thin));
    colon->setForegroundRole(QPalette::PlaceholderText);
    colon->setAccessibleName(QString());
    row->addWidget(m_minutesBox, 1);
    row->addWidget(colon);
    row->addWidget(m_secondsBox, 1);
    setTabOrder(m_minutes, m_seconds);

    // Made without writing the total.
    const auto [minutes, seconds] = duration_input::texts(totalSeconds);
    // The texts go in before the signals are connected, so construction announces nothing and
    // m_total keeps the exact value given, even a fractional one or one outside the limits.
    m_minutes->setText(minutes);
    m_seconds->setText(seconds);
    connect(m_minutes, &QLineEdit::textChanged, this, [this] { fieldChanged(m_minutes); });
    connect(m_seconds, &QLineEdit::textChanged, this, [this] { fieldChanged(m_seconds); });
    // The application's signal names both the old and the new focus widget, which is what tells a
    // move between the two fields from leaving the control.
    connect(qApp, &QApplication::focusChanged, this, &StoryboardDurationInput::focusMoved);
}

bool StoryboardDurationInput::isEditing() const
{
    return m_minutes->hasFocus() || m_seconds->hasFocus();
}

void StoryboardDurationInput::setTotalSeconds(double seconds)
{
    if (seconds == m_total)
        return;
    // Stored without a signal, as the owner already knows it. During editing only the number
    // changes, and the next keystroke or leaving the control sets it from the fields again.
    m_total = seconds;
    if (!isEditing())
        syncTexts(seconds);
}

void StoryboardDurationInput::fieldChanged(QLineEdit *field)
{
    const QString text = field->text();
    const QString kept = duration_input::sanitize(text);
    if (kept != text) {
        // The change comes back once more with nothing left to drop.
        field->setText(kept);
        // setText has already run this handler again with the trimmed text, and that inner call
        // has committed.
        return;
    }
    commit();
}

// The minimum is left out on purpose of typing: with a minimum of 30, the "4" on the way to "45"
// must be allowed to stand as 4 seconds for the moment.
void StoryboardDurationInput::commit()
{
    setTotal(std::min(duration_input::total(m_minutes->text(), m_seconds->text()), m_maximum));
}

void StoryboardDurationInput::normalize()
{
    const int total = duration_input::normalized(
        duration_input::total(m_minutes->text(), m_seconds->text()), m_minimum, m_maximum);
    // Without the blockers the first setText would commit a mix of new minutes and old seconds.
    // With a minimum of 60, "0" and "5" become "1" and "0", and 1:05 would be announced in
    // between.
    const QSignalBlocker blockMinutes(m_minutes);
    const QSignalBlocker blockSeconds(m_seconds);
    m_minutes->setText(QString::number(total / 60));
    m_seconds->setText(QString::number(total % 60));
    setTotal(total);
}

void StoryboardDurationInput::syncTexts(double seconds)
{
    // Both fields are rewritten first; a rewrite that changed one is then read back (capped), as typing would be.
    const auto [minutes, secondsText] = duration_input::texts(seconds);
    // Compared before the rewrite, since afterwards the texts would always match.
    const bool changed = m_minutes->text() != minutes || m_seconds->text() != secondsText;
    {
        const QSignalBlocker blockMinutes(m_minutes);
        const QSignalBlocker blockSeconds(m_seconds);
        m_minutes->setText(minutes);
        m_seconds->setText(secondsText);
    }
    // With a maximum of 600, a total of 4000 writes "66" and "40", which reads back as 3640 and is
    // capped to 600. setTotal announces that and syncs again to "10" and "0", and the next commit
    // finds 600 already stored.
    if (changed)
        commit();
}

void StoryboardDurationInput::setTotal(double seconds)
{
    // This check ends the circle of setTotal, syncTexts and commit, and also keeps an unchanged
    // total from being announced.
    if (seconds == m_total)
        return;
    // Stored before the signal, so a listener that passes the same value back to setTotalSeconds
    // changes nothing.
    m_total = seconds;
    emit totalSecondsChanged(seconds);
    if (!isEditing())
        syncTexts(seconds);
}

void StoryboardDurationInput::focusMoved(QWidget *from, QWidget *to)
{
    // Either pointer may be null, as when the application loses the focus; a null target counts as
    // leaving, so the fields are normalized then too.
    const bool wasEditing = from == m_minutes || from == m_seconds;
    const bool editing = to == m_minutes || to == m_seconds;
    if (wasEditing && !editing)
        normalize();
}

} // namespace tessary
