#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/data/StoryboardReferenceCard.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>

namespace tessary {

// The window's activity as the production view sees it: the key window, another active state, or inactive.
enum class WindowActivity { key, active, inactive };

// A scene and mode waiting in the shoot sheet.
struct ShootRequest {
    enum class Mode { force, edit };
    StoryboardScene scene;
    Mode mode = Mode::force;

    // The scene's uid followed directly by "edit" or "force": the same scene in the other mode is another sheet.
    [[nodiscard]] QString identity() const;
    bool operator==(const ShootRequest &) const = default;
};

// A change of the scene open in place, waiting for the discard question; `target` none closes the open scene.
struct ScriptSwitch {
    QUuid id = QUuid::createUuid();
    std::optional<QString> target;
    bool operator==(const ScriptSwitch &) const = default;
};

// A new scene asked for after `after` (none: first). Each request is a sheet of its own.
struct SceneInsertion {
    QUuid id = QUuid::createUuid();
    std::optional<StoryboardScene> after;
    bool operator==(const SceneInsertion &) const = default;
};

// A reference action of a scene ("grab_video_reference", "create_reference", "film_board_entity_save",
// "set_scene_reference_videos"). Each request is a sheet of its own.
struct ReferenceAction {
    QUuid id = QUuid::createUuid();
    StoryboardScene scene;
    QString action;
    bool operator==(const ReferenceAction &) const = default;
};

// The film's narrator as the web-style editor shows it.
struct NarratorInfo {
    bool set = false;
    QString description;
    QString voice;
    bool operator==(const NarratorInfo &) const = default;
};

// The quote of the portrait batch: how many portraits and their summed price.
struct PortraitsTotal {
    int count = 0;
    double credits = 0;
    bool operator==(const PortraitsTotal &) const = default;
};

// The production view's state, in groups that widgets follow separately. Each group is a plain value; the state
// object publishes a group only when it changed. Main thread only.
class ProductionState final : public QObject {
    Q_OBJECT

public:
    enum class Aspect { sheets, stage, sources, guards, batches, narrator, inspector };
    Q_ENUM(Aspect)

    // The sheets and the flags and values that show them.
    struct Sheets {
        std::optional<ShootRequest> shootSheet;
        std::optional<GeneratedAsset> presentedAsset;
        std::optional<StoryboardCharacter> presentedCharacter;
        std::optional<StoryboardReferenceCard> presentedReference;
        std::optional<StoryboardReferenceSlot> selectedReferenceSlot;
        std::optional<StoryboardScene> presentedScene;
        std::optional<StoryboardScene> trimmingScene;
        std::optional<StoryboardScene> watchingScene;
        std::optional<StoryboardScene> cardReferencesScene;
        std::optional<SceneInsertion> insertion;
        std::optional<ReferenceAction> referenceAction;
        std::optional<StoryboardScene> stoppingScene;
        std::optional<StoryboardScene> reportScene;
        bool showingSuggestions = false;
        bool showingAddCharacter = false;
        bool showingAddReference = false;
        bool showingAddScene = false;
        bool showingExport = false;
        bool showingScript = false;
        bool showingNarrator = false;
        bool showingCastLibrary = false;
        bool operator==(const Sheets &) const = default;
    };

    // Which stage shows and how the frame stands.
    struct Stage {
        QString activeStage = QStringLiteral("characters");
        bool didResolveInitialStage = false;
        bool dockCollapsed = false;
        qreal productionWidth = 0;
        std::optional<QString> scrollRequest;
        int reviewTick = 0;
        std::optional<QString> batchRequest;
        WindowActivity windowActivity = WindowActivity::key;
        // When this view last reloaded the storyboard; set when the view is first shown.
        QDateTime lastRefresh;
        bool operator==(const Stage &) const = default;
    };

    // The chosen generation sources: provider UUID (upper case), tool and model joined by "|"; empty for none.
    struct Sources {
        QString imageSourceID;
        QString videoSourceID;
        QString speechSourceID;
        bool operator==(const Sources &) const = default;
    };

    // The scenes open in place and their unsaved edits.
    struct Guards {
        std::optional<QString> openScriptScene;
        bool scriptDirty = false;
        std::optional<ScriptSwitch> scriptSwitch;
        std::optional<QString> openVideoScene;
        bool videoDirty = false;
        std::optional<ScriptSwitch> videoSwitch;
        bool operator==(const Guards &) const = default;
    };

    // Batches, their confirmations and the alerts of the frame.
    struct Batches {
        bool confirmingBatch = false;
        bool confirmingReferenceBatch = false;
        std::optional<StoryboardReferenceCard> removingCard;
        std::optional<PortraitsTotal> portraitsTotal;
        bool portraitsQuoting = false;
        std::optional<QString> portraitsFailure;
        std::optional<QString> scriptError;
        std::optional<StoryboardScene> deletingCardScene;
        std::optional<int> shootETA;
        bool shootETALoaded = false;
        std::map<QString, double> clipDurations;
        bool operator==(const Batches &) const = default;
    };

    struct Narrator {
        NarratorInfo narratorInfo;
        bool operator==(const Narrator &) const = default;
    };

    // What the inspector column shows.
    struct Inspector {
        std::optional<QString> inspectedSceneID;
        std::optional<QString> inspectedCharacterID;
        std::optional<QString> inspectedReferenceID;
        int characterView = 0;
        QString castFilter = QStringLiteral("all");
        bool operator==(const Inspector &) const = default;
    };

    using QObject::QObject;

    [[nodiscard]] const Sheets &sheets() const { return m_sheets; }
    [[nodiscard]] const Stage &stage() const { return m_stage; }
    [[nodiscard]] const Sources &sources() const { return m_sources; }
    [[nodiscard]] const Guards &guards() const { return m_guards; }
    [[nodiscard]] const Batches &batches() const { return m_batches; }
    [[nodiscard]] const Narrator &narrator() const { return m_narrator; }
    [[nodiscard]] const Inspector &inspector() const { return m_inspector; }

    // Each writes its group and announces it when it differs.
    void setSheets(Sheets sheets) { write(m_sheets, std::move(sheets), Aspect::sheets); }
    void setStage(Stage stage) { write(m_stage, std::move(stage), Aspect::stage); }
    void setSources(Sources sources) { write(m_sources, std::move(sources), Aspect::sources); }
    void setGuards(Guards guards) { write(m_guards, std::move(guards), Aspect::guards); }
    void setBatches(Batches batches) { write(m_batches, std::move(batches), Aspect::batches); }
    void setNarrator(Narrator narrator) { write(m_narrator, std::move(narrator), Aspect::narrator); }
    void setInspector(Inspector inspector) { write(m_inspector, std::move(inspector), Aspect::inspector); }

    // Changes one group in place: `change` edits a copy, which is written as above.
    template<typename Change>
    void editSheets(Change change) { edit(m_sheets, change, Aspect::sheets); }
    template<typename Change>
    void editStage(Change change) { edit(m_stage, change, Aspect::stage); }
    template<typename Change>
    void editSources(Change change) { edit(m_sources, change, Aspect::sources); }
    template<typename Change>
    void editBatches(Change change) { edit(m_batches, change, Aspect::batches); }

Q_SIGNALS:
    void changed(tessary::ProductionState::Aspect aspect);

private:
    template<typename Group>
    void write(Group &field, Group value, Aspect aspect)
    {
        if (field == value)
            return;
        field = std::move(value);
        Q_EMIT changed(aspect);
    }
    template<typename Group, typename Change>
    void edit(Group &field, Change &change, Aspect aspect)
    {
        Group copy = field;
        change(copy);
        write(field, std::move(copy), aspect);
    }

    Sheets m_sheets;
    Stage m_stage;
    Sources m_sources;
    Guards m_guards;
    Batches m_batches;
    Narrator m_narrator;
    Inspector m_inspector;
};

} // namespace tessary
