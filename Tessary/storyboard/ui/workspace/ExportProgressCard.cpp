/*
 * Shows how far the assembly of a film has come, as a ring with a counter or as a spinner,
 * together with a title, a note and the export's error. setSubject() names the project and film,
 * and the poller runs while the card is on screen. A change signalled by the poller leads to
 * redraw(), which reads the poller's state afresh, as the card keeps no copy of it. A language
 * change goes through retranslate(), which ends in the same redraw().
 */
#include "Tessary/storyboard/ui/workspace/ExportProgressCard.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/workspace/ExportPoller.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr int kCardPadding = 28;
constexpr int kCardSpacing = 12;
constexpr qreal kCardRadius = 20;
constexpr qreal kRingLine = 5;

// Plain text keeps markup characters in a failure message from being read as rich text.
QLabel *textLabel(QWidget *parent, const QFont &font)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

// MARK: ExportProgressRing

ExportProgressRing::ExportProgressRing(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kSide, kSide);
}

void ExportProgressRing::setProgress(double fraction, const QString &counter)
{
    // redraw() also runs for changes that leave the ring as it was, and those need no repaint.
    if (m_fraction == fraction && m_counter == counter)
        return;
    m_fraction = fraction;
    m_counter = counter;
    update();
}

void ExportProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on its path, so the circle is inset by half the line: a side of 56 and a
    // line of 5 leave a circle 51 across, whose stroke just reaches the widget's edge.
    const QRectF circle = QRectF(rect()).adjusted(kRingLine / 2, kRingLine / 2, -kRingLine / 2, -kRingLine / 2);
    painter.setBrush(Qt::NoBrush);
    // The track in the appearance's own text colour, faint, so the ring reads on a light ground as well.
    painter.setPen(QPen(withOpacity(primaryColor(currentColorScheme()), 0.10), kRingLine));
    painter.drawEllipse(circle);
    // At zero the arc is left out, since its round caps could still show as a dot. A fraction of
    // 0.375 gives 0.375 × 360 × 16 = 2160 units, a sweep of 135 degrees.
    if (m_fraction > 0) {
        painter.setPen(QPen(StoryboardPalette::coral(), kRingLine, Qt::SolidLine, Qt::RoundCap));
        // From 12 o'clock, clockwise (Qt's angles run counter-clockwise from 3 o'clock, in 1/16 degree).
        painter.drawArc(circle, 90 * 16, -int(std::lround(m_fraction * 360 * 16)));
    }
    painter.setFont(monospaceFont(11, QFont::Bold));
    painter.setPen(primaryColor(currentColorScheme()));
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, m_counter);
}

// MARK: ExportCardSpinner

ExportCardSpinner::ExportCardSpinner(QWidget *parent)
    : SpinnerView([] { return StoryboardPalette::coral(); }, 3, parent)
{
    setFixedSize(kSide, kSide);
}

// MARK: ExportProgressCard

ExportProgressCard::ExportProgressCard(ExportPoller &poller, QWidget *parent)
    : QWidget(parent)
    , m_poller(&poller)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_frame = new StoryboardCardFrame(kCardRadius, this);
    outer->addWidget(m_frame);

    auto *column = new QVBoxLayout(m_frame);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(kCardSpacing);
    auto *progress = new QHBoxLayout;
    progress->setSpacing(12);
    m_ring = new ExportProgressRing(m_frame);
    m_spinner = new ExportCardSpinner(m_frame);
    m_title = textLabel(m_frame, uiFont(15, QFont::Bold));
    // The title stays on one line beside the ring or spinner; the stretches at both ends of the
    // row centre the pair as a group.
    m_title->setWordWrap(false);
    m_title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    progress->addStretch(1);
    progress->addWidget(m_ring, 0, Qt::AlignVCenter);
    progress->addWidget(m_spinner, 0, Qt::AlignVCenter);
    progress->addWidget(m_title, 0, Qt::AlignVCenter);
    progress->addStretch(1);
    column->addLayout(progress);
    m_note = textLabel(m_frame, uiFont(12));
    column->addWidget(m_note);
    m_failure = textLabel(m_frame, uiFont(11));
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_failure);
    m_checking = textLabel(m_frame, uiFont(11));
    column->addWidget(m_checking);

    connect(&poller, &ExportPoller::changed, this, &ExportProgressCard::redraw);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &ExportProgressCard::redraw);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &ExportProgressCard::retranslate);
    // Comes last because it writes to labels that must exist by now.
    retranslate();
}

void ExportProgressCard::setSubject(const QString &projectID, const std::optional<QUrl> &url, qint64 sceneCount)
{
    m_projectID = projectID;
    m_url = url;
    m_sceneCount = sceneCount;
    retranslate();
    // A hidden card only records its subject, and showEvent() starts the poll later. A visible one
    // gets no new show event, so the poll must start here.
    if (isVisible())
        startPolling();
}

ExportCardFace ExportProgressCard::face() const
{
    // The poller is held weakly and may go before the card; the face is then that of a reading
    // without step or counts.
    if (!m_poller)
        return exportCardFace(std::nullopt, std::nullopt, std::nullopt, AppLanguage::current());
    const ExportMetadata &metadata = m_poller->metadata();
    return exportCardFace(metadata.step, metadata.current, metadata.total, AppLanguage::current());
}

void ExportProgressCard::retranslate()
{
    m_note->setText(exportDurationNote(m_sceneCount, AppLanguage::current()));
    m_checking->setText(applicationText(QStringLiteral("Checking again…"), AppLanguage::current()));
    redraw();
}

void ExportProgressCard::redraw()
{
    const ColorScheme colors = currentColorScheme();
    const ExportCardFace shown = face();
    // Exactly one of the two is shown. The ring gets its values even while hidden, so it is
    // current when it returns.
    m_ring->setVisible(shown.ring);
    m_spinner->setVisible(!shown.ring);
    m_ring->setProgress(shown.fraction, shown.counter);
    m_title->setText(shown.title);
    setTextColor(m_title, primaryColor(colors));
    setTextColor(m_note, secondaryColor(colors));
    setTextColor(m_failure, StoryboardPalette::red());
    setTextColor(m_checking, secondaryColor(colors));
    const std::optional<QString> failure = m_poller ? m_poller->metadata().failure : std::nullopt;
    m_failure->setText(failure.value_or(QString()));
    // Without a failure the label is hidden, as an empty one would still take up a row.
    m_failure->setVisible(failure.has_value());
    m_checking->setVisible(m_poller && m_poller->checkingAgain());
}

void ExportProgressCard::startPolling()
{
    // A card shown before setSubject() has named a project has nothing to follow yet.
    if (m_poller && !m_projectID.isEmpty())
        m_poller->start(m_projectID, m_url);
}

void ExportProgressCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startPolling();
}

void ExportProgressCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only the poll ends; the poller keeps its last reading, which the card shows again when it
    // returns for the same project.
    if (m_poller)
        m_poller->stop();
}

} // namespace tessary
