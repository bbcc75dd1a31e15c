#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/production/CompactSceneCard.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class AppModel;
class TessaryButton;

// The scene list of the Frames and Video steps: one compact card per scene id in the film's order (a repeated id
// keeps its first card), the cards of scenes still there reused across reloads, "Add scene" under them. A long film's
// cards are made as they come near the scroll area's viewport: the first ones at once, the others stand as empty
// rows of a card's height (their data kept) until the person scrolls close to them.
class SceneListWidget final : public QWidget {
    Q_OBJECT

public:
    // Cards made at once, whatever the viewport; and how far beyond the viewport's edges a row is made.
    static constexpr int kEagerCards = 12;
    static constexpr int kNearViewport = 600;

    SceneListWidget(AppModel *model, CompactSceneCard::Actions actions, std::function<void()> addScene,
        QWidget *parent = nullptr);

    // The list for these cards' data, in order.
    void setCards(std::vector<CompactSceneCard::Data> cards, bool canAddScene);

    // The card of a scene id, none when the list has none.
    [[nodiscard]] CompactSceneCard *card(const QString &sceneID) const { return m_cards.value(sceneID); }
    // The cards made so far, in the list's order.
    [[nodiscard]] std::vector<CompactSceneCard *> cards() const;
    // Every row of the list (a card or a row still waiting for its card).
    [[nodiscard]] qsizetype rowCount() const { return qsizetype(m_order.size()); }
    // Makes the cards of the rows within kNearViewport of the enclosing scroll area's viewport (all of them without
    // a scroll area); the list calls it as the view scrolls or resizes.
    void makeCardsNearViewport();
    [[nodiscard]] TessaryButton *addSceneButton() const { return m_add; }
    // The slot above the cards where the step's blocks go.
    [[nodiscard]] QVBoxLayout *blocksLayout() const { return m_blocks; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QScrollArea *followScrollArea();
    [[nodiscard]] int rowHeight() const;

    AppModel *m_model;
    CompactSceneCard::Actions m_actions;
    QVBoxLayout *m_blocks;
    QVBoxLayout *m_column;
    QHash<QString, CompactSceneCard *> m_cards;
    // The rows still waiting for their card, with the data the card will show.
    QHash<QString, QWidget *> m_waiting;
    QHash<QString, CompactSceneCard::Data> m_waitingData;
    std::vector<QString> m_order;
    TessaryButton *m_add;
};

} // namespace tessary
