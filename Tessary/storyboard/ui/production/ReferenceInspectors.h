#pragma once

#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/data/StoryboardReferenceCard.h"
#include "Tessary/storyboard/ui/production/InspectorBlocks.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class ReferenceDrawPanel;
class TessaryButton;

// --- The reference inspectors' rules (pure, any thread)

// "1, 3, 6" for [0, 2, 5]: each scene index plus one, in the stored order; an index below 0 is left out.
[[nodiscard]] QString slotScenesText(const std::vector<qint64> &indices);
// The inspected card of the reference board: eyebrow "REFERENCE", its title and kind, a pager over the board's cards,
// its picture ("No picture yet."), description, "Used for" its purpose, the panel that draws it again (with an upload
// that replaces its picture when the server can), "Edit reference" and "Remove from board" (when the server can). The
// draw panel is the card's own: another card gets a fresh one.
class ReferenceCardInspector final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const QString &id)> inspect;
        std::function<void(const StoryboardReferenceCard &card)> edit;
        // Asks before anything is removed.
        std::function<void(const StoryboardReferenceCard &card)> remove;
        // Replaces the picture by one of the person's files; none: no upload. Gives why the file chosen was not taken
        // or not sent, shown under the card's draw panel; none when it was, or the choice was cancelled.
        std::function<QCoro::Task<std::optional<QString>>(StoryboardReferenceCard card)> replace;
        std::function<void()> hide;
    };

    ReferenceCardInspector(AppModel *model, Actions actions, QWidget *parent = nullptr);

    void setCard(const StoryboardReferenceCard &card, const std::vector<StoryboardReferenceCard> &cards,
        const QString &projectID, bool canRemove, bool canReplace);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *kindLabel() const { return m_kind; }
    [[nodiscard]] QLabel *descriptionLabel() const { return m_description; }
    [[nodiscard]] QLabel *purposeLabel() const { return m_purpose; }
    [[nodiscard]] InspectorPictureBox *picture() const { return m_picture; }
    [[nodiscard]] InspectorPager *pager() const { return m_pager; }
    [[nodiscard]] ReferenceDrawPanel *drawPanel() const { return m_draw; }
    [[nodiscard]] TessaryButton *editButton() const { return m_edit; }
    [[nodiscard]] TessaryButton *removeButton() const { return m_remove; }
    // Why the file last chosen to replace the picture was not taken, until the next choice or another card.
    [[nodiscard]] QLabel *uploadRefusalLabel() const { return m_uploadRefusal; }

private:
    QCoro::Task<> replace(StoryboardReferenceCard card);

    QPointer<AppModel> m_model;
    Actions m_actions;
    std::optional<StoryboardReferenceCard> m_card;
    std::vector<StoryboardReferenceCard> m_cards;
    InspectorHeader *m_header;
    QLabel *m_title;
    QLabel *m_kind;
    InspectorPager *m_pager;
    InspectorPictureBox *m_picture;
    QLabel *m_description;
    QWidget *m_purposeBlock;
    QLabel *m_purpose;
    QVBoxLayout *m_drawSlot;
    ReferenceDrawPanel *m_draw = nullptr;
    QString m_drawFor;
    QLabel *m_uploadRefusal;
    TessaryButton *m_edit;
    TessaryButton *m_remove;
};

// A proposed slot of the board: eyebrow "REFERENCE", its name and kind, a pager over the slots, an empty picture
// ("Not drawn yet."), its prompt, "Scenes" it serves, and the panel that draws it or takes an upload. The draw panel
// is the slot's own.
class ReferenceSlotInspector final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const QString &id)> inspect;
        std::function<void(const StoryboardReferenceSlot &slot)> upload;
        std::function<void()> hide;
    };

    ReferenceSlotInspector(AppModel *model, Actions actions, QWidget *parent = nullptr);

    void setSlot(const StoryboardReferenceSlot &slot, const std::vector<StoryboardReferenceSlot> &proposals,
        const QString &projectID);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *promptLabel() const { return m_prompt; }
    [[nodiscard]] QLabel *scenesLabel() const { return m_scenes; }
    [[nodiscard]] InspectorPager *pager() const { return m_pager; }
    [[nodiscard]] ReferenceDrawPanel *drawPanel() const { return m_draw; }

private:
    QPointer<AppModel> m_model;
    Actions m_actions;
    std::optional<StoryboardReferenceSlot> m_slot;
    std::vector<StoryboardReferenceSlot> m_slots;
    InspectorHeader *m_header;
    QLabel *m_title;
    QLabel *m_kind;
    InspectorPager *m_pager;
    QLabel *m_prompt;
    QWidget *m_scenesRow;
    InspectorFactRow *m_scenesFact;
    QLabel *m_scenes;
    QVBoxLayout *m_drawSlot;
    ReferenceDrawPanel *m_draw = nullptr;
    QString m_drawFor;
};

} // namespace tessary
