#pragma once

#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace tessary {

class AppModel;
class NewStoryboardView;

// The storyboard workspace's screen: the stand-alone production view of the project the storyboard screens show
// (StoryboardProjects::storyboardWorkspaceProject()), else the storyboard home. Coming on screen with an empty
// project list loads it once. Another project makes a new production view. `openAsset` is the shell's asset viewer,
// handed to every production view.
class StoryboardWorkspaceView final : public QWidget {
    Q_OBJECT

public:
    explicit StoryboardWorkspaceView(AppModel *model, QWidget *parent = nullptr);
    StoryboardWorkspaceView(AppModel *model, std::function<void(const GeneratedAsset &asset)> openAsset,
        QWidget *parent = nullptr);

    // The storyboard home: the new-storyboard wizard at its top, then the line where the recent storyboards will
    // be (the list's failure, when it could not be read); and the production view, when shown.
    [[nodiscard]] QWidget *homePage() const { return m_homePage; }
    [[nodiscard]] NewStoryboardView *wizard() const { return m_wizard; }
    [[nodiscard]] ProductionPlaceholder *home() const { return m_home; }
    [[nodiscard]] StoryboardProductionView *production() const { return m_production; }
    [[nodiscard]] bool showsProduction() const { return m_production != nullptr; }

    // Chooses the screen again from what the model holds; the model's changes call it.
    void sync();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    [[nodiscard]] QString text(const char *english) const;

    QPointer<AppModel> m_model;
    std::function<void(const GeneratedAsset &asset)> m_openAsset;
    QStackedLayout *m_stack;
    QWidget *m_homePage;
    NewStoryboardView *m_wizard = nullptr;
    ProductionPlaceholder *m_home;
    QPointer<StoryboardProductionView> m_production;
    TaskSlot m_listLoad;
};

} // namespace tessary
