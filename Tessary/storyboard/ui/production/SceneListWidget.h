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
class QVBoxLayout;

namespace tessary {

class AppModel;
class TessaryButton;

// The scene list of the Frames and Video steps: one compact card per scene id in the film's order (a repeated id
// keeps its first card), the cards of scenes still there reused across reloads, "Add scene" under them.
class SceneListWidget final : public QWidget {
    Q_OBJECT

public:
    SceneListWidget(AppModel *model, CompactSceneCard::Actions actions, std::function<void()> addScene,
        QWidget *parent = nullptr);

    // The list for these cards' data, in order.
    void setCards(std::vector<CompactSceneCard::Data> cards, bool canAddScene);

    // The card of a scene id, none when the list has none.
    [[nodiscard]] CompactSceneCard *card(const QString &sceneID) const { return m_cards.value(sceneID); }
    // The cards in the list's order.
    [[nodiscard]] std::vector<CompactSceneCard *> cards() const;
    [[nodiscard]] TessaryButton *addSceneButton() const { return m_add; }
    // The slot above the cards where the step's blocks go.
    [[nodiscard]] QVBoxLayout *blocksLayout() const { return m_blocks; }

private:
    AppModel *m_model;
    CompactSceneCard::Actions m_actions;
    QVBoxLayout *m_blocks;
    QVBoxLayout *m_column;
    QHash<QString, CompactSceneCard *> m_cards;
    std::vector<QString> m_order;
    TessaryButton *m_add;
};

} // namespace tessary
