// Showcase and styles on the program signed in to the stand-in. "Try this": the video example the stand-in's
// configuration serves (beside an http one, which is dropped) fills the program's draft with the stand-in's engine,
// shape and prompt, and the draft is then priced. The style sheet's director way leaves its fields with the
// program's directors home.
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/directors/StyleWaySheet.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;

TEST(ShowcaseProgramService, TryingAConfiguredVideoExampleFillsTheDraftThatIsThenPriced)
{
    ProgramOnStandIn standIn;
    AppModel &model = *standIn.program->model();
    // The stand-in's raw generation tools, priced, and its routing for them.
    standIn.service.setScenario(
        QJsonObject{{QStringLiteral("rawGenerationTools"), true}, {QStringLiteral("generationPrice"), 42}});
    const JSONValue served = JSONValue::parse(
        standIn.service.controlRequest("GET", QStringLiteral("/config/tessary-config-v1.json?routing=generation")));
    TessaryRemoteConfiguration document = model.configuration();
    document.routing = RoutingConfiguration::fromJSON(served[QStringLiteral("routing")]);
    // The examples the stand-in's configuration serves.
    document.ui.showcase = served[QStringLiteral("ui")][QStringLiteral("showcase")];
    model.setConfiguration(document);
    ProviderConnections &connections = *ProviderConnections::of(model);
    const QUuid provider = model.selectedProviderID();
    MCPStoredCredential key;
    key.secret = standIn.service.key();
    run(connections.connect(provider, key, true, true));

    const std::vector<ShowcaseItem> examples = showcaseItems(model.configuration().revision, model.configuration().ui,
        QStringLiteral("video"), QStringLiteral("en"));
    ASSERT_EQ(examples.size(), 1u);
    ASSERT_EQ(examples.front().id, QStringLiteral("ferry"));

    GenerationRuns &runs = *GenerationRuns::of(model);
    ShellRequests &shell = *ShellRequests::of(model);
    shell.composerFocusRequested = false;
    runs.applyShowcaseItem(examples.front(), CreationKind::video);
    const GenerationDraft &draft = model.draft();
    EXPECT_EQ(draft.kind, CreationKind::video);
    EXPECT_EQ(draft.toolName, QStringLiteral("generate_video"));
    EXPECT_EQ(draft.model, QStringLiteral("kling-2.6"));
    EXPECT_EQ(draft.aspectRatio, QStringLiteral("16:9"));
    EXPECT_EQ(draft.prompt, QStringLiteral("A ferry crossing a dark harbour"));
    EXPECT_TRUE(shell.composerFocusRequested);
    EXPECT_EQ(run(runs.quoteDraft()), std::optional<double>(42));
}

TEST(ShowcaseProgramService, TheStyleSheetsDirectorWayLeavesItsFieldsWithTheProgramsDirectorsHome)
{
    ProgramOnStandIn standIn;
    AppModel &model = *standIn.program->model();
    StoryboardCreationOptionConfiguration style;
    style.id = QStringLiteral("noir");
    style.label = QStringLiteral("Noir");
    style.value = JSONValue(QStringLiteral("film-noir"));
    StyleWaySheet sheet(model, style);
    sheet.ideaField()->setText(QStringLiteral(" a detective in the rain "));
    sheet.directorWay()->click();
    const DirectorsHome &home = *DirectorsHome::of(model);
    EXPECT_EQ(home.directorRequest(), QStringLiteral("default"));
    EXPECT_EQ(home.directorIdea(), QStringLiteral("a detective in the rain"));
    EXPECT_EQ(home.directorStyle(), QStringLiteral("film-noir"));
    EXPECT_EQ(ShellRequests::of(model)->toolRequest(), AppTool::films);
}
