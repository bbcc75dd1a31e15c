#pragma once

#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/ui/ShellRequests.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

namespace tessary {

class AppModel;

// The two-segment control that moves a film between the director's story chat and the storyboard editor:
// "Director" and "Storyboard", the segment of the view it stands in lit. It does not navigate: a press on the other
// segment posts a project-view request through the shell's requests, which the root carries out; a press on the lit
// one posts nothing.
class ProjectViewSwitch final : public QWidget {
    Q_OBJECT

public:
    ProjectViewSwitch(AppModel *model, ProjectView current, StoryboardProject project, QWidget *parent = nullptr);

    [[nodiscard]] ProjectView current() const { return m_current; }
    [[nodiscard]] const StoryboardProject &project() const { return m_project; }
    void setProject(StoryboardProject project) { m_project = std::move(project); }

    // A segment's action.
    void requestView(ProjectView view);

    [[nodiscard]] QAbstractButton *segment(ProjectView view) const;

    static constexpr int kWidth = 220;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();

    QPointer<AppModel> m_model;
    ProjectView m_current;
    StoryboardProject m_project;
    QAbstractButton *m_director = nullptr;
    QAbstractButton *m_storyboard = nullptr;
};

} // namespace tessary
