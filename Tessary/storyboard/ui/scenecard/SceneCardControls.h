#pragma once

#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardControlsRules.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;

namespace tessary {

class FlowLayout;
class PopoverMenu;

// The settings pills of a scene card: its length (minus and plus), how its clip is animated, whether it is in the
// film, and the step's clip model, resolution and frame model, each a choice list under its pill. A choice sends a
// patch of that one field through `patch`; while it runs the row takes no input and a small "Saving…" shows; a
// failure's text shows under the pills until the next patch starts. Values follow the scene the owner gives (the
// row never changes them ahead of the server). Main thread.
class SceneCardControls final : public QWidget {
    Q_OBJECT

public:
    using Patch = std::function<QCoro::Task<std::optional<QString>>(JSONValue::Object fields)>;

    SceneCardControls(StoryboardScene scene, SceneCardContext context, Patch patch, QWidget *parent = nullptr);
    ~SceneCardControls() override;

    void setValues(StoryboardScene scene, SceneCardContext context);
    void setPatch(Patch patch) { m_patch = std::move(patch); }

    // Sends one patch (nothing while another runs).
    void send(JSONValue::Object fields);
    // A choice of a pill: the current value sends nothing.
    void choose(const ScenePill &pill, const QString &id);

    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] const std::vector<ScenePill> &pills() const { return m_pills; }
    [[nodiscard]] PopoverMenu *pillMenu(const QString &key) const;
    [[nodiscard]] QAbstractButton *shorterButton() const { return m_shorter; }
    [[nodiscard]] QAbstractButton *longerButton() const { return m_longer; }
    [[nodiscard]] QLabel *lengthLabel() const { return m_length; }
    [[nodiscard]] QAbstractButton *inFilmButton() const { return m_inFilm; }
    [[nodiscard]] QLabel *unavailableNote() const { return m_unavailable; }
    [[nodiscard]] QLabel *errorLine() const { return m_errorLine; }

private:
    void refresh();
    QCoro::Task<> runPatch(JSONValue::Object fields);

    StoryboardScene m_scene;
    SceneCardContext m_context;
    Patch m_patch;
    bool m_saving = false;
    std::optional<QString> m_error;
    std::vector<ScenePill> m_pills;
    std::map<QString, PopoverMenu *> m_menus;
    std::map<QString, QLabel *> m_menuLabels;
    FlowLayout *m_row;
    QWidget *m_lengthBox;
    QAbstractButton *m_shorter;
    QAbstractButton *m_longer;
    QLabel *m_length;
    QAbstractButton *m_inFilm;
    QLabel *m_savingNote;
    QLabel *m_unavailable;
    QLabel *m_errorLine;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tessary
