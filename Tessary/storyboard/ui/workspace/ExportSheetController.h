#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace tessary {

class AppModel;
class Defaults;
class Sleeper;
class StoryboardProjects;
class WorkspaceToolHub;

// --- The export sheet's rules, without a screen

// The line under the loudness switch: its text and how it is drawn.
struct ExportPriceLine {
    enum class Tone { secondary, primary, red };
    QString text;
    Tone tone = Tone::secondary;
    bool semibold = false;
    bool operator==(const ExportPriceLine &) const = default;
};

// The price line of a price (as batchPrice takes it): 0 credits (either sign) "Assembling is free."; credits
// "Price: <n> cr" in semibold; an estimate "Estimate: ≈ <n> cr; the work can cost more."; an unavailable price its
// reason in red; an unpriced one "Price not given"; none while unknown, loading or not named. The figure is the
// whole number a run sends (half away from zero), grouped as the interface language does.
[[nodiscard]] std::optional<ExportPriceLine> exportPriceLine(const ScenePaidAction::Price &price,
    const QString &language);
// What an export confirms: the credits of an exact price or an estimate, 0 for an unpriced one; none for every
// price that cannot start an export.
[[nodiscard]] std::optional<double> exportExpectedCost(const ScenePaidAction::Price &price);
// The export button: fully opaque for the prices an export can start at, else 0.45; pressable only then and
// while the export is neither running nor complete.
[[nodiscard]] qreal exportButtonOpacity(const ScenePaidAction::Price &price);
[[nodiscard]] bool exportButtonEnabled(const ScenePaidAction::Price &price, bool busy, bool complete);
// The film's saved loudness choice: "normalize_audio" of the project metadata when it is a JSON bool.
[[nodiscard]] std::optional<bool> savedNormalizeAudio(const JSONValue::Object &metadata);

// What the film export sheet does, without its drawing. One per showing of the sheet: the loudness switch (read
// once from the film's metadata), the film's thread and the paid action of "export_film", priced on each
// appearance (that pricing ends with the sheet). The export fixes its cost from the price shown, writes the
// loudness choice as the free action "update_project_settings" (a failed write stops before anything is charged),
// runs the paid export and then reloads the storyboard, whether or not the sheet is still open: whoever presents
// the sheet owns this object, or hands it to retireWith. Every call is made for the account scope read when the
// work began. Main thread only.
class ExportSheetController final : public QObject {
    Q_OBJECT

public:
    static constexpr char kExportAction[] = "export_film";
    static constexpr char kExportKey[] = "film";
    static constexpr char kLoudnessAction[] = "update_project_settings";
    static constexpr char kLoudnessKey[] = "film.normalize";
    static constexpr char kLoudnessSetting[] = "normalize_audio";

    ExportSheetController(AppModel &model, StoryboardProject project, QObject *parent = nullptr);
    ~ExportSheetController() override;

    [[nodiscard]] const StoryboardProject &project() const { return m_project; }
    [[nodiscard]] QString language() const;
    [[nodiscard]] ScenePaidAction &exportAction() const { return *m_export; }
    [[nodiscard]] const std::optional<QString> &thread() const { return m_thread; }

    [[nodiscard]] bool normalize() const { return m_normalize; }
    void setNormalize(bool normalize);
    // The failed loudness write's message.
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    // The error line: the loudness write's message, else the export's.
    [[nodiscard]] std::optional<QString> shownError() const;
    [[nodiscard]] std::optional<ExportPriceLine> priceLine() const;
    [[nodiscard]] bool canExport() const;
    [[nodiscard]] qreal exportOpacity() const;
    // Whether an export started here is still under way (the loudness write, the run or the reload).
    [[nodiscard]] bool exporting() const { return m_exportsRunning > 0; }

    // The sheet came into sight (prices again) or left it (that pricing is dropped).
    void appear();
    void disappear();
    // "Export Final Video": exportFilm in a task of its own, not tied to the sheet.
    void startExport();
    // Deletes this object once `view` is gone and no export started here is under way.
    void retireWith(QObject *view);

    // The procedures. loadQuote: the switch from the metadata (once), the thread (kept once known), the price.
    // exportFilm: the cost fixed, the loudness written, the export run, the storyboard reloaded.
    QCoro::Task<> loadQuote(CancellationToken cancellation = {});
    QCoro::Task<> exportFilm();

Q_SIGNALS:
    // After any change of what the sheet shows.
    void changed();

private:
    void setError(std::optional<QString> error);
    void retireIfDone();
    [[nodiscard]] std::optional<QString> accountScope() const;
    [[nodiscard]] WorkspaceToolCaller toolCaller(const QString &scope) const;

    QPointer<AppModel> m_model;
    QPointer<WorkspaceToolHub> m_hub;
    QPointer<StoryboardProjects> m_projects;
    StoryboardProject m_project;
    // The actions keep references to these; holding them here keeps them alive as long as the actions.
    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<Sleeper> m_sleeper;
    ScenePaidAction *m_export;
    bool m_normalize = true;
    bool m_normalizeRead = false;
    std::optional<QString> m_thread;
    std::optional<QString> m_error;
    int m_exportsRunning = 0;
    bool m_viewGone = false;
    bool m_retiring = false;
    TaskSlot m_quoteSlot;
};

} // namespace tessary
