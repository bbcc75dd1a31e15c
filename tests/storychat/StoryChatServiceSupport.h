#pragma once

// A model signed in to the stand-in's workspace with the tool hub attached, for the story-chat and directors
// service tests: steering the stand-in's feature routes and a tool caller over the hub, as a view builds one.
#include "Tessary/storyboard/projects/ActionResultReader.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tessary::test {

struct StoryChatServiceFixture : WorkspaceServiceFixture {
    StoryChatServiceFixture()
    {
        start();
        StoryboardProjects::attach(*model);
        hub = WorkspaceToolHub::attach(*model);
        connectAndSignIn();
    }

    // POSTs to a loopback feature route of the stand-in ("/__workspace", "/__directors"...).
    void steer(const char *path, const QJsonObject &body) const { service.steer(path, body); }
    [[nodiscard]] QJsonObject shown(const char *path) const { return service.shown(path); }

    // Over the hub with the scope read now.
    [[nodiscard]] WorkspaceToolCaller toolCaller() const
    {
        WorkspaceToolHub *workspace = hub;
        const QString scope = *workspace->accountScope();
        return [workspace, scope](QString name, JSONValue::Object arguments) {
            return workspace->callWorkspaceTool(std::move(name), std::move(arguments), scope);
        };
    }

    WorkspaceToolHub *hub = nullptr;
};

} // namespace tessary::test
