#include "Tessary/storyboard/ui/production/SceneListWidget.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/production/FilmSceneList.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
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
    // Each uid's first data (the rows keep a repeated uid's first scene).
    QHash<QString, const CompactSceneCard::Data *> dataOf;
    dataOf.reserve(qsizetype(cards.size()));
    for (const CompactSceneCard::Data &card : cards) {
        if (!dataOf.contains(card.scene.uid))
            dataOf.insert(card.scene.uid, &card);
    }
    std::vector<QString> order;
    order.reserve(rows.size());
    QHash<QString, CompactSceneCard *> kept;
    QHash<QString, QWidget *> waiting;
    QHash<QString, CompactSceneCard::Data> waitingData;
    const int height = rowHeight();
    for (const StoryboardScene &row : rows) {
        const CompactSceneCard::Data &data = *dataOf.value(row.uid);
        if (CompactSceneCard *card = m_cards.take(row.uid)) {
            card->setData(data);
            kept.insert(row.uid, card);
        } else if (QWidget *slot = m_waiting.take(row.uid)) {
            waiting.insert(row.uid, slot);
            waitingData.insert(row.uid, data);
        } else if (qsizetype(order.size()) < kEagerCards) {
            kept.insert(row.uid, new CompactSceneCard(m_model, data, m_actions, this));
        } else {
            // An empty row of a card's height keeps the list's length (and its scroll bar) true.
            auto *slot = new QWidget(this);
            slot->setObjectName(QStringLiteral("sceneListWaitingRow"));
            slot->setFixedHeight(height);
            waiting.insert(row.uid, slot);
            waitingData.insert(row.uid, data);
        }
        order.push_back(row.uid);
    }
    // The rows of scenes no longer in the film go.
    for (QWidget *gone : std::as_const(m_cards)) {
        m_column->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    for (QWidget *gone : std::as_const(m_waiting)) {
        m_column->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_cards = std::move(kept);
    m_waiting = std::move(waiting);
    m_waitingData = std::move(waitingData);
    // The column is checked, not only the order: a card made here can lead to this list being filled again before
    // this call ends (its model answers at once), and that inner call leaves the same order with other rows.
    bool placed = order == m_order && m_column->count() == qsizetype(order.size());
    for (qsizetype index = 0; placed && index < qsizetype(order.size()); ++index) {
        const QString &id = order[std::size_t(index)];
        QWidget *row = m_cards.contains(id) ? static_cast<QWidget *>(m_cards.value(id)) : m_waiting.value(id);
        placed = m_column->itemAt(int(index))->widget() == row;
    }
    if (!placed) {
        // The column holds only the rows: it is laid anew.
        while (QLayoutItem *item = m_column->takeAt(0))
            delete item;
        for (const QString &id : order) {
            QWidget *row = m_cards.value(id);
            if (!row)
                row = m_waiting.value(id);
            m_column->addWidget(row);
            row->show();
        }
        m_order = std::move(order);
    }
    if (!m_waiting.isEmpty())
        QTimer::singleShot(0, this, &SceneListWidget::makeCardsNearViewport);
}

int SceneListWidget::rowHeight() const
{
    // The height of a card made already, else a compact card's usual one.
    for (const CompactSceneCard *card : m_cards) {
        if (card->height() > 0 && card->isVisible())
            return card->height();
    }
    return 320;
}

void SceneListWidget::makeCardsNearViewport()
{
    // A hidden list has no places yet; it makes its cards once shown.
    if (m_waiting.isEmpty() || !isVisible())
        return;
    QScrollArea *area = followScrollArea();
    QWidget *viewport = area ? area->viewport() : nullptr;
    if (area && area->widget() && area->widget()->layout())
        area->widget()->layout()->activate();
    layout()->activate();
    const QRect near = viewport
        ? QRect(QPoint(0, -kNearViewport), QSize(viewport->width(), viewport->height() + 2 * kNearViewport))
        : QRect();
    for (qsizetype index = 0; index < qsizetype(m_order.size()); ++index) {
        const QString &id = m_order[std::size_t(index)];
        QWidget *slot = m_waiting.value(id);
        if (!slot)
            continue;
        if (viewport) {
            const QRect place(slot->mapTo(viewport, QPoint(0, 0)), slot->size());
            if (!place.intersects(near))
                continue;
        }
        auto *card = new CompactSceneCard(m_model, m_waitingData.take(id), m_actions, this);
        const int at = m_column->indexOf(slot);
        m_column->insertWidget(at, card);
        m_column->removeWidget(slot);
        m_waiting.remove(id);
        slot->hide();
        slot->deleteLater();
        card->show();
        m_cards.insert(id, card);
    }
}

QScrollArea *SceneListWidget::followScrollArea()
{
    // Found again each time (the list may move into another area); its scroll bar calls back as it moves or as the
    // content's height changes.
    QScrollArea *area = nullptr;
    for (QWidget *up = parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea *>(up);
    if (area) {
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &SceneListWidget::makeCardsNearViewport,
            Qt::UniqueConnection);
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &SceneListWidget::makeCardsNearViewport,
            Qt::UniqueConnection);
    }
    return area;
}

void SceneListWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, &SceneListWidget::makeCardsNearViewport);
}

std::vector<CompactSceneCard *> SceneListWidget::cards() const
{
    std::vector<CompactSceneCard *> list;
    for (const QString &id : m_order) {
        if (CompactSceneCard *card = m_cards.value(id))
            list.push_back(card);
    }
    return list;
}

} // namespace tessary
