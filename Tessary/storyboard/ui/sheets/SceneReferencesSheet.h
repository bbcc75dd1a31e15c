#pragma once

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/sheets/EditingSheet.h"
#include "Tessary/storyboard/ui/sheets/SceneReferencesSelection.h"

#include <QAbstractButton>
#include <QCoroTask>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace tessary {

class AppModel;
class CachedImageView;
class FlowLayout;
class SceneReferencesInspector;

// One library reference as a tile: its picture (92 px high) with the selection mark, its title and its type; the
// ground brighter when chosen, a coral outline when focused. Main thread.
class SceneReferenceTile final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kWidth = 140;

    SceneReferenceTile(const StoryboardReferenceCard &card, QWidget *parent = nullptr);
    [[nodiscard]] const StoryboardReferenceCard &card() const { return m_card; }
    void setState(bool chosen, bool focused);
    [[nodiscard]] bool isChosen() const { return m_chosen; }
    [[nodiscard]] bool isFocused() const { return m_focused; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StoryboardReferenceCard m_card;
    QLabel *m_mark;
    bool m_chosen = false;
    bool m_focused = false;
};

// The sheet that chooses which library references guide one scene: the library searched on the service (after the
// filters rest for a quarter of a second), its pictures as tiles any number of which are chosen, the focused one in
// the inspector beside them, and "Apply to scene", which replaces the scene's whole set with the selection (ids the
// search does not show included) and closes on success. The selection lives in SceneReferencesSelection. Main thread.
class SceneReferencesSheet final : public EditingSheet {
    Q_OBJECT

public:
    // What the sheet reads and calls (the model's by default, fakes in tests).
    struct Services {
        // Replaces the library list with a search (the type none for every type).
        std::function<QCoro::Task<>(QString query, std::optional<QString> type)> loadLibrary;
        std::function<std::vector<StoryboardReferenceCard>()> library;
        std::function<QCoro::Task<QSet<QString>>(StoryboardScene scene)> readSceneReferences;
        std::function<QCoro::Task<bool>(StoryboardScene scene, QSet<QString> ids)> setSceneReferences;
        // The pause of the search's debounce; throws CancellationError when cancelled.
        std::function<QCoro::Task<>(CancellationToken token)> pause;

        [[nodiscard]] static Services of(AppModel &model);
    };

    SceneReferencesSheet(StoryboardScene scene, Services services, SheetOperation *operation, QWidget *parent = nullptr);
    ~SceneReferencesSheet() override;

    [[nodiscard]] const SceneReferencesSelection &selection() const { return m_selection; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QComboBox *typePicker() const { return m_type; }
    [[nodiscard]] QLabel *countLabel() const { return m_count; }
    [[nodiscard]] const std::vector<SceneReferenceTile *> &tiles() const { return m_tiles; }
    // "loading", "grid" or "empty".
    [[nodiscard]] QString contentState() const;
    // The inspector's title (empty while it shows its placeholder).
    [[nodiscard]] QString inspectedTitle() const;
    // How many library loads the sheet started.
    [[nodiscard]] int libraryLoads() const { return m_libraryLoads; }

protected:
    [[nodiscard]] SheetOperation::Operation makeOperation() override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> firstLoad();
    void filtersChanged();
    void refresh();
    void rebuildTiles();

    StoryboardScene m_scene;
    Services m_services;
    SceneReferencesSelection m_selection;
    QLineEdit *m_search;
    QComboBox *m_type;
    QStackedWidget *m_content;
    QWidget *m_grid;
    FlowLayout *m_gridLayout;
    QLabel *m_count;
    SceneReferencesInspector *m_inspector;
    std::vector<SceneReferenceTile *> m_tiles;
    bool m_started = false;
    int m_libraryLoads = 0;
    TaskSlot m_first;
    KeyedTaskSlot<QString> m_reload;
};

} // namespace tessary
