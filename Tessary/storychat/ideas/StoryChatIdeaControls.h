#pragma once

#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/storychat/ideas/StyleChooser.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QComboBox;
class QLabel;
class QProgressBar;
class QScrollArea;

namespace tessary {

class AppModel;
class SettingCapsule;
class StoryChatIdeaState;
class TessaryButton;

// One aspect-ratio chip of the film settings: the ratio's outline above its text in a 66 px square, on the accent
// at 16 % when chosen (the content in the accent), else on the surface colour. A chosen chip of a locked ratio
// carries a small lock; the other chips of a locked ratio are faded. A chip that is locked, or whose film has a
// save waiting, keeps its look but takes no presses.
class IdeaRatioChip final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kSide = 66;

    explicit IdeaRatioChip(QString ratio, QWidget *parent = nullptr);

    [[nodiscard]] const QString &ratio() const { return m_ratio; }
    void setLook(bool selected, bool locked, bool takesPresses);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] bool isLocked() const { return m_locked; }
    [[nodiscard]] bool takesPresses() const { return m_takesPresses; }
    // 0.38 while locked and not chosen, else 1.
    [[nodiscard]] qreal opacity() const;

    [[nodiscard]] QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_ratio;
    bool m_selected = false;
    bool m_locked = false;
    bool m_takesPresses = true;
};

// One creativity chip: its label in a 36 px high rounded rectangle filling its share of the row, on the accent at
// 16 % when chosen.
class IdeaCreativityChip final : public QAbstractButton {
    Q_OBJECT

public:
    IdeaCreativityChip(QString value, const QString &label, QWidget *parent = nullptr);

    [[nodiscard]] const QString &value() const { return m_value; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_value;
    bool m_selected = false;
};

// What the lists of choices are read from: the storyboard workspace of the configuration and the tools it serves.
struct IdeaChoiceSources {
    std::optional<WorkspaceConfiguration> workspace;
    std::vector<MCPTool> workspaceTools;
};

// The film-settings panel of a story-chat film over its idea state. The full form is a column: the header, the
// aspect ratio chips beside (or, when narrow, above) the language of voice-over and replies, the lock note while
// the ratio is locked, the creativity chips, the visual style, the status row (status text, Discard and Save) and
// the error line. The compact form is a strip of setting capsules (Model, Depth, Format while the ratio is not
// locked, and Language and Creativity when asked), with the status row only while there are unsaved settings.
//
// Every edit changes the idea state at once and nothing is sent: the Save button only calls `save`, and the panel
// follows the save through the state's signals. The whole panel is disabled while the settings load or save and
// until they were read; with a save waiting to be resumed, the controls it would overwrite take no input and
// "Discard unsaved settings" (after a confirmation) drops it and calls `reload`.
class StoryChatIdeaControls final : public QWidget {
    Q_OBJECT

public:
    enum class Form { full, compact };

    StoryChatIdeaControls(StoryChatIdeaState &state, Form form, bool compactShowsLanguageAndCreativity,
        QWidget *parent = nullptr);

    [[nodiscard]] Form form() const { return m_form; }
    [[nodiscard]] StoryChatIdeaState &state() const { return m_state; }

    // Starts the settings save and returns at once.
    std::function<void()> save;
    // Reads the film's settings again (after a pending save was discarded).
    std::function<void()> reload;
    // The sources of the lists of choices, read by refreshChoices().
    std::function<IdeaChoiceSources()> choiceSources;
    // The label of a configuration key in the interface language (styles); the key itself when empty.
    StyleChooser::Translate translate;

    // Reads the lists of choices again (the configuration or the tools changed).
    void refreshChoices();
    // The embedding screen holds the panel (a request to the director runs): nothing takes input.
    void setHeld(bool held);
    [[nodiscard]] bool isHeld() const { return m_held; }

    // The Discard button's action: a question over the window; once it is answered Discard, the record dropped and
    // `reload` called.
    void discardPending();

    // Full form.
    [[nodiscard]] const std::vector<IdeaRatioChip *> &ratioChips() const { return m_ratioChips; }
    [[nodiscard]] QWidget *languageColumn() const { return m_languageColumn; }
    [[nodiscard]] QComboBox *languagePicker() const { return m_languagePicker; }
    [[nodiscard]] const std::vector<IdeaCreativityChip *> &creativityChips() const { return m_creativityChips; }
    [[nodiscard]] StyleChooser *styleChooser() const { return m_styleChooser; }
    [[nodiscard]] QWidget *lockNote() const { return m_lockNote; }
    [[nodiscard]] QLabel *errorLine() const { return m_error; }
    [[nodiscard]] QProgressBar *loadingIndicator() const { return m_loadingIndicator; }
    // Whether the aspect and language columns stand side by side.
    [[nodiscard]] bool settingsSideBySide() const;
    // Compact form: the capsules shown, in order.
    [[nodiscard]] std::vector<SettingCapsule *> shownCapsules() const;
    [[nodiscard]] SettingCapsule *capsule(const QString &titleKey) const;
    // Both forms.
    [[nodiscard]] QWidget *statusRow() const { return m_statusRow; }
    [[nodiscard]] QLabel *statusText() const { return m_statusText; }
    [[nodiscard]] TessaryButton *saveButton() const { return m_save; }
    [[nodiscard]] TessaryButton *discardButton() const { return m_discard; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildFull(QBoxLayout *column);
    void buildCompact(QBoxLayout *column);
    QWidget *buildStatusRow();
    void refresh();
    void refreshLanguagePicker();
    void retranslate();
    void restyle();
    void fitSettingsRow();
    void chooseCreativity(const QString &value);
    [[nodiscard]] bool aspectLocked() const;

    StoryChatIdeaState &m_state;
    Form m_form;
    bool m_compactShowsLanguageAndCreativity;
    bool m_held = false;
    IdeaChoiceSources m_sources;

    QWidget *m_content = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QProgressBar *m_loadingIndicator = nullptr;
    QBoxLayout *m_settingsRow = nullptr;
    QWidget *m_aspectColumn = nullptr;
    QLabel *m_aspectCaption = nullptr;
    std::vector<IdeaRatioChip *> m_ratioChips;
    QWidget *m_languageColumn = nullptr;
    QLabel *m_languageCaption = nullptr;
    QComboBox *m_languagePicker = nullptr;
    QWidget *m_lockNote = nullptr;
    QLabel *m_lockIcon = nullptr;
    QLabel *m_lockText = nullptr;
    QLabel *m_creativityCaption = nullptr;
    std::vector<IdeaCreativityChip *> m_creativityChips;
    QLabel *m_creativityHint = nullptr;
    StyleChooser *m_styleChooser = nullptr;

    QScrollArea *m_strip = nullptr;
    QWidget *m_capsuleRow = nullptr;
    std::vector<SettingCapsule *> m_capsules;

    QWidget *m_statusRow = nullptr;
    QLabel *m_statusText = nullptr;
    TessaryButton *m_discard = nullptr;
    TessaryButton *m_save = nullptr;
    QLabel *m_error = nullptr;
};

// Reads the controls' lists of choices from the model (its configuration's storyboard workspace and the tools the
// hub serves), now and whenever the configuration changes. Every screen that shows the film settings binds them so.
void bindIdeaChoiceSources(StoryChatIdeaControls &controls, AppModel &model);

} // namespace tessary
