/*
 * Builds the small controls of the composer's settings rail: chips that open a popover for
 * duration or aspect ratio, a sound chip, attach menu rows, a divider and an image count stepper.
 * The owner holds the settings: it pushes values in through showValues(), and the controls report
 * a choice by signal without storing it. A popover chip shares one path for opening:
 * setPresented() creates the popover if needed, calls the subclass's rebuild(), then opens it.
 * Values that arrive while the popover is closed are therefore just stored and drawn at the next
 * opening.
 */
#include "Tessary/create/studio/ComposerControls.h"

#include "Tessary/ui/AspectRatioPreview.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Fills the number into the translated pattern and leaves the unit to the translation: 8 becomes
// "8s" with the untranslated key.
QString secondsText(const ComposerTexts &texts, qint64 seconds)
{
    return texts(QStringLiteral("%llds")).replace(QLatin1String("%lld"), QString::number(seconds));
}

} // namespace

// Colours the text roles of a widget through its palette. The call without a group sets the role
// for every state, so the dimmed disabled colour has to be written after it or it would be
// overwritten.
void setComposerInk(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(role, color);
        palette.setColor(QPalette::Disabled, role, withOpacity(color, 0.4));
    }
    widget->setPalette(palette);
}

// --- ComposerPopoverChip

ComposerPopoverChip::ComposerPopoverChip(QWidget *parent)
    : QWidget(parent)
    , m_face(new ChipButton(this))
{
    m_face->setFixedHeight(kComposerControlHeight);
    m_face->setShowsChevron(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_face);
    // The click asks for the opposite of what is on screen now, so the chip keeps no open flag
    // that could go stale.
    connect(m_face, &QToolButton::clicked, this, [this] { setPresented(!isPresented()); });
}

// Reads the popover's own visibility, so one that was hidden by other means than setPresented()
// also counts as closed.
bool ComposerPopoverChip::isPresented() const
{
    return m_popover && m_popover->isVisible();
}

// Does nothing when the wanted state already holds. That test also protects the dismiss below:
// closing gets past it only if isPresented() was true, which implies a popover exists.
void ComposerPopoverChip::setPresented(bool presented)
{
    if (presented == isPresented())
        return;
    if (!presented) {
        m_popover->dismiss();
        return;
    }
    if (!m_popover)
        m_popover = new Popover(m_face);
    // Runs at each opening and before open(), because showValues() skips the content of a closed
    // popover; without it, old values would appear.
    rebuild();
    m_popover->open();
}

// An empty icon name leaves the chip without a picture.
ChipButton *makeComposerSettingChip(QWidget *parent, const QString &icon, const QString &title)
{
    auto *chip = new ChipButton(parent);
    chip->setFixedHeight(kComposerControlHeight);
    if (!icon.isEmpty())
        chip->setPicture(symbolIcon(icon, SymbolTone::secondary));
    chip->setTitle(title);
    return chip;
}

// Draws the given state and changes no setting. Both branches set the picture, title, tooltip and
// colours, because the same chip is switched back and forth and anything left out would linger
// from the other state.
void showComposerAudioToggle(ChipButton *chip, bool on, const ComposerTexts &texts)
{
    const ColorScheme scheme = colorSchemeOf(chip);
    if (on) {
        const QColor accent = namedColor(NamedColor::appAccent, scheme);
        chip->setPicture(symbolIcon(QStringLiteral("waveform"), accent));
        chip->setTitle(texts(QStringLiteral("Sound")));
        chip->setToolTip(texts(QStringLiteral("Generate native sound")));
        chip->setColors(accent, withOpacity(accent, 0.10));
    } else {
        chip->setPicture(symbolIcon(QStringLiteral("speaker.slash"), SymbolTone::secondary));
        chip->setTitle(texts(QStringLiteral("Silent")));
        chip->setToolTip(texts(QStringLiteral("Generate without sound")));
        chip->setColors(secondaryColor(scheme), QColor(Qt::transparent));
    }
}

// Makes one row per attach item, in the given order.
QList<PopoverMenuItem> composerAttachRows(const std::vector<AttachItem> &attaches, const ComposerTexts &texts,
    const std::function<void(const ImportTarget &target)> &open)
{
    QList<PopoverMenuItem> items;
    for (const AttachItem &attach : attaches) {
        PopoverMenuItem item;
        item.title = texts(attach.title);
        item.divider = attach.dividerBefore;
        // Captures copies of the callback and the target, as the action may run long after the
        // arguments referred to here are gone.
        item.action = [open, target = attach.target] { open(target); };
        items.append(item);
    }
    return items;
}

// --- ComposerRailDivider

ComposerRailDivider::ComposerRailDivider(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(9, kComposerControlHeight);
}

void ComposerRailDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRectF(width() / 2.0 - 0.5, (height() - 17) / 2.0, 1, 17),
        withOpacity(primaryColor(colorSchemeOf(this)), 0.09));
}

// --- ComposerDurationMenu

ComposerDurationMenu::ComposerDurationMenu(ComposerTexts texts, QWidget *parent)
    : ComposerPopoverChip(parent)
    , m_texts(std::move(texts))
{
    m_face->setPicture(symbolIcon(QStringLiteral("timer"), SymbolTone::secondary));
    m_face->setToolTip(m_texts(QStringLiteral("Duration")));
}

// Takes the owner's values. An open popover is rebuilt if the options or range changed, or if it
// shows no slider, so that the highlighted option moves.
void ComposerDurationMenu::showValues(qint64 selection, std::vector<qint64> options,
    std::optional<DurationRangeConfiguration> range)
{
    // Compared before the moves below overwrite the old options and range.
    const bool changedShape = options != m_options || range != m_range;
    m_selection = selection;
    m_options = std::move(options);
    m_range = std::move(range);
    m_face->setTitle(QString::number(selection) + QLatin1Char('s'));
    if (!isPresented())
        return;
    if (changedShape || !m_slider) {
        rebuild();
        return;
    }
    // The slider being dragged keeps its place; the label follows the value written.
    if (m_value)
        m_value->setText(secondsText(m_texts, m_selection));
}

// Empty before the popover has content, and also when it shows the slider, which comes without
// buttons.
QList<TessaryButton *> ComposerDurationMenu::optionButtons() const
{
    return m_popover && m_popover->content() ? m_popover->content()->findChildren<TessaryButton *>() : QList<TessaryButton *>{};
}

// Replaces the popover's whole content with option buttons, a slider or the heading alone, as
// durationContent() decides.
void ComposerDurationMenu::rebuild()
{
    if (!m_popover)
        return;
    auto *content = new QWidget;
    content->setMinimumWidth(230);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    auto *heading = new QLabel(m_texts(QStringLiteral("Duration")), content);
    heading->setFont(uiFont(12, QFont::DemiBold));
    column->addWidget(heading);
    // Forgets the previous slider and label first. After the options branch m_slider stays null,
    // which is how showValues() knows that a new selection needs a rebuild.
    m_slider.clear();
    m_value.clear();
    switch (durationContent(m_options, m_range)) {
    case DurationContent::options: {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        for (const qint64 option : m_options) {
            auto *button = new TessaryButton(option == m_selection ? ButtonKind::primary : ButtonKind::quiet,
                secondsText(m_texts, option), content);
            button->setLabelSize(12);
            // Picking an option closes the popover; the slider below leaves it open so the value
            // can be adjusted further.
            connect(button, &QPushButton::clicked, this, [this, option] {
                Q_EMIT chosen(option);
                setPresented(false);
            });
            row->addWidget(button);
        }
        row->addStretch(1);
        column->addLayout(row);
        break;
    }
    case DurationContent::slider: {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *slider = new QSlider(Qt::Horizontal, content);
        // Reads m_range without a test, so durationContent() must answer `slider` only when a
        // range is set.
        const qint64 low = m_range->minimum;
        // A maximum below the minimum collapses the range: 5 to 3 becomes 5 to 5. The clamps below
        // fit the 64-bit limits into the int that QSlider takes.
        const qint64 high = std::max(m_range->maximum, m_range->minimum);
        slider->setRange(int(std::clamp<qint64>(low, INT_MIN, INT_MAX)), int(std::clamp<qint64>(high, INT_MIN, INT_MAX)));
        slider->setSingleStep(1);
        // Set before the signal is connected, so placing the handle does not report a choice. With
        // a range of 4 to 12, a selection of 20 puts the handle at 12.
        slider->setValue(int(std::clamp<qint64>(m_selection, slider->minimum(), slider->maximum())));
        // The handler keeps the range this slider was built with, whatever m_range holds later.
        const std::optional<DurationRangeConfiguration> range = m_range;
        connect(slider, &QSlider::valueChanged, this, [this, range](int value) {
            const qint64 seconds = sliderSeconds(double(value), range);
            // The label is written before the signal, since the owner may answer `chosen` with
            // showValues(). With unchanged options and range that call just rewrites the label, so
            // the slider survives the drag.
            if (m_value)
                m_value->setText(secondsText(m_texts, seconds));
            Q_EMIT chosen(seconds);
        });
        row->addWidget(slider, 1);
        auto *value = new QLabel(secondsText(m_texts, m_selection), content);
        value->setFont(monospaceFont(12));
        value->setFixedWidth(34);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value);
        column->addLayout(row);
        m_slider = slider;
        m_value = value;
        break;
    }
    case DurationContent::nothing:
        break;
    }
    m_popover->setContent(content);
    // Refits a popover already on screen, as when the options change while it is open.
    if (m_popover->isVisible())
        m_popover->adjustSize();
}

// --- ComposerAspectRatioMenu

ComposerAspectRatioMenu::ComposerAspectRatioMenu(QWidget *parent)
    : ComposerPopoverChip(parent)
{
}

// Unlike the duration menu, an open list is always rebuilt: it has no control being dragged that
// must survive.
void ComposerAspectRatioMenu::showValues(const QString &selection, QStringList ratios)
{
    m_selection = selection;
    m_ratios = std::move(ratios);
    m_face->setPicture(aspectRatioGlyphIcon(selection));
    m_face->setTitle(selection);
    if (isPresented())
        rebuild();
}

QList<QToolButton *> ComposerAspectRatioMenu::rows() const
{
    return m_popover && m_popover->content() ? m_popover->content()->findChildren<QToolButton *>() : QList<QToolButton *>{};
}

// Needs an existing popover. Both callers ensure it: setPresented() creates one first, and
// showValues() calls only while it is visible.
void ComposerAspectRatioMenu::rebuild()
{
    auto *content = new QWidget;
    content->setFixedWidth(184);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(3);
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor accent = namedColor(NamedColor::appAccent, scheme);
    for (const QString &ratio : std::as_const(m_ratios)) {
        // Compared as text; a selection that is not among the ratios leaves no row marked.
        const bool selected = ratio == m_selection;
        auto *row = new QToolButton(content);
        row->setObjectName(QStringLiteral("ComposerAspectRatioMenu.row"));
        row->setCheckable(true);
        // A click also toggles the row's own check state, but that does not last: the next opening
        // builds the rows afresh from m_selection.
        row->setChecked(selected);
        row->setAutoRaise(true);
        row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        row->setFixedHeight(38);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->setIconSize(QSize(30, 22));
        // The check mark takes the place of the ratio's shape in the selected row; the chip's face
        // still shows that shape.
        row->setIcon(selected ? symbolIcon(QStringLiteral("checkmark"), accent) : aspectRatioGlyphIcon(ratio));
        row->setText(ratio);
        row->setFont(uiFont(12, selected ? QFont::DemiBold : QFont::Medium));
        if (selected)
            setComposerInk(row, accent);
        // Holds its own copy of the ratio, because showValues() may replace m_ratios while the row
        // exists.
        connect(row, &QToolButton::clicked, this, [this, ratio] {
            Q_EMIT chosen(ratio);
            setPresented(false);
        });
        column->addWidget(row);
    }
    m_popover->setContent(content);
}

// --- ImageCountStepper

ImageCountStepper::ImageCountStepper(const ComposerTexts &texts, QWidget *parent)
    : QWidget(parent)
    , m_texts(texts)
{
    setFixedHeight(kComposerControlHeight);
    setToolTip(texts(QStringLiteral("Number of images")));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(5, 0, 5, 0);
    row->setSpacing(3);
    const auto button = [this](const char *symbol, const char *name) {
        auto *made = new QToolButton(this);
        made->setObjectName(QLatin1String(name));
        made->setAutoRaise(true);
        made->setFixedSize(24, 28);
        made->setIcon(symbolIcon(QString::fromLatin1(symbol)));
        return made;
    };
    m_minus = button("minus", "ImageCountStepper.minus");
    m_minus->setAccessibleName(texts(QStringLiteral("Fewer images")));
    m_count = new QLabel(this);
    m_count->setFont(monospaceFont(12));
    m_count->setMinimumWidth(32);
    m_count->setAlignment(Qt::AlignCenter);
    m_plus = button("plus", "ImageCountStepper.plus");
    m_plus->setAccessibleName(texts(QStringLiteral("More images")));
    row->addWidget(m_minus);
    row->addWidget(m_count);
    row->addWidget(m_plus);
    // The buttons propose a count worked out from the last one shown and leave m_value alone. The
    // number on screen moves when the owner answers with showValues().
    connect(m_minus, &QToolButton::clicked, this, [this] { Q_EMIT countChosen(stepperLess(m_value)); });
    connect(m_plus, &QToolButton::clicked, this, [this] { Q_EMIT countChosen(stepperMore(m_value, m_maximum)); });
}

// Shows the count against its maximum and limits the buttons. At 1 of 4 only plus works, at 4 of 4
// only minus, and at 1 of 1 neither.
void ImageCountStepper::showValues(qint64 count, qint64 maximum)
{
    m_value = count;
    m_maximum = maximum;
    QString text = m_texts(QStringLiteral("%lld/%lld"));
    // Replaces the first placeholder by position and the remaining one by text: 2 and 4 give
    // "2/4", where a single replace by text would give "2/2".
    if (const qsizetype first = text.indexOf(QLatin1String("%lld")); first >= 0)
        text.replace(first, 4, QString::number(count));
    m_count->setText(text.replace(QLatin1String("%lld"), QString::number(maximum)));
    m_minus->setEnabled(count >= 2);
    m_plus->setEnabled(count < maximum);
}

} // namespace tessary
