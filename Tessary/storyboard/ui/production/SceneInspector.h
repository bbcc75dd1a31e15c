#pragma once

#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/production/SceneToolButtons.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class CachedImageView;
class FlowLayout;
class TessaryButton;

// --- The scene inspector's rules (pure, any thread)

// "FRAME 3" on the Frames step, "SCENE 3" on any other (the scene's position counted from 1).
[[nodiscard]] QString sceneInspectorTitle(const QString &activeStage, qint64 position);
// The pager's text: the scene's position counted from 1, " / ", the number of scenes ("8 / 5" for position 7 as
// the third of five: positions may have gaps).
[[nodiscard]] QString scenePagerText(const StoryboardScene &scene, const std::vector<StoryboardScene> &scenes);
// Whether the pager can move back (the first scene is not this one) and on (the last is not); both with no scenes.
struct PagerMoves {
    bool previous = true;
    bool next = true;
    bool operator==(const PagerMoves &) const = default;
};
[[nodiscard]] PagerMoves scenePagerMoves(const std::vector<StoryboardScene> &scenes, const QString &sceneID);
// The scene `step` places from this one in the list (every scene, those out of the film included); none past
// either end or for a scene the list does not hold.
[[nodiscard]] std::optional<QString> steppedSceneID(const std::vector<StoryboardScene> &scenes, const QString &sceneID,
    int step);
// One member of the "In frame" block: each name once, sorted; the character of exactly that name (none: initials,
// and nothing to open); whether the name speaks in the scene.
struct InFrameMember {
    QString name;
    std::optional<StoryboardCharacter> character;
    bool speaking = false;
};
[[nodiscard]] std::vector<InFrameMember> inFrameMembers(const StoryboardScene &scene,
    const std::vector<StoryboardCharacter> &characters);

// --- The scene inspector

// The inspected scene: "FRAME n" / "SCENE n" with a close button, the pager over every scene, the frame, the prompt,
// who is in the frame (each opens its character), "Open scene details", the step's actions for the scene with its
// situational ones (stop the frame, shoot anyway, edit the clip, the failure line) and the scene's agent report. One
// widget while the subject is a scene: showing another scene changes its content (the report is made afresh per
// scene).
class SceneInspector final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const QString &sceneID)> inspect;
        std::function<void(const StoryboardScene &scene)> openDetails;
        std::function<void(const StoryboardCharacter &character)> openCharacter;
        std::function<void()> hide;
        // A button of the step's row or a situational action, for the scene shown.
        std::function<void(SceneToolButton::Id id, const StoryboardScene &scene)> tool;
        // The paid scene storyboard's button for a scene (none: no button).
        std::function<QWidget *(const StoryboardScene &scene, QWidget *parent)> storyboardButton;
    };
    // The scene's actions: the step's row (its storyboard entry stands for the paid scene storyboard's own button),
    // the situational buttons and the failure line, priced as the pricing pass stands.
    struct Tools {
        std::vector<SceneToolButton> row;
        std::vector<SceneToolButton> situational;
        std::optional<QString> failureLine;
        PricingProgress pricing;
        bool operator==(const Tools &) const = default;
    };

    SceneInspector(AppModel *model, Actions actions, QWidget *parent = nullptr);

    void setScene(const StoryboardScene &scene, const std::vector<StoryboardScene> &scenes,
        const std::vector<StoryboardCharacter> &characters, const QString &activeStage);
    [[nodiscard]] const std::optional<StoryboardScene> &scene() const { return m_scene; }
    // Shows the scene's actions (made again only when they changed).
    void setTools(Tools tools);
    [[nodiscard]] TessaryButton *rowButton(SceneToolButton::Id id) const { return sceneToolButtonOf(m_rowButtons, id); }
    [[nodiscard]] TessaryButton *situationalButton(SceneToolButton::Id id) const
    {
        return sceneToolButtonOf(m_situationalButtons, id);
    }
    [[nodiscard]] QWidget *storyboardButton() const { return m_storyboard; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *pagerLabel() const { return m_pager; }
    [[nodiscard]] QToolButton *previousButton() const { return m_previous; }
    [[nodiscard]] QToolButton *nextButton() const { return m_next; }
    [[nodiscard]] QLabel *promptLabel() const { return m_prompt; }
    [[nodiscard]] const std::vector<QToolButton *> &memberButtons() const { return m_members; }
    [[nodiscard]] TessaryButton *detailsButton() const { return m_details; }
    [[nodiscard]] QWidget *report() const { return m_report; }

private:
    QPointer<AppModel> m_model;
    Actions m_actions;
    std::optional<StoryboardScene> m_scene;
    std::vector<StoryboardScene> m_scenes;
    QLabel *m_title;
    QToolButton *m_previous;
    QLabel *m_pager;
    QToolButton *m_next;
    CachedImageView *m_poster;
    QLabel *m_prompt;
    QWidget *m_frameBlock;
    QHBoxLayout *m_memberRow;
    std::vector<QToolButton *> m_members;
    TessaryButton *m_details;
    QWidget *m_row;
    FlowLayout *m_rowLayout;
    QVBoxLayout *m_situational;
    QLabel *m_failure;
    std::optional<Tools> m_tools;
    SceneToolButtonList m_rowButtons;
    SceneToolButtonList m_situationalButtons;
    QWidget *m_storyboard = nullptr;
    QString m_storyboardFor;
    QVBoxLayout *m_reportSlot;
    QWidget *m_report = nullptr;
    QString m_reportFor;
};

} // namespace tessary
