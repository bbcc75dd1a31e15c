/*
 * Builds a two-part panel: the clip on a black pane, and beside it a fixed-width column of text
 * and buttons. The constructor does nearly all the work and adds only the parts that the item and
 * the callback call for, so the player and the try button can each be null. The panel does not
 * close itself: it emits closeRequested and leaves the closing to whoever is connected. "Try this"
 * emits that signal first and then runs the callback on a copy of the item.
 */
#include "Tessary/directors/ShowcasePlayerSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/HoverLift.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

// The height is chosen first and the width follows from it, rounded to whole pixels. A 16:9 clip
// gives 1.78 * 360 = 640 by 360; a 9:16 clip gives 0.5625 * 520 = 292.5, so 293 by 520. The cap
// changes the width alone: a ratio of 1.25 asks for 650 and gets 640 by 520.
QSize ShowcasePlayerSheet::paneSize(const ShowcaseItem &item)
{
    const double ratio = item.ratio();
    const double height = ratio >= 1.3 ? 360 : 520;
    return QSizeF(std::min(640.0, ratio * height), height).toSize();
}

// The item is moved into m_item before the body runs, so the body must read m_item and not the
// parameter.
ShowcasePlayerSheet::ShowcasePlayerSheet(ShowcaseItem item, std::function<void(const ShowcaseItem &)> tryThis,
    TessaryVideoPlayer::Services services, QWidget *parent)
    : QWidget(parent)
    , m_item(std::move(item))
{
    setObjectName(QStringLiteral("ShowcasePlayerSheet"));
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QString secondary = QStringLiteral("color: %1;").arg(secondaryColor(scheme).name(QColor::HexArgb));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(22, 22, 22, 22);
    row->setSpacing(22);

    // The clip on black, its shape deciding the pane: 640 by 360 for a wide one, 520 high for the others.
    auto *pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("showcasePlayer.pane"));
    pane->setFixedSize(paneSize(m_item));
    // A plain widget paints its palette's Window colour only with auto fill on, so the black needs
    // this line as well as the palette.
    pane->setAutoFillBackground(true);
    QPalette black = pane->palette();
    black.setColor(QPalette::Window, Qt::black);
    pane->setPalette(black);
    auto *corners = new CardLiftEffect(16, 0, pane);
    corners->setRoundsAtRest(true);
    pane->setGraphicsEffect(corners);
    if (m_item.video) {
        // Lower-casing first lets a language code in any casing match the prefix.
        const bool preferStorageHost = AppLanguage::current().toLower().startsWith(QLatin1String("ru"));
        auto *fill = new QVBoxLayout(pane);
        fill->setContentsMargins(0, 0, 0, 0);
        m_player = new TessaryVideoPlayer(regionalMediaURL(*m_item.video, preferStorageHost),
            TessaryVideoPlayerStyle::full, true, {}, m_item.poster, pane, std::move(services));
        fill->addWidget(m_player);
    }
    row->addWidget(pane, 0, Qt::AlignTop);

    auto *side = new QWidget(this);
    side->setFixedWidth(260);
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    auto *close = new QToolButton(side);
    close->setObjectName(QStringLiteral("showcasePlayer.close"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(symbolIcon(QStringLiteral("xmark")));
    close->setIconSize(QSize(12, 12));
    close->setAccessibleName(AppLanguage::localized(QStringLiteral("Close")));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QToolButton::clicked, this, &ShowcasePlayerSheet::closeRequested);
    closeRow->addWidget(close);
    column->addLayout(closeRow);
    auto *title = new QLabel(localizedText(m_item.title, nullptr), side);
    title->setObjectName(QStringLiteral("showcasePlayer.title"));
    // With plain text set the label does not look for markup, so angle brackets in a title show as
    // typed.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(uiFont(22, QFont::DemiBold));
    column->addWidget(title);
    if (m_item.modelLabel) {
        auto *model = new QLabel(localizedText(*m_item.modelLabel, nullptr), side);
        model->setTextFormat(Qt::PlainText);
        model->setFont(uiFont(12));
        model->setStyleSheet(secondary);
        column->addWidget(model);
    }
    if (!m_item.prompt.isEmpty()) {
        auto *madeFrom = new QVBoxLayout;
        madeFrom->setSpacing(6);
        auto *heading = new QLabel(AppLanguage::localized(QStringLiteral("Made from:")), side);
        heading->setFont(uiFont(12, QFont::DemiBold));
        heading->setStyleSheet(secondary);
        madeFrom->addWidget(heading);
        auto *prompt = new QLabel(QStringLiteral("\u201C") + m_item.prompt + QStringLiteral("\u201D"), side);
        prompt->setObjectName(QStringLiteral("showcasePlayer.prompt"));
        prompt->setTextFormat(Qt::PlainText);
        prompt->setWordWrap(true);
        QFont italic = uiFont(13.5);
        italic.setItalic(true);
        prompt->setFont(italic);
        madeFrom->addWidget(prompt);
        column->addLayout(madeFrom);
    }
    // An empty callback means no button, and tryButton() then stays null.
    if (tryThis) {
        m_try = new TessaryButton(ButtonKind::primary, AppLanguage::localized(QStringLiteral("Try this")), side);
        m_try->setObjectName(QStringLiteral("showcasePlayer.try"));
        m_try->setDefault(true);
        m_try->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(m_try, &QPushButton::clicked, this, [this, tryThis] {
            // A receiver of closeRequested may delete this sheet and m_item with it, so the item
            // is copied before the signal and the callback comes from the lambda's own copy.
            const ShowcaseItem item = m_item;
            emit closeRequested();
            tryThis(item);
        });
        column->addWidget(m_try);
    }
    column->addStretch(1);
    row->addWidget(side, 0, Qt::AlignTop);
}

} // namespace tessary
