#pragma once

#include "Tessary/storyboard/ui/creation/NewStoryboardRules.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tessary {

class AppModel;
class NewStoryboardState;
class PopoverMenu;
class PromptSpotlight;
class StoryboardDurationInput;

// A rounded tile that takes clicks (an aspect choice, a scene count): filled and outlined in the tint while chosen,
// faintly otherwise; its content is laid out in it and lets the clicks through.
class CreationOptionTile final : public QAbstractButton {
    Q_OBJECT

public:
    CreationOptionTile(QColor tint, qreal radius, QWidget *parent = nullptr);

    [[nodiscard]] QBoxLayout *content() const { return m_content; }
    [[nodiscard]] bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    // The fill and outline opacities of the tint while chosen (the outline full when none).
    void setChosenLook(qreal fill, qreal outline, bool glow);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
    qreal m_radius;
    qreal m_fill = 0.12;
    qreal m_outline = 1;
    bool m_glow = false;
    bool m_chosen = false;
    QBoxLayout *m_content;
};

// The idea card: the heading, the large editor of the idea (stored exactly as typed) with its placeholder, and
// under it, when the form has one, the long-prompts switch. A newcomer's eye is drawn to it the first times it shows.
class NewStoryboardIdeaCard final : public QWidget {
    Q_OBJECT

public:
    NewStoryboardIdeaCard(AppModel &model, NewStoryboardState &state, StoryboardCreationField idea,
        std::optional<StoryboardCreationField> longPrompts, QWidget *parent = nullptr);

    [[nodiscard]] QPlainTextEdit *editor() const { return m_editor; }
    // The long-prompts switch; none when the form has no such field.
    [[nodiscard]] QAbstractButton *longPromptsSwitch() const { return m_switch; }
    [[nodiscard]] bool longPromptsOn() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void sync();

    QPointer<AppModel> m_model;
    QPointer<NewStoryboardState> m_state;
    StoryboardCreationField m_idea;
    std::optional<StoryboardCreationField> m_longPrompts;
    QPlainTextEdit *m_editor = nullptr;
    QAbstractButton *m_switch = nullptr;
    PromptSpotlight *m_spotlight = nullptr;
};

// The advanced prompt card: standing directives the service adds to every scene-generation prompt. Its row opens
// and closes it (open when the wizard is built); closed with directives set it shows "Custom directives". The
// directives are kept to 2000 characters, with a counter.
class NewStoryboardDirectivesCard final : public QWidget {
    Q_OBJECT

public:
    NewStoryboardDirectivesCard(AppModel &model, NewStoryboardState &state, StoryboardCreationField field,
        QWidget *parent = nullptr);

    [[nodiscard]] QAbstractButton *disclosure() const { return m_disclosure; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    void setOpen(bool open);
    [[nodiscard]] QPlainTextEdit *editor() const { return m_editor; }
    [[nodiscard]] QLabel *counter() const { return m_counter; }
    [[nodiscard]] QLabel *note() const { return m_note; }
    [[nodiscard]] QLabel *customBadge() const { return m_customBadge; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    [[nodiscard]] QString directives() const;

    QPointer<AppModel> m_model;
    QPointer<NewStoryboardState> m_state;
    StoryboardCreationField m_field;
    bool m_open = true;
    QAbstractButton *m_disclosure = nullptr;
    QWidget *m_tile = nullptr;
    QLabel *m_customBadge = nullptr;
    QLabel *m_chevron = nullptr;
    QWidget *m_body = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_counter = nullptr;
};

// The settings row: the length-and-shape card (target length as minutes and seconds, the aspect choices) and the
// scenes-and-language card (scene counts with a typed custom count, the film's language). Side by side at equal
// widths when they fit, stacked otherwise; both cards are drawn even when the form has none of their fields.
class NewStoryboardSettingsRow final : public QWidget {
    Q_OBJECT

public:
    NewStoryboardSettingsRow(AppModel &model, NewStoryboardState &state, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *lengthCard() const { return m_lengthCard; }
    [[nodiscard]] QWidget *scenesCard() const { return m_scenesCard; }
    [[nodiscard]] bool isStacked() const;
    [[nodiscard]] StoryboardDurationInput *durationInput() const { return m_duration; }
    [[nodiscard]] const std::vector<CreationOptionTile *> &aspectTiles() const { return m_aspectTiles; }
    [[nodiscard]] const std::vector<CreationOptionTile *> &sceneChips() const { return m_sceneChips; }
    [[nodiscard]] QLineEdit *customScenesField() const { return m_customScenes; }
    [[nodiscard]] bool customScenes() const { return m_customScenesOn; }
    [[nodiscard]] PopoverMenu *languageMenu() const { return m_languageMenu; }
    [[nodiscard]] QLabel *languageLabel() const { return m_languageName; }
    // The field ids the row shows, in order.
    [[nodiscard]] QStringList fieldIDs() const;
    // The language offered now ("auto" only while a video to clone is uploaded).
    [[nodiscard]] std::vector<StoryboardCreationOption> languageOptions() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void updateDirection();
    [[nodiscard]] int sideBySideWidth() const;
    void buildLengthCard(AppModel &model);
    void buildScenesCard(AppModel &model);
    void customScenesTyped(const QString &text);
    void sync();
    [[nodiscard]] std::optional<StoryboardCreationOption> currentLanguage() const;

    QPointer<AppModel> m_model;
    QPointer<NewStoryboardState> m_state;
    QBoxLayout *m_row = nullptr;
    QWidget *m_lengthCard = nullptr;
    QWidget *m_scenesCard = nullptr;
    StoryboardDurationInput *m_duration = nullptr;
    std::vector<CreationOptionTile *> m_aspectTiles;
    std::vector<StoryboardCreationOption> m_aspectOptions;
    std::vector<CreationOptionTile *> m_sceneChips;
    std::vector<StoryboardCreationOption> m_sceneOptions;
    QLineEdit *m_customScenes = nullptr;
    bool m_customScenesOn = false;
    int m_sceneMaximum = 75;
    PopoverMenu *m_languageMenu = nullptr;
    QLabel *m_languageFlag = nullptr;
    QLabel *m_languageName = nullptr;
};

} // namespace tessary
