#pragma once

#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace tessary {

class FlowLayout;
class PopoverMenu;

// The side column of a scene card: who is in frame (a chip per name with its role, opening the character or taking
// it out, and a menu adding one of the film's others), the scene's place and prop references (a tile each, opening
// or removing it, and the From library / Generate / Video ref tiles), the ASMR and Music switches with the status
// line, and the failure of the last change. Every change goes through the card's callbacks, one at a time (the
// column takes nothing while one runs). The references are loaded through `loadReferences` when the host has none
// and no batch load runs. Main thread.
class SceneCardSidebar final : public QWidget {
    Q_OBJECT

public:
    struct Values {
        StoryboardScene scene;
        SceneCardContext context;
        // The scene's references when the host has them; none: not loaded yet.
        std::optional<std::vector<StoryboardReferenceCard>> cached;
        bool batchLoading = false;
        bool operator==(const Values &) const = default;
    };

    SceneCardSidebar(Values values, SceneCardActions actions, QWidget *parent = nullptr);
    ~SceneCardSidebar() override;

    void setValues(Values values);
    void setActions(SceneCardActions actions) { m_actions = std::move(actions); }
    [[nodiscard]] const Values &values() const { return m_values; }

    // Adds or removes a character (by name) or reference (by id); flips a sound switch.
    void attach(QString value, bool character, bool add);
    void flip(const QString &key);

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] bool loadingReferences() const { return m_load.isRunning(); }
    // The pieces, for the tests.
    [[nodiscard]] QList<QWidget *> castChips() const { return m_chips; }
    [[nodiscard]] PopoverMenu *addCharacterMenu() const { return m_add; }
    [[nodiscard]] QList<QWidget *> referenceTiles() const { return m_tiles; }
    [[nodiscard]] QWidget *referencesSpinner() const { return m_spinner; }
    [[nodiscard]] QAbstractButton *actionTile(const QString &name) const;
    [[nodiscard]] QAbstractButton *soundSwitch(const QString &key) const;
    [[nodiscard]] QLabel *statusLine() const { return m_status; }
    [[nodiscard]] QLabel *soundNote() const { return m_soundNote; }
    [[nodiscard]] QLabel *errorLine() const { return m_errorLine; }

private:
    void refresh();
    void rebuildCast();
    void rebuildReferences();
    void loadWhenNeeded();
    void run(std::function<QCoro::Task<std::optional<QString>>()> change);
    [[nodiscard]] QString text(const char *english) const;

    Values m_values;
    SceneCardActions m_actions;
    bool m_busy = false;
    std::optional<QString> m_error;
    FlowLayout *m_castRow;
    QList<QWidget *> m_chips;
    PopoverMenu *m_add;
    QString m_castMade;
    FlowLayout *m_referenceRow;
    QList<QWidget *> m_tiles;
    QWidget *m_spinner;
    QList<QAbstractButton *> m_actionTiles;
    QString m_referencesMade;
    QAbstractButton *m_asmr;
    QAbstractButton *m_music;
    QLabel *m_status;
    QLabel *m_soundNote;
    QLabel *m_errorLine;
    KeyedTaskSlot<QString> m_load;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tessary
