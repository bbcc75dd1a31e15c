#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include "Tessary/platform/async/KeyedTaskSlot.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class CharacterDrawPanel;
class InspectorHeader;
class InspectorPager;
class InspectorPictureBox;
class SheetSegmentedPicker;
class TessaryButton;

// --- The character inspector's rules (pure, any thread)

// The scenes a character is in: those whose frame lists or speakers name it exactly.
[[nodiscard]] qint64 characterSceneCount(const StoryboardCharacter &character, const std::vector<StoryboardScene> &scenes);
// "in 1 scene", "in %lld scenes" (English, filled).
[[nodiscard]] QString characterSceneCountText(qint64 count);
// The Appears fact: "1 scene", "%lld scenes" (English, filled).
[[nodiscard]] QString characterAppearsText(qint64 count);
// The voice fact: the voice's name, "No voice" without a voice.
[[nodiscard]] QString characterVoiceText(const StoryboardCharacter &character);
// The three pictures the picker chooses between, in order: "Full body" (the main picture), "Portrait", "Sheet"
// (the turnaround); `view` is held to them. The label is English, looked up by the view.
struct CharacterPictureChoice {
    const char *label;
    std::optional<QUrl> url;
};
[[nodiscard]] std::vector<CharacterPictureChoice> characterPictures(const StoryboardCharacter &character);
[[nodiscard]] int heldCharacterView(int view);
// The list gave a shortened look: the character is read in full before its look is shown.
[[nodiscard]] bool needsFullCharacter(const StoryboardCharacter &character);

// --- The character inspector

// The inspected character of the Cast step: "CHARACTER", its name, "in N scenes", its picture, its look, the panel that draws its
// full-body picture and portrait, its facts (voice, appears, angles) and Edit (the character sheet), with a hide
// button. The draw panel is the character's own: another character gets a fresh one.
class CharacterInspector final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const StoryboardCharacter &character)> edit;
        std::function<void(const QString &sourceID)> chooseSource;
        std::function<void()> hide;
        // The pager's neighbour (its view back on "Full body"), the picker's view.
        std::function<void(const QString &characterID)> inspect;
        std::function<void(int view)> chooseView;
        // The character read in full (its whole look); none: the list's copy is shown.
        std::function<QCoro::Task<StoryboardCharacter>(StoryboardCharacter character)> loadFull;
    };

    CharacterInspector(AppModel *model, Actions actions, QWidget *parent = nullptr);

    void setCharacter(const StoryboardCharacter &character, const std::vector<StoryboardScene> &scenes,
        const std::vector<GenerationSourceOption> &sources, const QString &sourceID);
    // The film's characters (for the pager) and the picture on show.
    void setNeighbours(const std::vector<StoryboardCharacter> &characters);
    void setView(int view);
    [[nodiscard]] int view() const { return m_view; }
    [[nodiscard]] InspectorPager *pager() const { return m_pager; }
    [[nodiscard]] SheetSegmentedPicker *viewPicker() const { return m_viewPicker; }

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *countLabel() const { return m_count; }
    [[nodiscard]] QLabel *lookLabel() const { return m_look; }
    [[nodiscard]] InspectorPictureBox *picture() const { return m_picture; }
    [[nodiscard]] QLabel *appearsLabel() const { return m_appears; }
    [[nodiscard]] QLabel *voiceLabel() const { return m_voice; }
    [[nodiscard]] CharacterDrawPanel *drawPanel() const { return m_draw; }
    [[nodiscard]] TessaryButton *editButton() const { return m_edit; }
    // "Choose" beside "No voice", "Add" beside "No angles yet": both open the character's sheet.
    [[nodiscard]] QToolButton *chooseVoiceButton() const { return m_chooseVoice; }
    [[nodiscard]] QToolButton *addAnglesButton() const { return m_addAngles; }

private:
    void showLook();
    void showPicture();

    QPointer<AppModel> m_model;
    Actions m_actions;
    std::optional<StoryboardCharacter> m_character;
    // The character as read in full, for the one shown; one read per character shown.
    std::optional<StoryboardCharacter> m_full;
    std::vector<StoryboardCharacter> m_characters;
    int m_view = 0;
    InspectorPager *m_pager = nullptr;
    SheetSegmentedPicker *m_viewPicker = nullptr;
    KeyedTaskSlot<QString> m_fullLoad;
    InspectorHeader *m_header;
    QLabel *m_title;
    QLabel *m_count;
    InspectorPictureBox *m_picture;
    QLabel *m_look;
    QVBoxLayout *m_drawSlot;
    CharacterDrawPanel *m_draw = nullptr;
    QString m_drawFor;
    QLabel *m_voice;
    QLabel *m_appears;
    QLabel *m_angles;
    QToolButton *m_chooseVoice = nullptr;
    QToolButton *m_addAngles = nullptr;
    TessaryButton *m_edit;
};

} // namespace tessary
