/*
 * Builds the export sheet's widgets and keeps them in step with an ExportSheetController, which
 * holds the choices and the state of the export. Clicks go to the controller as signals; its
 * changed signal leads to redraw, which reads everything back from it. A new colour scheme also
 * runs redraw, and a new language runs retranslate, which ends in redraw. Showing and hiding the
 * sheet are passed on to the controller as appear and disappear.
 */
#include "Tessary/storyboard/ui/workspace/StoryboardExportSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

constexpr int kPadding = 22;
constexpr int kRowSpacing = 16;
constexpr int kButtonPaddingX = 16;
constexpr int kButtonPaddingY = 8;

// A radius of half the height turns both ends into half circles; a rectangle 23 high gets 11.5.
QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    const qreal radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QLabel *textLabel(QWidget *parent, const QFont &font, bool wrap)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(wrap);
    // Plain text keeps characters such as "<" in a price or an error from being read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPixmap symbolPixmap(const QString &name, const QColor &color, int side, const QWidget *widget)
{
    // The pixel ratio keeps symbols sharp on dense screens: side 18 at ratio 2 is drawn from 36
    // pixels.
    return symbolIcon(name, color).pixmap(QSize(side, side), widget->devicePixelRatioF());
}

// Used for measuring in sizeHint and for drawing in paintEvent. The two must agree, or the text
// would no longer fit its capsule.
QFont exportButtonFont()
{
    return uiFont(13, QFont::Bold);
}

} // namespace

// MARK: ExportLoudnessSwitch

ExportLoudnessSwitch::ExportLoudnessSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    // With this the base class flips the state on a click and emits toggled, which the sheet
    // passes to the controller.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ExportLoudnessSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the smoothed edge inside the widget: 40 × 24 leaves a track of 39
    // × 23, from 0.5 to 39.5.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(capsule(track),
        isChecked() ? StoryboardPalette::green() : withOpacity(primaryColor(currentColorScheme()), 0.16));
    // The knob keeps 2 px from the track on each side. With a track 23 high it is 19 wide and
    // starts at x 2.5 when off, or at 39.5 - 2 - 19 = 18.5 when on.
    const qreal side = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - side : track.left() + 2;
    painter.setPen(Qt::NoPen);
    // The dark scheme's primary colour is used in both appearances, so the knob does not change
    // with the scheme.
    painter.setBrush(primaryColor(ColorScheme::dark));
    painter.drawEllipse(QRectF(x, track.top() + 2, side, side));
}

// MARK: ExportFilmButton

ExportFilmButton::ExportFilmButton(QWidget *parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFlat(true);
}

void ExportFilmButton::setShownOpacity(qreal opacity)
{
    // redraw passes the opacity at every change of the controller; an equal value causes no
    // repaint.
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    update();
}

QSize ExportFilmButton::sizeHint() const
{
    const QFontMetricsF metrics(exportButtonFont());
    // Rounding up before adding the padding keeps the text from being cut: an advance of 120.3
    // gives 121 + 2 × 16 = 153.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * kButtonPaddingX,
        int(std::ceil(metrics.height())) + 2 * kButtonPaddingY);
}

void ExportFilmButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so the capsule and its text fade together. The painting looks at
    // nothing else to show a disabled button.
    painter.setOpacity(m_opacity);
    const QRectF bounds(rect());
    QLinearGradient gradient(bounds.topLeft(), bounds.topRight());
    // The gradient runs from the leading to the trailing edge, so it is turned round in a
    // right-to-left layout.
    if (layoutDirection() == Qt::RightToLeft)
        gradient = QLinearGradient(bounds.topRight(), bounds.topLeft());
    gradient.setColorAt(0, StoryboardPalette::green());
    gradient.setColorAt(1, StoryboardPalette::mossGreen());
    painter.fillPath(capsule(bounds), gradient);
    painter.setFont(exportButtonFont());
    painter.setPen(primaryColor(ColorScheme::dark));
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, text());
}

// MARK: ExportSpinner

ExportSpinner::ExportSpinner(QWidget *parent)
    : SpinnerView([] { return secondaryColor(currentColorScheme()); }, 0, parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ExportSpinner::setRunning(bool running)
{
    // Visibility and animation change together, so a hidden spinner is not left turning.
    setVisible(running);
    m_spinner.setActive(running);
}


// MARK: StoryboardExportSheet

StoryboardExportSheet::StoryboardExportSheet(ExportSheetController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    // The fixed width is what sizeHint relies on when it works out the height of wrapped lines.
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kRowSpacing);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_titleIcon = new QLabel(this);
    m_titleIcon->setFixedSize(18, 18);
    m_title = textLabel(this, uiFont(15, QFont::Bold), false);
    titleRow->addWidget(m_titleIcon);
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);

    auto *switchRow = new QHBoxLayout;
    switchRow->setSpacing(12);
    auto *switchText = new QVBoxLayout;
    switchText->setSpacing(2);
    m_switchTitle = textLabel(this, uiFont(13, QFont::DemiBold), false);
    m_switchDetail = textLabel(this, uiFont(11), true);
    switchText->addWidget(m_switchTitle);
    switchText->addWidget(m_switchDetail);
    m_switch = new ExportLoudnessSwitch(this);
    switchRow->addLayout(switchText, 1);
    switchRow->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(switchRow);

    m_price = textLabel(this, uiFont(12), true);
    column->addWidget(m_price);

    m_error = textLabel(this, uiFont(10), true);
    // Lets the user select the error's text and copy it.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_error);

    m_started = new QWidget(this);
    auto *startedRow = new QHBoxLayout(m_started);
    startedRow->setContentsMargins(0, 0, 0, 0);
    startedRow->setSpacing(6);
    m_startedIcon = new QLabel(m_started);
    m_startedIcon->setFixedSize(12, 12);
    m_startedText = textLabel(m_started, uiFont(10), true);
    startedRow->addWidget(m_startedIcon, 0, Qt::AlignTop);
    startedRow->addWidget(m_startedText, 1);
    column->addWidget(m_started);

    auto *buttons = new QHBoxLayout;
    m_dismiss = new TessaryButton(ButtonKind::secondary, this);
    // An auto-default button becomes the dialog's default when it gets the focus. Turning that off
    // here leaves Return with the export button.
    m_dismiss->setAutoDefault(false);
    m_spinner = new ExportSpinner(this);
    m_export = new ExportFilmButton(this);
    m_export->setAutoDefault(true);
    m_export->setDefault(true);
    buttons->addWidget(m_dismiss);
    buttons->addStretch(1);
    buttons->addWidget(m_spinner, 0, Qt::AlignVCenter);
    buttons->addWidget(m_export);
    column->addLayout(buttons);

    // Only a change made by the user should arrive here; redraw blocks the switch's signals while
    // it sets the state.
    connect(m_switch, &QAbstractButton::toggled, &controller, &ExportSheetController::setNormalize);
    connect(m_export, &QPushButton::clicked, &controller, &ExportSheetController::startExport);
    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        // Listeners hear of the dismissal before the dialog closes. When the sheet's window is not
        // a QDialog, this signal is all that happens, and closing is left to the listener.
        Q_EMIT dismissRequested();
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->reject();
    });
    connect(&controller, &ExportSheetController::changed, this, &StoryboardExportSheet::redraw);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StoryboardExportSheet::redraw);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &StoryboardExportSheet::retranslate);
    // Must stay after the creation of all the widgets, because retranslate and the redraw it ends
    // with write to nearly every one of them.
    retranslate();
}

StoryboardExportSheet *StoryboardExportSheet::make(AppModel &model, StoryboardProject project, QWidget *parent)
{
    // The model holds the controller while an export runs after the sheet has gone.
    auto *controller = new ExportSheetController(model, std::move(project), &model);
    auto *sheet = new StoryboardExportSheet(*controller, parent);
    // The sheet only refers to the controller and does not delete it, so the controller has to be
    // told which sheet it serves.
    controller->retireWith(sheet);
    return sheet;
}

QSize StoryboardExportSheet::sizeHint() const
{
    // Asking the layout for the height at 440 px counts the wrapped labels at their real number of
    // lines.
    return QSize(kWidth, layout()->heightForWidth(kWidth));
}

void StoryboardExportSheet::retranslate()
{
    // English stands in when the controller is already gone; the texts can still be set, and
    // redraw then returns at once.
    const QString language = m_controller ? m_controller->language() : QStringLiteral("en");
    const auto text = [&language](const char *key) { return applicationText(QString::fromUtf8(key), language); };
    setWindowTitle(text("Export Settings"));
    m_title->setText(text("Export Settings"));
    m_switchTitle->setText(text("Normalize audio loudness"));
    m_switchDetail->setText(text("Automatically balances volume across all scenes so nothing is too loud or too quiet"));
    // The switch has no text of its own, so assistive tools get the title beside it as its name.
    m_switch->setAccessibleName(m_switchTitle->text());
    m_startedText->setText(text("Export started. This usually takes 20-40 seconds."));
    // A starting value: redraw sets this text again and may turn it into "Check again".
    m_export->setText(text("Export Final Video"));
    redraw();
}

void StoryboardExportSheet::redraw()
{
    // The QPointer turns null when the controller is destroyed before the sheet, and a late colour
    // or language signal then has nothing to read.
    if (!m_controller)
        return;
    const ExportSheetController &controller = *m_controller;
    const ScenePaidAction &exporting = controller.exportAction();
    const QString language = controller.language();
    const ColorScheme colors = currentColorScheme();

    m_titleIcon->setPixmap(symbolPixmap(QStringLiteral("square.and.arrow.up"), primaryColor(colors), 18, this));
    setTextColor(m_title, primaryColor(colors));
    setTextColor(m_switchTitle, primaryColor(colors));
    setTextColor(m_switchDetail, secondaryColor(colors));
    {
        // Without the blocker setChecked would emit toggled and call setNormalize from inside a
        // redraw that the controller itself may have caused.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(controller.normalize());
    }
    // Needed when only the colour scheme has changed: the checked state is then the same and
    // setChecked asks for no repaint.
    m_switch->update();

    const std::optional<ExportPriceLine> line = controller.priceLine();
    // A hidden label takes no room in the layout, so without a price line the sheet gets shorter.
    m_price->setVisible(line.has_value());
    if (line) {
        m_price->setText(line->text);
        m_price->setFont(uiFont(12, line->semibold ? QFont::DemiBold : QFont::Normal));
        switch (line->tone) {
        case ExportPriceLine::Tone::secondary: setTextColor(m_price, secondaryColor(colors)); break;
        case ExportPriceLine::Tone::primary: setTextColor(m_price, primaryColor(colors)); break;
        case ExportPriceLine::Tone::red: setTextColor(m_price, StoryboardPalette::red()); break;
        }
    }

    const std::optional<QString> error = controller.shownError();
    m_error->setVisible(error.has_value());
    // Emptied when there is no error, so the hidden label does not keep an old message.
    m_error->setText(error.value_or(QString()));
    setTextColor(m_error, StoryboardPalette::red());

    const QColor mint = namedColor(NamedColor::appMint);
    m_started->setVisible(exporting.complete());
    m_startedIcon->setPixmap(symbolPixmap(QStringLiteral("checkmark.circle"), mint, 12, this));
    setTextColor(m_startedText, mint);

    // Once the export is complete there is nothing left to cancel. Only the word changes; the
    // button does the same in both cases.
    m_dismiss->setText(applicationText(exporting.complete() ? QStringLiteral("Close") : QStringLiteral("Cancel"), language));
    m_spinner->setRunning(exporting.busy());
    m_export->setEnabled(controller.canExport());
    m_export->setShownOpacity(controller.exportOpacity());
    // A held export whose answer was lost: the button sends it again as it was.
    m_export->setText(applicationText(exporting.lost() ? QStringLiteral("Check again") : QStringLiteral("Export Final Video"),
        language));
    // Lines that appear, vanish or wrap differently change the height, so the surrounding layout
    // is told to ask for sizeHint again.
    updateGeometry();
}

void StoryboardExportSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt can also send show and hide events when a window is restored or minimised, so appear and
    // disappear may come several times in the life of one sheet.
    if (m_controller)
        m_controller->appear();
}

void StoryboardExportSheet::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_controller)
        m_controller->disappear();
}

} // namespace tessary
