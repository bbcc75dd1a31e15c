#pragma once

// The new-storyboard wizard reached as a person reaches it in the program on the stand-in: the window's Ctrl+3 item
// with no storyboard open, the workspace carrying the stand-in's whole creation form.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardState.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "tests/app/service/ProgramOnStandIn.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>

namespace tessary::test {

// The window's Ctrl+3 item (Go > Storyboard) chosen; the storyboard home's wizard once it shows its form with answers.
inline void wizardAfterCtrl3(StartedProgramOnStandIn &started, NewStoryboardView *&wizard)
{
    MainWindow &window = started.window();
    QAction *go = nullptr;
    for (QAction *action : window.findChildren<QAction *>()) {
        if (action->objectName() == QLatin1String("go.storyboards"))
            go = action;
    }
    if (!go) {
        for (QMenu *menu : window.findChildren<QMenu *>()) {
            for (QAction *action : menu->actions()) {
                if (action->objectName() == QLatin1String("go.storyboards"))
                    go = action;
            }
        }
    }
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
    ASSERT_TRUE(go->isEnabled());
    go->trigger();
    RootView &root = window.root();
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QLatin1String("storyboards"); }, std::chrono::seconds(10)));
    auto *workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
    ASSERT_NE(workspace, nullptr);
    EXPECT_FALSE(workspace->showsProduction());
    wizard = workspace->wizard();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(waitUntil([wizard] { return wizard->isVisible(); }));
    ASSERT_TRUE(waitUntil([wizard] { return !wizard->state().answers().empty(); }));
}

// The storyboard workspace in effect carries the stand-in's whole new-storyboard form (the served document's
// creation section), as a configuration that offers every section would.
inline void stageWholeForm(StartedProgramOnStandIn &started)
{
    const QByteArray document =
        started.qa.controlRequest("GET", QStringLiteral("/config/tessary-config-v1.json?workspace=creation"));
    const TessaryRemoteConfiguration served = TessaryRemoteConfiguration::decode(document);
    AppModel &model = started.model();
    std::optional<WorkspaceConfiguration> workspace = storyboardWorkspace(model.configuration());
    ASSERT_TRUE(workspace.has_value());
    ASSERT_TRUE(served.workspaces && !served.workspaces->empty());
    workspace->creation = served.workspaces->front().creation;
    // The form's styles show their pictures from the content host, which a test cannot reach: they come from the
    // stand-in's seeded media instead, so that no picture load waits out its timeout.
    const QJsonDocument storyboard = QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__storyboard")));
    const QString seeded = storyboard.object().value(QStringLiteral("styles")).toArray().first().toObject()
                               .value(QStringLiteral("thumbnail_url")).toString();
    const QString mediaBase = seeded.left(seeded.lastIndexOf(u'/') + 1);
    ASSERT_FALSE(mediaBase.isEmpty());
    const auto local = [&mediaBase](std::optional<ConfigurationURL> &url) {
        if (url && url->url.host() == u"media.vemaris.com")
            url = ConfigurationURL::parse(mediaBase + url->url.fileName());
    };
    for (StoryboardCreationStepConfiguration &step : workspace->creation->steps) {
        for (StoryboardCreationFieldConfiguration &field : step.fields) {
            if (!field.options)
                continue;
            for (StoryboardCreationOptionConfiguration &option : *field.options) {
                local(option.thumbnailURL);
                local(option.videoURL);
            }
        }
    }
    TessaryRemoteConfiguration staged = model.configuration();
    staged.workspaces = std::vector<WorkspaceConfiguration>{*workspace};
    model.setConfiguration(staged);
}

} // namespace tessary::test
