#pragma once

// A model whose storyboard workspace carries a given new-storyboard form, with the wizard's draft and the directors
// home (the hand-over of a preset) attached; and forms written as JSON.
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/model/StoryboardDraft.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardState.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include <optional>

namespace tessary::test {

// A form of one step holding these fields (a JSON array).
inline StoryboardCreationConfiguration creationForm(const QByteArray &fieldsJSON)
{
    const QByteArray text = QByteArrayLiteral(R"({"version": 1, "title": "New storyboard", "subtitle": "Describe it",
        "submitLabel": "Create", "steps": [{"id": "one", "title": "", "subtitle": "", "symbol": "film", "fields": )")
        + fieldsJSON + QByteArrayLiteral("}]}");
    return StoryboardCreationConfiguration::fromJSON(JSONValue::parse(text));
}

// A field of the form as JSON, with the members every field needs around `extra`.
inline QByteArray formField(const char *id, const char *type, const char *extra = "")
{
    return QByteArrayLiteral(R"({"id": ")") + id + QByteArrayLiteral(R"(", "argument": ")") + id
        + QByteArrayLiteral(R"(", "type": ")") + type + QByteArrayLiteral(R"(", "label": ")") + id
        + QByteArrayLiteral(R"(", "required": false)") + extra + QByteArrayLiteral("}");
}

struct NewStoryboardFixture : StoryboardFixture {
    explicit NewStoryboardFixture(std::optional<StoryboardCreationConfiguration> creation)
        : draft(StoryboardDraft::attach(*model))
        , home(DirectorsHome::attach(*model))
    {
        setForm(std::move(creation));
    }

    void setForm(std::optional<StoryboardCreationConfiguration> creation) const
    {
        WorkspaceConfiguration workspace = *storyboardWorkspace(model->configuration());
        workspace.creation = std::move(creation);
        auto document = model->configuration();
        document.workspaces = std::vector<WorkspaceConfiguration>{workspace};
        model->setConfiguration(document);
    }

    // A wizard's state as one on screen makes it, with these preferred languages.
    [[nodiscard]] std::unique_ptr<NewStoryboardState> state(QStringList preferred = {QStringLiteral("en-US")}) const
    {
        auto made = std::make_unique<NewStoryboardState>(*model);
        made->preferredLanguages = [preferred] { return preferred; };
        return made;
    }

    StoryboardDraft *draft;
    DirectorsHome *home;
};

} // namespace tessary::test
