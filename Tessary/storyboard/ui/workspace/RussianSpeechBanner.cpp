/*
 * Builds a one-row advice banner in its constructor, with the texts and the busy state fixed by
 * the arguments. No method here changes them later, so another engine or busy state takes a new
 * banner. paintEvent draws the tinted ground beneath the child widgets, and a click on the button
 * runs the given callback.
 */
#include "Tessary/storyboard/ui/workspace/RussianSpeechBanner.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/ui/workspace/EngineSwitcher.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace tessary {

RussianSpeechBanner::RussianSpeechBanner(QString engineLabel, QString grokLabel, bool busy,
    std::function<void()> switchToGrok, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("russianSpeechBanner"));
    const QString language = AppLanguage::current();
    const ColorScheme colors = Appearance::instance().colorScheme();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    m_mark = new QLabel(this);
    m_mark->setPixmap(symbolIcon(QStringLiteral("exclamationmark.bubble"), StoryboardPalette::amber()).pixmap(14, 14));
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    m_message = new QLabel(russianAdviceMessage(engineLabel, language), this);
    m_message->setFont(uiFont(12));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    setTextColor(m_message, primaryColor(colors));
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    // The colour is given as a function, so the spinner can ask for it again after a switch of
    // appearance.
    m_spinner = new SpinnerView([] { return secondaryColor(Appearance::instance().colorScheme()); }, 0, this);
    m_spinner->setFixedSize(MiniSpinner::kSide, MiniSpinner::kSide);
    m_spinner->setVisible(busy);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_switch = new TessaryButton(ButtonKind::secondary, switchToEngineButton(grokLabel, language), this);
    m_switch->setObjectName(QStringLiteral("russianSpeechBannerSwitch"));
    m_switch->setLabelSize(12);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // The connection owns the callback; with an empty one a click does nothing.
    connect(m_switch, &QPushButton::clicked, this, [switchToGrok = std::move(switchToGrok)] {
        if (switchToGrok)
            switchToGrok();
    });
}

QString RussianSpeechBanner::message() const
{
    return m_message->text();
}

bool RussianSpeechBanner::showsSpinner() const
{
    // Asks whether the spinner would show if the banner were shown, so the answer holds before the
    // banner is on screen.
    return m_spinner->isVisibleTo(const_cast<RussianSpeechBanner *>(this));
}

void RussianSpeechBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ground;
    // The half-pixel inset keeps the 1-wide outline, which is centred on the path, inside the
    // widget.
    ground.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(ground, withOpacity(StoryboardPalette::amber(), 0.12));
    painter.setPen(QPen(withOpacity(StoryboardPalette::amber(), 0.35), 1));
    painter.drawPath(ground);
}

} // namespace tessary
