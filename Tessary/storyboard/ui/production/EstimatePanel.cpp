/*
 * Builds the estimate box once and then only refills it. The constructor creates every line
 * hidden, and setTexts shows those that have a text, so the box grows and shrinks with what it is
 * told. Colours are kept apart from texts: restyle sets the label palettes at the end of
 * construction and again on a palette or style change, while the background is read afresh at each
 * paint. A click on the refresh button only emits refreshRequested; new prices come back through
 * setTexts.
 */
#include "Tessary/storyboard/ui/production/EstimatePanel.h"

#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The line starts hidden because it has no text yet. Plain text format makes Qt show any markup in
// a message literally instead of rendering it.
QLabel *textLine(const char *name, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->hide();
    return label;
}

// Visibility follows whether there is a value, not whether it is empty: an empty string still
// shows its line. A hidden label takes no room in the column layout.
void showText(QLabel *label, const std::optional<QString> &text)
{
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}

} // namespace

EstimatePanel::EstimatePanel(Lookup lookup, QWidget *parent)
    : QWidget(parent)
{
    // Calling an empty std::function throws, so without a lookup the English keys serve as the
    // texts. This has to precede the first lookup below.
    if (!lookup)
        lookup = [](const QString &english) { return english; };
    setObjectName(QStringLiteral("estimatePanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_title = new QLabel(lookup(QStringLiteral("Run estimate")), this);
    m_title->setObjectName(QStringLiteral("estimatePanelTitle"));
    m_title->setFont(uiFont(14, QFont::DemiBold));
    header->addWidget(m_title);
    header->addStretch(1);
    // The spinner gets a function rather than a fixed colour, and restyle() leaves it alone.
    m_spinner = new SpinnerView([] { return secondaryColor(currentColorScheme()); }, 0, this);
    m_spinner->setObjectName(QStringLiteral("estimatePanelSpinner"));
    m_spinner->setFixedSize(14, 14);
    m_spinner->hide();
    header->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_refresh = new TessaryButton(ButtonKind::quiet, this);
    m_refresh->setObjectName(QStringLiteral("estimatePanelRefresh"));
    m_refresh->setFixedSize(28, 28);
    m_refresh->setIcon(symbolIcon(QStringLiteral("arrow.clockwise")));
    // The button has only a symbol, so the same text serves as its tooltip and as its name for
    // screen readers.
    const QString refreshHint = lookup(QStringLiteral("Refresh prices from server"));
    m_refresh->setToolTip(refreshHint);
    m_refresh->setAccessibleName(refreshHint);
    connect(m_refresh, &QPushButton::clicked, this, &EstimatePanel::refreshRequested);
    header->addWidget(m_refresh, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_headline = textLine("estimatePanelHeadline", uiFont(13, QFont::Medium), this);
    m_share = textLine("estimatePanelShare", uiFont(11), this);
    m_waiting = textLine("estimatePanelWaiting", uiFont(12), this);
    m_shootTime = textLine("estimatePanelShootTime", uiFont(11), this);
    m_error = textLine("estimatePanelError", uiFont(11), this);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    for (QLabel *line : {m_headline, m_share, m_waiting, m_shootTime, m_error})
        column->addWidget(line);
    // Maximum makes the size hint the upper limit of the height, so spare room in a parent layout
    // doesn't stretch the box.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // Has to come after all the labels exist, since it goes through their pointers.
    restyle();
}

void EstimatePanel::setTexts(const EstimatePanelTexts &texts)
{
    m_texts = texts;
    m_spinner->setVisible(texts.loading);
    // A disabled button emits no clicked signal, so no second refresh can be asked for from here
    // while prices load.
    m_refresh->setEnabled(!texts.loading);
    showText(m_headline, texts.headline);
    showText(m_share, texts.share);
    showText(m_waiting, texts.waiting);
    showText(m_shootTime, texts.shootTime);
    showText(m_error, texts.error);
}

void EstimatePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(namedColor(NamedColor::appPanel, colorSchemeOf(this)));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

void EstimatePanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // restyle() sets palettes on the child labels, not on the panel itself, so it doesn't bring
    // the panel back here in a loop.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

void EstimatePanel::restyle()
{
    const ColorScheme scheme = colorSchemeOf(this);
    for (QLabel *line : {m_share, m_waiting, m_shootTime}) {
        // Only the text colour is replaced in a copy of the label's palette; its other roles stay
        // as they are.
        QPalette secondary = line->palette();
        secondary.setColor(QPalette::WindowText, secondaryColor(scheme));
        line->setPalette(secondary);
    }
    QPalette warning = m_error->palette();
    warning.setColor(QPalette::WindowText, StoryboardPalette::orange());
    m_error->setPalette(warning);
    // The background is painted by hand and not taken from a label's palette, so the panel needs
    // its own repaint.
    update();
}

} // namespace tessary
