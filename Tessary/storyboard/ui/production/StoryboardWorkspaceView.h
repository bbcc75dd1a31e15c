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
class StoryboardRecentStrip;

// The storyboard workspace's screen: the stand-alone production view of the project the storyboard screens show
// (StoryboardProjects::storyboardWorkspaceProject()), else the storyboard home. Another project makes a new production view. `openAsset` is the shell's asset viewer,
// handed to every production view.
class StoryboardWorkspaceView final : public QWidget {
    Q_OBJECT

public:
    explicit StoryboardWorkspaceView(AppModel *model, QWidget *parent = nullptr);
    StoryboardWorkspaceView(AppModel *model, std::function<void(const GeneratedAsset &asset)> openAsset,
        QWidget *parent = nullptr);

    // The storyboard home: the new-storyboard wizard at its top, then the strip of recent storyboards (which reads
    // the list when it comes on screen with an empty one, and shows its failure); and the production view, when
    // shown.
    [[nodiscard]] QWidget *homePage() const { return m_homePage; }
    [[nodiscard]] NewStoryboardView *wizard() const { return m_wizard; }
    [[nodiscard]] StoryboardRecentStrip *home() const { return m_home; }
    [[nodiscard]] StoryboardProductionView *production() const { return m_production; }
    [[nodiscard]] bool showsProduction() const { return m_production != nullptr; }

    // Chooses the screen again from what the model holds; the model's changes call it.
    void sync();

private:
    [[nodiscard]] QString text(const char *english) const;

    QPointer<AppModel> m_model;
    std::function<void(const GeneratedAsset &asset)> m_openAsset;
    QStackedLayout *m_stack;
    QWidget *m_homePage;
    NewStoryboardView *m_wizard = nullptr;
    StoryboardRecentStrip *m_home = nullptr;
    QPointer<StoryboardProductionView> m_production;
};

} // namespace tessary
