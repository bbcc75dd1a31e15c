#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QWidget;

namespace tessary {

class AppModel;
class ReferenceSlotsBatch;
class SceneDetailEmbedded;
class SheetDialog;

// The sheets of the production view, one per field or flag of ProductionState::Sheets that shows it.
enum class ProductionSheet {
    asset,
    character,
    reference,
    referenceSlot,
    suggestions,
    scene,
    watch,
    trim,
    cardReferences,
    insertion,
    referenceAction,
    stopping,
    shoot,
    report,
    addCharacter,
    addReference,
    addScene,
    exportFilm,
    script,
    castLibrary,
    narrator,
};

// What a sheet's factory is given: the model (none without one), the view's project, and the sheet fields and chosen
// sources as they are when the sheet opens.
struct ProductionSheetContext {
    AppModel *model = nullptr;
    StoryboardProject project;
    ProductionState::Sheets sheets;
    // The view's chosen generation sources.
    ProductionState::Sources sources;
    // The view stands alone (the storyboard workspace), not embedded in a workspace's stage: a character's sheet
    // then works on its main picture only.
    bool standAlone = true;
    // The step on show ("frames", "videos", "voice"...).
    QString activeStage;
    // Shows an asset: the shell's viewer, else the view's own asset sheet. None: nothing to show it with.
    std::function<void(const GeneratedAsset &asset)> openAsset;
    // After a completed save of the film's narrator: the view reads the narrator again.
    std::function<void()> narratorSaved;
    // Hands proposals of the board to the film's reference batch. None: nothing to hand them to.
    std::function<void(std::vector<StoryboardReferenceSlot> proposals, GenerationSourceOption source)> startReferenceBatch;
    // Opens one proposal's own sheet (the reference slot sheet). None: the suggestions offer no such button.
    std::function<void(StoryboardReferenceSlot slot)> openReferenceSlot;
    // The film's reference batch, while it draws the suggestions wait (none before the first batch).
    ReferenceSlotsBatch *referenceBatch = nullptr;
};

using ProductionSheetFactory = std::function<QWidget *(const ProductionSheetContext &context, QWidget *parent)>;

// One sheet: its name in the placeholder, when and as what it is shown, how its field is cleared, and its view.
struct ProductionSheetEntry {
    ProductionSheet sheet;
    // The English name shown (through the language tables) while the sheet's view has not landed.
    const char *name;
    // The identity of what is shown, none while the sheet is not shown: a new identity presents the sheet anew.
    // A flag's sheet has the empty identity while the flag is set.
    std::function<std::optional<QString>(const ProductionState::Sheets &)> identity;
    std::function<void(ProductionState::Sheets &)> clear;
    // Empty: the placeholder naming the sheet.
    ProductionSheetFactory factory;
};

// The table of the production view's sheets, in the order they are presented. Each sheet's owner fills its
// factory in ProductionSheets.cpp.
class ProductionSheets final {
public:
    ProductionSheets() = delete;

    [[nodiscard]] static const std::vector<ProductionSheetEntry> &table();
    [[nodiscard]] static const ProductionSheetEntry &entry(ProductionSheet sheet);
    // The sheet's view: its factory's, else (also when the factory makes none) the placeholder naming it.
    [[nodiscard]] static QWidget *make(ProductionSheet sheet, const ProductionSheetContext &context, QWidget *parent);
};

// The scene editor in place for a frames or videos step, on the tab of the step on show, with the view's sources:
// closing it clears the step's open scene and its unsaved-edit mark, and its unsaved-changes flag sets that mark.
[[nodiscard]] SceneDetailEmbedded *makeEmbeddedSceneEditor(AppModel &model, ProductionState &state,
    const StoryboardProject &project, const StoryboardScene &scene, QWidget *parent = nullptr);

// The scene's clip and frame version strips, one above the other, over one detail of the scene that lives with
// the widget (read when the strips are first shown): a kept version goes into the film for free with a press.
[[nodiscard]] QWidget *makeSceneVersionStrips(AppModel &model, ProductionState &state, const StoryboardProject &project,
    const StoryboardScene &scene, QWidget *parent = nullptr);

// A stand-in for a sheet whose view has not landed: its name, a line saying so and "Close", which closes the dialog.
[[nodiscard]] QWidget *makeProductionSheetPlaceholder(const QString &name, const AppModel *model, QWidget *parent);

// Shows the production view's sheets over `window` as the state's sheet fields say: a field set (or a flag raised)
// opens its sheet in a SheetDialog; a new identity closes the sheet and opens it again; the field cleared closes it;
// any close of the sheet (its own buttons, Escape, the window manager) clears the field. A field set while the
// context names no film shows nothing and is cleared at once. Lives as long as `window`.
class ProductionSheetPresenter final : public QObject {
    Q_OBJECT

public:
    ProductionSheetPresenter(QWidget *window, ProductionState &state, std::function<ProductionSheetContext()> context);

    // The open sheet of an entry, if any, and the identity it was opened for.
    [[nodiscard]] SheetDialog *sheet(ProductionSheet sheet) const;
    [[nodiscard]] std::optional<QString> presentedIdentity(ProductionSheet sheet) const;
    // How many times a sheet was opened (a re-presentation counts again).
    [[nodiscard]] int presentations(ProductionSheet sheet) const;

    // Opens and closes the sheets to match the state.
    void sync();

private:
    struct Open {
        QPointer<SheetDialog> dialog;
        QString identity;
    };
    void close(ProductionSheet sheet);
    void finished(ProductionSheet sheet, SheetDialog *dialog);

    QWidget *m_window;
    ProductionState &m_state;
    std::function<ProductionSheetContext()> m_context;
    std::map<ProductionSheet, Open> m_open;
    std::map<ProductionSheet, int> m_presentations;
};

} // namespace tessary
