// Showcase and styles on the program signed in to the stand-in. "Try this": the video example the stand-in's
// configuration serves (beside an http one, which is dropped) fills the program's draft with the stand-in's engine,
// shape and prompt, and the draft is then priced. The style sheet's director way leaves its fields with the
// program's directors home. The style shelf asks the stand-in for its styles and lays them out in as many columns as
// its width holds.
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/directors/StyleShelf.h"
#include "Tessary/directors/StyleWaySheet.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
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

TEST(ShowcaseProgramService, TheStyleShelfAsksForTheServicesStylesOnceAndFitsItsColumnsToItsWidth)
{
    ProgramOnStandIn standIn;
    AppModel &model = *standIn.program->model();
    QJsonArray styles;
    for (int index = 1; index <= 8; ++index) {
        const QString name = QStringLiteral("Style %1").arg(index);
        styles.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("slug"), QStringLiteral("s%1").arg(index)},
            {QStringLiteral("video_url"), QStringLiteral("https://cdn.example/styles/%1.mp4").arg(index)}});
    }
    // (Clips only: nothing is fetched until a tile is hovered.) One more without a picture or clip, which the shelf
    // leaves out.
    styles.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Bare")}});
    standIn.service.controlRequest("POST", QStringLiteral("/__storyboard"),
        QJsonDocument(QJsonObject{{QStringLiteral("styles"), styles}}).toJson(QJsonDocument::Compact));
    const int callsBefore = standIn.service.toolCalls(QLatin1String("list_styles"));

    QWidget page;
    StyleShelf shelf(model, 6, &page);
    shelf.resize(700, 600);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return shelf.tiles().size() == 6; }));
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("list_styles")), callsBefore + 1);
    auto *more = shelf.findChild<QPushButton *>(QStringLiteral("styleShelf.more"));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), QStringLiteral("Show all 8"));

    // Where each tile stands: its column and row, for the width the shelf is given.
    const auto placed = [&shelf](int width) {
        shelf.resize(width, 900);
        QCoreApplication::processEvents();
        std::vector<QRect> frames;
        for (const StyleTile *tile : shelf.tiles())
            frames.push_back(tile->geometry());
        return frames;
    };
    // 700 px: four columns of 166 px, the fifth tile starts the second row.
    std::vector<QRect> frames = placed(700);
    EXPECT_EQ(shelf.columns(), (ShelfColumns{4, 166}));
    EXPECT_EQ(frames[3], QRect(3 * 178, 0, 166, StyleTile::kHeight));
    EXPECT_EQ(frames[4], QRect(0, StyleTile::kHeight + 12, 166, StyleTile::kHeight));
    // Narrower: two columns, three rows.
    frames = placed(400);
    EXPECT_EQ(shelf.columns().count, 2);
    EXPECT_EQ(frames[5].top(), 2 * (StyleTile::kHeight + 12));
    // One column stops growing at 230 px; the tile keeps to the leading edge.
    frames = placed(300);
    EXPECT_EQ(shelf.columns(), (ShelfColumns{1, 230}));
    EXPECT_EQ(frames[1], QRect(0, StyleTile::kHeight + 12, 230, StyleTile::kHeight));
    // Wide, every style shown: twelve columns, all eight in the first row.
    shelf.setShowingAll(true);
    frames = placed(2000);
    EXPECT_EQ(shelf.columns().count, 12);
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[7].top(), 0);
    EXPECT_EQ(more->text(), QStringLiteral("Show fewer"));
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("list_styles")), callsBefore + 1)
        << "with styles to show the service is not asked again";
}
