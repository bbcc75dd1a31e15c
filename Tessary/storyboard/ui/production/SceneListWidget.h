#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/production/CastStep.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tessary {

class CachedImageView;
class TessaryButton;

// One scene of the Frames and Video steps: its number, one-line summary and state on the step, its frame, and the
// step's two actions (draw the frame or shoot the clip; open the scene). Kept per scene id by the list and updated
// in place; data equal to what it shows changes nothing.
class SceneListCard final : public StepCardGround {
    Q_OBJECT

public:
    struct Data {
        StoryboardScene scene;
        QString stage; // "frames" or "videos"
        // A generation of this scene (or of the film) is under way: the step's action waits.
        bool busy = false;
        // The step has a source to draw or shoot with.
        bool canGenerate = false;
        bool operator==(const Data &) const = default;
    };
    struct Actions {
        std::function<void(const StoryboardScene &scene)> generate;
        std::function<void(const StoryboardScene &scene)> open;
    };

    SceneListCard(Data data, Actions actions, QWidget *parent = nullptr);

    // Shows `data`; returns whether anything changed.
    bool setData(Data data);
    [[nodiscard]] const Data &data() const { return m_data; }

    [[nodiscard]] QLabel *numberLabel() const { return m_number; }
    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }
    [[nodiscard]] QLabel *stateLabel() const { return m_state; }
    [[nodiscard]] TessaryButton *generateButton() const { return m_generate; }
    [[nodiscard]] TessaryButton *openButton() const { return m_open; }
    [[nodiscard]] CachedImageView *poster() const { return m_poster; }

private:
    void sync();

    Data m_data;
    Actions m_actions;
    QLabel *m_number;
    QLabel *m_summary;
    QLabel *m_state;
    CachedImageView *m_poster;
    TessaryButton *m_generate;
    TessaryButton *m_open;
};

// The scene list of the Frames and Video steps: one card per scene id in the film's order (a repeated id keeps its
// first card), the cards of scenes still there reused across reloads, "Add scene" under them.
class SceneListWidget final : public QWidget {
    Q_OBJECT

public:
    SceneListWidget(SceneListCard::Actions actions, std::function<void()> addScene, QWidget *parent = nullptr);

    // The list for these cards' data, in order.
    void setCards(std::vector<SceneListCard::Data> cards, bool canAddScene);

    // The card of a scene id, none when the list has none.
    [[nodiscard]] SceneListCard *card(const QString &sceneID) const { return m_cards.value(sceneID); }
    // The cards in the list's order.
    [[nodiscard]] std::vector<SceneListCard *> cards() const;
    [[nodiscard]] TessaryButton *addSceneButton() const { return m_add; }
    // The slot above the cards where the step's blocks go.
    [[nodiscard]] QVBoxLayout *blocksLayout() const { return m_blocks; }

private:
    SceneListCard::Actions m_actions;
    QVBoxLayout *m_blocks;
    QVBoxLayout *m_column;
    QHash<QString, SceneListCard *> m_cards;
    std::vector<QString> m_order;
    TessaryButton *m_add;
};

} // namespace tessary
