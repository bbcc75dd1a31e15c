/*
 * Builds a row of up to three round buttons on an overlay and keeps that overlay and the dark disc
 * behind it in step with one hovered flag. The constructor makes a button for each callback it is
 * given. Enter and leave events go through setHovered, which shows the overlay and repaints the
 * disc. Titles are looked up from each button's object name, so a language change renames the
 * existing buttons in place.
 */
#include "Tessary/storyboard/ui/workspace/CastCardHoverActions.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/workspace/CastPanelPieces.h"
#include "Tessary/ui/NamedColors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace tessary {

namespace {

constexpr int kButtonSpacing = 6;
constexpr qreal kSymbolSide = 12;

// The symbol serves twice: as the glyph to draw and, through the button's object name, as the key
// by which titleOf finds the title.
struct ButtonText {
    const char *symbol;
    const char *title;
};
constexpr ButtonText kGenerate{"sparkles", "Generate"};
constexpr ButtonText kUpload{"camera.fill", "Upload"};
constexpr ButtonText kEdit{"pencil", "Edit"};

const char *titleOf(const QString &symbol)
{
    for (const ButtonText &text : {kGenerate, kUpload, kEdit}) {
        if (symbol == QLatin1String(text.symbol))
            return text.title;
    }
    return "";
}

} // namespace

CastCardHoverActions::CastCardHoverActions(Actions actions, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kSide, kSide);
    m_overlay = new QWidget(this);
    m_overlay->setObjectName(QStringLiteral("overlay"));
    m_overlay->setGeometry(rect());
    auto *row = new QHBoxLayout(m_overlay);
    // With no margins and a stretch at both ends the row stays centred; three buttons take 3 * 30
    // + 2 * 6 = 102 of the 120 px.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kButtonSpacing);
    row->addStretch(1);
    const auto add = [this, row](const ButtonText &text, std::function<void()> action) {
        if (!action)
            return;
        auto *button = new RoundSymbolButton(QString::fromUtf8(text.symbol), kButtonSide, kSymbolSide,
            withOpacity(QColor(Qt::white), 0.18), QColor(Qt::white), m_overlay);
        connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons.append(button);
    };
    m_generateTitle = actions.generateTitle;
    add(kGenerate, std::move(actions.generate));
    add(kUpload, std::move(actions.upload));
    add(kEdit, std::move(actions.edit));
    row->addStretch(1);
    m_overlay->hide();
    // Without a button nothing shows and every click goes to the card below.
    setAttribute(Qt::WA_TransparentForMouseEvents, m_buttons.isEmpty());
    // Comes after the buttons and m_generateTitle are set, since it reads both.
    retranslate();
}

void CastCardHoverActions::setHovered(bool hovered)
{
    // Without buttons the flag is held at false, so paintEvent never darkens a card that offers
    // nothing.
    if (m_buttons.isEmpty())
        hovered = false;
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_overlay->setVisible(hovered);
    update();
}

void CastCardHoverActions::paintEvent(QPaintEvent *)
{
    if (!m_hovered)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(QColor(Qt::black), 0.55));
    painter.drawEllipse(QRectF(rect()));
}

void CastCardHoverActions::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void CastCardHoverActions::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void CastCardHoverActions::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void CastCardHoverActions::retranslate()
{
    for (QAbstractButton *button : std::as_const(m_buttons)) {
        // Only the generate button can take the replacement title; RoundSymbolButton's constructor
        // has set its object name to the symbol compared here.
        const bool retitled = m_generateTitle && button->objectName() == QLatin1String(kGenerate.symbol);
        const QString title = applicationText(QString::fromUtf8(retitled ? m_generateTitle : titleOf(button->objectName())));
        button->setToolTip(title);
        button->setAccessibleName(title);
    }
}

} // namespace tessary
