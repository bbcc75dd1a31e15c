/*
 * Paints the lab's chips, switch and labelled toggle by hand, asking for their colours at paint
 * time. A click in the chip row is only announced through picked; the marks on the chips change
 * when the owner calls setSelected. The toggle works the other way round: its switch holds the
 * state, flips at once on a click and has the flip passed on as toggled, while setOn changes the
 * same state silently.
 */
#include "Tessary/editstudio/kit/LabControls.h"

#include "Tessary/editstudio/kit/LabFlow.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/ui/Fonts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessary::editstudio {

namespace {

QFont chipFont()
{
    return uiFont(12, QFont::Medium);
}

} // namespace

// The label stays a text key in m_option and is looked up at each use. The button's own text is
// never set, so the accessible name has to be given by hand.
LabChip::LabChip(LabChipOption option, QWidget *parent)
    : QAbstractButton(parent)
    , m_option(std::move(option))
{
    makeStudioClickable(*this);
    setAccessibleName(studioText(m_option.label));
}

void LabChip::setSelectedChip(bool selected)
{
    // LabChips::setSelected calls this on its whole row for each new selection; the early return
    // keeps the unchanged chips from repainting.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize LabChip::sizeHint() const
{
    const QFontMetrics metrics(chipFont());
    // The padding is 10 px at each side and 5 px above and below, so a label 40 px wide makes a
    // chip 60 px wide.
    return {metrics.horizontalAdvance(studioText(m_option.label)) + 20, metrics.height() + 10};
}

void LabChip::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(studioText(m_option.label));
        // The translated label may have another width. updateGeometry makes the layout ask
        // sizeHint again; a repaint alone would draw the new text in the old width.
        updateGeometry();
        update();
    }
    QAbstractButton::changeEvent(event);
}

void LabChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(capsule, m_selected ? studioColor(StudioColor::accentCoral, this, 0.22)
                                         : studioColor(StudioColor::wellFill, this));
    if (m_selected) {
        QPainterPath border;
        // A 1 px pen straddles its path, so the path lies half a pixel inside the chip; on the
        // edge itself the outer half of the border would be cut off.
        const QRectF inside = area.adjusted(0.5, 0.5, -0.5, -0.5);
        border.addRoundedRect(inside, inside.height() / 2, inside.height() / 2);
        painter.strokePath(border, QPen(studioColor(StudioColor::accentCoral, this), 1));
    }
    painter.setFont(chipFont());
    painter.setPen(studioColor(m_selected ? StudioColor::strongText : StudioColor::dimText, this));
    painter.drawText(rect(), Qt::AlignCenter, studioText(m_option.label));
}

LabChips::LabChips(std::vector<LabChipOption> options, QWidget *parent)
    : QWidget(parent)
{
    auto *flow = new LabFlow(6, this);
    for (LabChipOption &option : options) {
        auto *chip = new LabChip(std::move(option), this);
        // The value is read from the chip at the time of the click, since the option it came from
        // has been moved into the chip.
        connect(chip, &QAbstractButton::clicked, this, [this, chip] { emit picked(chip->option().value); });
        flow->addWidget(chip);
        m_chips.push_back(chip);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The row's height follows from its width: the narrower it is, the more lines the chips wrap
    // onto.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LabChips::setSelected(const QVariant &value)
{
    // Two invalid QVariants compare equal, so without the isValid test an empty selection would
    // mark a chip whose own value is invalid.
    for (LabChip *chip : m_chips)
        chip->setSelectedChip(value.isValid() && chip->option().value == value);
}

LabSwitch::LabSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFixedSize(sizeHint());
    makeStudioClickable(*this);
}

void LabSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.35);
    const QRectF track(rect());
    QPainterPath shape;
    shape.addRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.fillPath(shape, isChecked() ? studioColor(StudioColor::accentCoral, this)
                                        : studioColor(StudioColor::selectionFill, this));
    const qreal knob = track.height() - 3;
    // QRectF::right is left plus width. In the switch of 26 by 15 px the knob is 15 - 3 = 12 px
    // across, and its left edge lies at 1.5 px while off and at 26 - 1.5 - 12 = 12.5 px while on.
    const qreal x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}

LabToggle::LabToggle(const QString &name, const QString &detail, bool on, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    m_name = new StudioLabel(name, uiFont(12.5), StudioColor::strongText, this);
    column->addWidget(m_name);
    // Without a detail text m_detail stays null, so detailLabel can return null.
    if (!detail.isEmpty()) {
        m_detail = new StudioLabel(detail, uiFont(11), StudioColor::mutedGrey, this);
        column->addWidget(m_detail);
    }
    row->addLayout(column, 1);
    m_switch = new LabSwitch(this);
    m_switch->setChecked(on);
    m_switch->setAccessibleName(m_name->text());
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // The one source of this widget's toggled signal: it covers a click on the row, a click on the
    // switch and the switch's keyboard use alike.
    connect(m_switch, &QAbstractButton::toggled, this, &LabToggle::toggled);
    setCursor(Qt::PointingHandCursor);
}

bool LabToggle::isOn() const
{
    return m_switch->isChecked();
}

void LabToggle::setOn(bool on)
{
    // Holds back the switch's toggled signal, and with it this widget's, so an owner showing a
    // stored value does not hear it back as a user's change.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(on);
    m_switch->update();
}

void LabToggle::mousePressEvent(QMouseEvent *event)
{
    // Accepting the left press makes the matching release come here. Other buttons are left to the
    // parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void LabToggle::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is let go outside the row changes nothing. Left clicks on the switch are taken
    // by the switch, so they do not flip it a second time here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_switch->toggle();
}

} // namespace tessary::editstudio
