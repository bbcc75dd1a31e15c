#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QAbstractButton>
#include <QCoroTask>

#include <functional>
#include <memory>

namespace tessary {

class Defaults;
class SceneFreeAction;
class Sleeper;

// The small switch on a scene card that says whether the scene's drawn frame goes to the video engine as a reference
// of its clip ("frame as video reference") or is a preview only ("frame — preview only"). Hidden unless the scene
// carries "keyframe_as_reference" as a JSON Boolean. A press hands the opposite value and the switch's own free
// action to `apply`; the switch then takes no press until that run is over, so a double click sends one request.
// The value shown changes only with the scene the owner gives it; a failure is the switch's tooltip. Main thread.
class SceneKeyframeToggle final : public QAbstractButton {
    Q_OBJECT

public:
    using Apply = std::function<QCoro::Task<>(bool useKeyframe, SceneFreeAction &operation)>;

    SceneKeyframeToggle(StoryboardScene scene, Apply apply, Defaults &defaults, Sleeper &sleeper, QWidget *parent = nullptr);
    ~SceneKeyframeToggle() override;

    void setScene(StoryboardScene scene);
    void setApply(Apply apply) { m_apply = std::move(apply); }
    [[nodiscard]] SceneFreeAction &operation() const { return *m_operation; }
    // A press is under way (from the click until `apply` returned).
    [[nodiscard]] bool pressing() const { return m_pressing; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QCoro::Task<> runPress(bool wanted);

    StoryboardScene m_scene;
    Apply m_apply;
    SceneFreeAction *m_operation;
    bool m_pressing = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tessary
