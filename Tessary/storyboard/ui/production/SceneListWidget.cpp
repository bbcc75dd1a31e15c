#include "Tessary/storyboard/ui/production/SceneListWidget.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/production/FilmSceneList.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QVBoxLayout>

namespace tessary {

namespace {

QString text(const char *english)
{
    return applicationText(QString::fromUtf8(english), AppLanguage::current());
}

} // namespace

// MARK: SceneListWidget

SceneListWidget::SceneListWidget(AppModel *model, CompactSceneCard::Actions actions, std::function<void()> addScene,
    QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("sceneListWidget"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);
    m_blocks = new QVBoxLayout;
    m_blocks->setSpacing(16);
    outer->addLayout(m_blocks);
    m_column = new QVBoxLayout;
    m_column->setSpacing(16);
    outer->addLayout(m_column);
    m_add = new TessaryButton(ButtonKind::quiet, text("Add scene"), this);
    m_add->setObjectName(QStringLiteral("sceneListAddScene"));
    m_add->setIcon(symbolIcon(QStringLiteral("plus")));
    connect(m_add, &QPushButton::clicked, this, [addScene = std::move(addScene)] {
        if (addScene)
            addScene();
    });
    outer->addWidget(m_add);
}

void SceneListWidget::setCards(std::vector<CompactSceneCard::Data> cards, bool canAddScene)
{
    m_add->setEnabled(canAddScene);
    std::vector<StoryboardScene> scenes;
    scenes.reserve(cards.size());
    for (const CompactSceneCard::Data &card : cards)
        scenes.push_back(card.scene);
    const std::vector<StoryboardScene> rows = sceneListRows(scenes);
    std::vector<QString> order;
    QHash<QString, CompactSceneCard *> kept;
    for (const StoryboardScene &row : rows) {
        const auto data = std::find_if(cards.begin(), cards.end(),
            [&row](const CompactSceneCard::Data &card) { return card.scene.uid == row.uid; });
        CompactSceneCard *card = m_cards.take(row.uid);
        if (card)
            card->setData(*data);
        else
            card = new CompactSceneCard(m_model, *data, m_actions, this);
        kept.insert(row.uid, card);
        order.push_back(row.uid);
    }
    // The cards of scenes no longer in the film go.
    for (CompactSceneCard *gone : std::as_const(m_cards)) {
        m_column->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_cards = std::move(kept);
    if (order != m_order) {
        for (const QString &id : m_order) {
            if (CompactSceneCard *card = m_cards.value(id))
                m_column->removeWidget(card);
        }
        for (const QString &id : order) {
            CompactSceneCard *card = m_cards.value(id);
            m_column->addWidget(card);
            card->show();
        }
        m_order = std::move(order);
    }
}

std::vector<CompactSceneCard *> SceneListWidget::cards() const
{
    std::vector<CompactSceneCard *> list;
    for (const QString &id : m_order)
        list.push_back(m_cards.value(id));
    return list;
}

} // namespace tessary
