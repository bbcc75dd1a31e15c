#include "Tessary/directors/ShowcasePlayerSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessary {

ShowcasePlayerSheet::ShowcasePlayerSheet(ShowcaseItem item, std::function<void(const ShowcaseItem &)> tryThis,
    TessaryVideoPlayer::Services services, QWidget *parent)
    : QWidget(parent)
    , m_item(std::move(item))
{
    setObjectName(QStringLiteral("ShowcasePlayerSheet"));
    setFixedWidth(720);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    if (m_item.video) {
        const bool preferStorageHost = AppLanguage::current().toLower().startsWith(QLatin1String("ru"));
        m_player = new TessaryVideoPlayer(regionalMediaURL(*m_item.video, preferStorageHost),
            TessaryVideoPlayerStyle::full, true, {}, m_item.poster, this, std::move(services));
        m_player->setMinimumHeight(int(680 / std::max(0.3, m_item.ratio())));
        column->addWidget(m_player);
    } else {
        auto *black = new QWidget(this);
        black->setMinimumHeight(380);
        black->setAutoFillBackground(true);
        QPalette palette = black->palette();
        palette.setColor(QPalette::Window, Qt::black);
        black->setPalette(palette);
        column->addWidget(black);
    }
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *title = new QLabel(localizedText(m_item.title, nullptr), this);
    title->setFont(uiFont(15, QFont::DemiBold));
    texts->addWidget(title);
    if (m_item.modelLabel) {
        auto *model = new QLabel(localizedText(*m_item.modelLabel, nullptr), this);
        model->setFont(uiFont(12));
        model->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryColor(scheme).name(QColor::HexArgb)));
        texts->addWidget(model);
    }
    if (!m_item.prompt.isEmpty()) {
        auto *prompt = new QLabel(m_item.prompt, this);
        prompt->setTextFormat(Qt::PlainText);
        prompt->setWordWrap(true);
        prompt->setFont(uiFont(12.5));
        prompt->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryColor(scheme).name(QColor::HexArgb)));
        texts->addWidget(prompt);
    }
    row->addLayout(texts, 1);
    auto *close = new TessaryButton(ButtonKind::secondary, AppLanguage::localized(QStringLiteral("Close")), this);
    connect(close, &QPushButton::clicked, this, &ShowcasePlayerSheet::closeRequested);
    row->addWidget(close, 0, Qt::AlignTop);
    if (tryThis) {
        m_try = new TessaryButton(ButtonKind::primary, AppLanguage::localized(QStringLiteral("Try this")), this);
        m_try->setObjectName(QStringLiteral("showcasePlayer.try"));
        connect(m_try, &QPushButton::clicked, this, [this, tryThis] {
            const ShowcaseItem item = m_item;
            emit closeRequested();
            tryThis(item);
        });
        row->addWidget(m_try, 0, Qt::AlignTop);
    }
    column->addLayout(row);
}

} // namespace tessary
