#pragma once

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/generation/runs/AssetReuse.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/scenereview/SceneActionStates.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace tessary {

class AppModel;

// --- The clip tools' decisions, without a screen

// The resolutions of a "scene_upscale_options" document, in order: each object element's "resolution" as text (a
// string as it is, a number's plain text, a Boolean's word); elements that are not objects, lack it or hold another
// kind are skipped. Anything but an object with an "options" array gives the empty list.
[[nodiscard]] QStringList sceneClipToolOptions(const JSONValue &resource);
// How a resolution reads in a title: "4K" for exactly "4k", else the text as the service names it.
[[nodiscard]] QString reshootResolutionLabel(const QString &resolution);
// The address a tool hands the service for the scene's clip: the clip's own when it is an https address with a host,
// else the scene's https clip address. A local copy of the clip (a file) or a plain-http address is never sent:
// none, and the tools that send the clip are not offered.
[[nodiscard]] std::optional<QUrl> sceneClipRemoteURL(const StoryboardScene &scene, const QUrl &clip);
// The scene right after this one: the first whose position is one more.
[[nodiscard]] std::optional<StoryboardScene> sceneAfter(const StoryboardScene &scene, const std::vector<StoryboardScene> &scenes);

// One paid tool of the column: what its PaidProductionButton is set up with.
struct SceneClipTool {
    // English titles and explanations (the view translates them); the resolution of a reshoot, for its title.
    QString title;
    std::optional<QString> resolution;
    QString symbol;
    QString action;
    JSONValue::Object parameters;
    // The key of its quote and receipt: "<uid>:extend-forward", "<uid>:extend-backward", "<uid>:bridge",
    // "<uid>:upscale:<resolution>".
    QString target;
    QString explanation;

    bool operator==(const SceneClipTool &) const = default;
};
// The paid tools in their order: a reshoot per offered resolution, extend forward and backward (only with a remote
// clip address), the bridge (only when the next position holds a scene whose clip has a remote address too).
[[nodiscard]] std::vector<SceneClipTool> sceneClipTools(const StoryboardScene &scene, const QUrl &clip,
    const std::vector<StoryboardScene> &scenes, const std::optional<QStringList> &reshoots);

// The small column of tools for the finished clip of one scene: "Upscale video…" (the catalogue's tool sheet, which
// prices it), a "Reshoot in …" per resolution the service offers for the scene, "Extend forward", "Extend backward"
// and "Bridge to the next scene", each a PaidProductionButton that quotes, asks and runs. The column itself charges
// nothing and says nothing of its own: a failed load of the reshoot options just shows none. The options are read
// when the column is made and again when the clip changes. Main thread.
class SceneClipTools final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        // The account scope, the tool calls and the boot clock of the options' load; the film's scenes.
        SceneActionServices actions;
        // The catalogue tools on offer (their ids), read once the catalogue is loaded.
        std::function<QCoro::Task<QStringList>()> catalogToolIDs;
        // Opens the catalogue tool's sheet with its arguments filled in.
        std::function<void(const UpscaleRequest &request)> openUpscale;
        // The paid button of one tool.
        std::function<QWidget *(PaidProductionButton::Setup setup, QWidget *parent)> paidButton;

        [[nodiscard]] static Services of(AppModel &model);
    };

    // How the program reaches the tools catalogue, which is built after the storyboard screens: its tool ids and
    // the opening of a tool's run sheet. The application installs it where it builds the model (none: no upscale).
    struct Catalogue {
        std::function<QCoro::Task<QStringList>(AppModel &model)> toolIDs;
        std::function<void(AppModel &model, const UpscaleRequest &request)> open;
    };
    static void setCatalogue(Catalogue catalogue);
    [[nodiscard]] static bool hasCatalogue();

    SceneClipTools(Services services, StoryboardScene scene, QUrl clip, QString projectID, QWidget *parent = nullptr);
    SceneClipTools(AppModel &model, StoryboardScene scene, QUrl clip, QString projectID, QWidget *parent = nullptr);
    ~SceneClipTools() override;

    // The scene as it is now (its position and the scenes around it decide the tools); a new clip reads the options
    // again.
    void setScene(StoryboardScene scene, QUrl clip);
    // Lays the tools out again for the film's scenes as they are now.
    void refresh();

    [[nodiscard]] const StoryboardScene &scene() const { return m_scene; }
    [[nodiscard]] const QUrl &clip() const { return m_clip; }
    // The offered reshoot resolutions: none until a load ends, and after a failed one.
    [[nodiscard]] const std::optional<QStringList> &reshoots() const { return m_reshoots; }
    [[nodiscard]] bool loading() const { return m_load.isRunning(); }
    [[nodiscard]] const std::vector<SceneClipTool> &tools() const { return m_tools; }
    // The view of a tool by its target; none when it is not offered.
    [[nodiscard]] QWidget *toolView(const QString &target) const;
    [[nodiscard]] QAbstractButton *upscaleButton() const { return m_upscale; }
    [[nodiscard]] std::optional<UpscaleRequest> upscaleRequest() const;

Q_SIGNALS:
    // After each finished load of the options and each new set of tools.
    void changed();

private:
    void loadOptions();
    QCoro::Task<> runLoad(QUrl clip, CancellationToken token);
    QCoro::Task<> readCatalogue();

    Services m_services;
    StoryboardScene m_scene;
    QUrl m_clip;
    QString m_projectID;
    std::optional<QStringList> m_reshoots;
    QStringList m_catalogIDs;
    std::vector<SceneClipTool> m_tools;
    std::map<QString, std::pair<SceneClipTool, QPointer<QWidget>>> m_views;
    QVBoxLayout *m_column;
    QAbstractButton *m_upscale;
    KeyedTaskSlot<QUrl> m_load;
    TaskSlot m_catalogue;
};

} // namespace tessary
