/*
 * Feeds hand-built films and view states to the functions that decide what the production screen
 * shows, and compares the returned values without creating a widget. ProductionInputs holds the
 * film: scenes, characters, snapshot and load state. ProductionLayoutState holds the view: stage,
 * embedding, width and what is inspected. Most layout functions take both, so the tables pair one
 * of each with the expected answer. The last test covers the requests that open the sheets, which
 * are built from a character, a project or scenes instead.
 */
#include "Tessary/storyboard/ui/production/ProductionLayout.h"
#include "Tessary/storyboard/ui/production/ProductionSheetRequests.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Makes a scene whose file names follow from its id, so a shot scene s2 has a clip named s2.mp4;
// the trim sheet test relies on that.
StoryboardScene scene(const char *id, bool drawn = false, bool shot = false)
{
    StoryboardScene made;
    // Both identifiers get the same value, so a lookup finds the scene by either one.
    made.id = made.uid = QString::fromLatin1(id);
    if (drawn)
        made.imageURL = QUrl(QStringLiteral("https://cdn.example.com/%1.png").arg(made.id));
    if (shot)
        made.videoURL = QUrl(QStringLiteral("https://cdn.example.com/%1.mp4").arg(made.id));
    // The flags are set together with the URLs, so a scene never says it has a picture or clip
    // while its address is missing.
    made.hasImage = drawn;
    made.hasVideo = shot;
    return made;
}

// Makes a film that is loaded and ready unless told otherwise. The snapshot is always present
// here; a test that needs a film without one resets it afterwards.
ProductionInputs film(std::vector<StoryboardScene> scenes, const char *status = "ready",
    StoryboardWorkspaceState state = StoryboardWorkspaceState::ready())
{
    ProductionInputs inputs;
    inputs.scenes = std::move(scenes);
    StoryboardProjectSnapshot snapshot;
    snapshot.status = QString::fromLatin1(status);
    inputs.snapshot = snapshot;
    inputs.workspaceState = std::move(state);
    return inputs;
}

// Setting embeddedStage is what makes a view embedded; standAlone leaves it unset. The active
// stage gets the same name so that the two agree.
ProductionLayoutState embedded(const char *stage)
{
    ProductionLayoutState view;
    view.embeddedStage = QString::fromLatin1(stage);
    view.activeStage = QString::fromLatin1(stage);
    return view;
}

ProductionLayoutState standAlone(const char *stage = "frames", bool review = false)
{
    ProductionLayoutState view;
    view.activeStage = QString::fromLatin1(stage);
    view.scriptReviewPending = review;
    return view;
}

} // namespace

// Checks three functions against one table, because they must agree on the same film and view: the
// form, the content of its centre, and whether the web form is shown.
TEST(ProductionLayout, TheFormAndTheCentreFollowTheFilmTheScriptAndTheLoad)
{
    using Main = StageContent::Main;
    // Kept in a variable because the table needs it twice, as the load state and for the banner
    // text expected from it.
    const auto failed = StoryboardWorkspaceState::failed(QStringLiteral("Could not read the film."));
    const auto unsupported = StoryboardWorkspaceState::unsupportedMode(QStringLiteral("music_clip"));
    struct Case {
        const char *name;
        ProductionInputs inputs;
        ProductionLayoutState view;
        ProductionLayout layout;
        StageContent content;
    };
    // The order of precedence shows in the pairs. An unsupported mode wins over scenes and over a
    // script being written. A script being written wins over scenes that already exist. A failed
    // load gives a banner when embedded, but stand-alone with scenes it changes nothing. The first
    // value of the expected content is the bar, true just for the embedded views that have scenes.
    const Case cases[] = {
        {"embedded, no scenes, failed load: the banner only", film({}, "ready", failed), embedded("frames"),
            ProductionLayout::embedded, {false, failed.text, Main::nothing}},
        {"embedded, scenes, failed load: banner over the step", film({scene("a")}, "ready", failed), embedded("frames"),
            ProductionLayout::embedded, {true, failed.text, Main::step}},
        {"embedded, loading, no scenes: the step, no bar", film({}, "ready", StoryboardWorkspaceState::loading({})),
            embedded("videos"), ProductionLayout::embedded, {false, std::nullopt, Main::step}},
        {"stand-alone, scenes while the script is Writing: the progress under the rail", film({scene("a")}, "Writing"),
            standAlone(), ProductionLayout::rail, {false, std::nullopt, Main::scriptState}},
        {"stand-alone, no scenes: the script state", film({}), standAlone(), ProductionLayout::rail,
            {false, std::nullopt, Main::scriptState}},
        {"stand-alone, review pending", film({scene("a")}), standAlone("frames", true), ProductionLayout::rail,
            {false, std::nullopt, Main::scriptReview}},
        {"stand-alone, reviewed: the web-style editor", film({scene("a")}), standAlone(), ProductionLayout::web,
            {false, std::nullopt, Main::webLayout}},
        {"stand-alone, failed reload with scenes keeps them", film({scene("a")}, "ready", failed), standAlone(),
            ProductionLayout::web, {false, std::nullopt, Main::webLayout}},
        {"stand-alone on the script stage: its scenes", film({scene("a")}), standAlone("script"), ProductionLayout::web,
            {false, std::nullopt, Main::scriptStep}},
        {"unsupported, stand-alone with scenes", film({scene("a")}, "ready", unsupported), standAlone(),
            ProductionLayout::rail, {false, std::nullopt, Main::unsupported}},
        {"unsupported, embedded", film({scene("a")}, "ready", unsupported), embedded("cast"), ProductionLayout::embedded,
            {true, std::nullopt, Main::unsupported}},
        {"unsupported while the script is written", film({}, "queued", unsupported), standAlone(),
            ProductionLayout::rail, {false, std::nullopt, Main::unsupported}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(productionLayout(c.inputs, c.view), c.layout) << c.name;
        EXPECT_EQ(stageContent(c.inputs, c.view), c.content) << c.name;
        // The web form's own test must give the same answer as the chosen form, or the screen
        // could mix parts of two forms.
        EXPECT_EQ(showsWebLayout(c.inputs, c.view), c.layout == ProductionLayout::web) << c.name;
    }
    // The batch toolbar needs the same as the web form, embedded or not.
    EXPECT_TRUE(showsBatchToolbar(film({scene("a")}), embedded("frames")));
    // One scene is present here, so it is the status that hides the toolbar. The upper case
    // spelling counts as writing too.
    EXPECT_FALSE(showsBatchToolbar(film({scene("a")}, "GENERATING_SCENES"), standAlone()));
    // The script is written only while a snapshot says so.
    ProductionInputs noSnapshot = film({});
    // Without a snapshot there is no status to read, and that must not count as writing.
    noSnapshot.snapshot.reset();
    EXPECT_FALSE(isWritingScript(noSnapshot));
}

TEST(ProductionLayout, TheDockAndTheInspectorShowOnlyWhereTheyBelong)
{
    // These two films lead to different forms when stand-alone: the first gives the rail, the
    // second, with a scene and a finished script, the web form.
    const ProductionInputs writing = film({}, "writing");
    const ProductionInputs ready = film({scene("a")});
    struct Dock {
        const char *stage;
        bool rail;
    };
    // The dock needs a stand-alone rail and one of three stages. Each stage is tried in four
    // situations, and just the first of them can show the dock.
    for (const Dock d : {Dock{"characters", true}, Dock{"frames", true}, Dock{"videos", true}, Dock{"script", false},
             Dock{"export", false}, Dock{"voice", false}}) {
        EXPECT_EQ(showsFloatingDock(writing, standAlone(d.stage)), d.rail) << d.stage;
        EXPECT_FALSE(showsFloatingDock(ready, standAlone(d.stage))) << d.stage << " in the web form";
        EXPECT_FALSE(showsFloatingDock(writing, embedded(d.stage))) << d.stage << " embedded";
        // An unsupported project also uses the rail, so checking the form alone would wrongly put
        // the dock over it.
        EXPECT_FALSE(showsFloatingDock(film({scene("a")}, "ready",
                         StoryboardWorkspaceState::unsupportedMode(QStringLiteral("music_clip"))),
            standAlone(d.stage)))
            << d.stage << " over a project this program cannot show";
    }

    // Column in wide windows, floating in narrow ones; never stand-alone, switched off, or on the voice stage.
    ProductionLayoutState view = embedded("references");
    // From here one view is changed step by step, so each expectation includes the settings made
    // before it.
    view.productionWidth = 1400;
    EXPECT_EQ(inspectorPlacement(ready, view), InspectorPlacement::column);
    view.windowNarrow = true;
    EXPECT_EQ(inspectorPlacement(ready, view), InspectorPlacement::floating);
    // The window is still narrow at this point, so being switched off takes precedence over the
    // floating placement.
    view.inspectorVisible = false;
    EXPECT_EQ(inspectorPlacement(ready, view), InspectorPlacement::none);
    EXPECT_EQ(inspectorPlacement(ready, embedded("voice")), InspectorPlacement::none);
    EXPECT_EQ(inspectorPlacement(ready, standAlone("frames")), InspectorPlacement::none);

    // The inset keeps 560 clear beside a floating inspector: 348 + 560 = 908.
    struct Inset {
        qreal width;
        bool narrow;
        qreal inset;
    };
    // At 908 exactly 560 is left after the inset, which is enough. At 907 it would be 559, so the
    // inset drops to 0 instead of shrinking. The 1400 row is a wide window, where the inspector is
    // a column and needs no inset.
    for (const Inset i : {Inset{908, true, 348}, Inset{907, true, 0}, Inset{1400, false, 0}, Inset{2000, true, 348}}) {
        ProductionLayoutState sized = embedded("frames");
        sized.productionWidth = i.width;
        sized.windowNarrow = i.narrow;
        EXPECT_EQ(inspectorInset(ready, sized), i.inset) << i.width << " " << i.narrow;
    }
}

// The table covers finding the subject and falling back; the checks after it cover empty boards
// and films, then the text shown for a subject.
TEST(ProductionLayout, TheInspectorShowsTheInspectedSubjectElseTheFirstOfItsKindElseTheOverview)
{
    using Kind = InspectorContent::Kind;
    ProductionInputs inputs = film({scene("s1"), scene("s2")});
    StoryboardCharacter mara;
    mara.id = QStringLiteral("c1");
    mara.name = QStringLiteral("Mara");
    mara.description = QStringLiteral("A tram driver");
    inputs.characters = {mara};
    StoryboardReferenceBoard board;
    // A slot is not given an id here, so the expectations below ask the slot for it through id().
    StoryboardReferenceSlot alley{QStringLiteral("Alley"), QStringLiteral("wet cobbles"), QStringLiteral("location"), {}};
    StoryboardReferenceSlot tram{QStringLiteral("Tram"), QStringLiteral("old tram"), QStringLiteral("prop"), {}};
    board.referenceSlots = {alley, tram};
    StoryboardReferenceCard card;
    card.id = QStringLiteral("r1");
    card.title = QStringLiteral("Neon sign");
    board.cards = {card};
    // Writes the same id into all three fields, so the stage alone decides which one counts. That
    // is why export with c1 still gives the overview.
    const auto inspecting = [](const char *stage, std::optional<QString> id) {
        ProductionLayoutState view = embedded(stage);
        view.inspector.inspectedCharacterID = id;
        view.inspector.inspectedReferenceID = id;
        view.inspector.inspectedSceneID = id;
        return view;
    };
    struct Case {
        const char *stage;
        std::optional<QString> id;
        InspectorContent content;
    };
    // On the references stage an id can name a slot or a card, and both are found. Without a match
    // the first card is taken, although the board has slots as well. For videos, s9 does not
    // exist, so s1 is shown.
    const Case cases[] = {
        {"cast", QStringLiteral("c1"), {Kind::character, QStringLiteral("c1")}},
        // Unset or gone: the first of the kind.
        {"cast", QStringLiteral("gone"), {Kind::character, QStringLiteral("c1")}},
        {"cast", std::nullopt, {Kind::character, QStringLiteral("c1")}},
        {"references", tram.id(), {Kind::slot, tram.id()}},
        {"references", QStringLiteral("r1"), {Kind::reference, QStringLiteral("r1")}},
        {"references", std::nullopt, {Kind::reference, QStringLiteral("r1")}},
        {"references", QStringLiteral("gone"), {Kind::reference, QStringLiteral("r1")}},
        {"frames", QStringLiteral("s2"), {Kind::scene, QStringLiteral("s2")}},
        {"videos", QStringLiteral("s9"), {Kind::scene, QStringLiteral("s1")}},
        {"script", QStringLiteral("s1"), {Kind::filmProgress, {}}},
        {"export", QStringLiteral("c1"), {Kind::filmProgress, {}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(inspectorContent(inputs, inspecting(c.stage, c.id), board), c.content) << c.stage;
    // No card: the first proposal; an empty board, no characters or no scenes: the overview.
    StoryboardReferenceBoard proposals;
    // The same two slots without a card, so the fallback goes on to the first slot, alley.
    proposals.referenceSlots = {alley, tram};
    EXPECT_EQ(inspectorContent(inputs, inspecting("references", std::nullopt), proposals),
        (InspectorContent{Kind::slot, alley.id()}));
    EXPECT_EQ(inspectorContent(inputs, inspecting("references", std::nullopt), StoryboardReferenceBoard::empty()).kind,
        Kind::filmProgress);
    // The board passed along still has a card, which must not be used for stages that show
    // characters or scenes.
    ProductionInputs nothing;
    for (const char *stage : {"cast", "frames", "videos"})
        EXPECT_EQ(inspectorContent(nothing, inspecting(stage, QStringLiteral("c1")), board).kind, Kind::filmProgress) << stage;

    // What it names: a description stands in for an empty appearance; the overview counts the film.
    const InspectorSummary character = inspectorSummary({Kind::character, QStringLiteral("c1")}, inputs, board);
    EXPECT_EQ(character.title.text, QStringLiteral("Mara"));
    EXPECT_EQ(character.detail.text, QStringLiteral("A tram driver"));
    // Plain text has no numbers at all, which differs from the empty list that the overview's
    // title carries below.
    EXPECT_FALSE(character.detail.numbers);
    // Three scenes, of which s1 and s2 have a picture and s1 has a clip, which gives the 3, 2, 1
    // expected below.
    inputs.scenes = {scene("s1", true, true), scene("s2", true), scene("s3")};
    // Default content stands for the overview, so no subject has to be named.
    const InspectorSummary overview = inspectorSummary({}, inputs, board);
    EXPECT_EQ(overview.title, (InspectorText{QStringLiteral("Film progress"), std::vector<qint64>{}}));
    EXPECT_EQ(overview.detail.numbers, (std::vector<qint64>{3, 2, 1}));
}

TEST(ProductionLayout, TheNextBatchIsImagesThenVideosThenExport)
{
    // One scene without a picture is enough to keep the film on images. Once all are drawn, one
    // missing clip asks for videos, and export comes when nothing is missing.
    EXPECT_EQ(nextBatchKind(film({scene("a", true), scene("b")})), QStringLiteral("images"));
    EXPECT_EQ(nextBatchKind(film({scene("a", true), scene("b", true, true)})), QStringLiteral("videos"));
    EXPECT_EQ(nextBatchKind(film({scene("a", true, true)})), QStringLiteral("export"));
}

TEST(ProductionSheetRequests, EachSheetOpensWithTheViewsArgumentsAndItsFirstState)
{
    StoryboardCharacter mara;
    mara.id = QStringLiteral("c1");
    StoryboardProject project;
    project.outputMode = QStringLiteral("first_last_frame");
    // The first of the three sources is the one the character sheet starts with; the other two
    // stay empty because the sheet doesn't need them.
    ProductionState::Sources sources{QStringLiteral("P|draw|m1"), {}, {}};
    // The last argument decides portraitOnly; the call with false below differs in nothing else.
    const CharacterSheetRequest alone = characterSheetRequest(mara, project, sources, true);
    EXPECT_TRUE(alone.portraitOnly);
    EXPECT_EQ(alone.outputMode, QStringLiteral("first_last_frame"));
    EXPECT_EQ(alone.selectedSourceID, QStringLiteral("P|draw|m1"));
    EXPECT_FALSE(characterSheetRequest(mara, project, sources, false).portraitOnly);

    // A new scene follows the last one in the list. An empty film has no predecessor, so the
    // result is an empty optional.
    EXPECT_EQ(addScenePredecessor({}), std::nullopt);
    EXPECT_EQ(addScenePredecessor({scene("a"), scene("b")})->id, QStringLiteral("b"));

    // No clip: a player with no source (nothing is opened); a clip through the cache's choice; the playhead at the
    // first saved cut.
    StoryboardScene bare = scene("s1");
    // The cuts are deliberately out of time order. The first saved one starts at 1.5, so a
    // playhead of 0.25 would mean that the list had been sorted.
    bare.cuts = {{1.5, 3}, {0.25, 1}};
    // Stands in for the cache by turning a clip's address into a local one with the same file
    // name, so the result shows whether the function was used.
    const auto cached = [](const QUrl &clip) { return QUrl(QStringLiteral("file:///cache/") + clip.fileName()); };
    const TrimSheetRequest empty = trimSheetRequest(bare, cached);
    EXPECT_EQ(empty.source, std::nullopt);
    EXPECT_EQ(empty.playhead, 1.5);
    // The saved cuts are handed over unchanged and in their stored order.
    EXPECT_EQ(empty.saved, bare.cuts);
    const TrimSheetRequest shot = trimSheetRequest(scene("s2", true, true), cached);
    EXPECT_EQ(shot.source, QUrl(QStringLiteral("file:///cache/s2.mp4")));
    // This scene has no cuts, so the playhead starts at the beginning.
    EXPECT_EQ(shot.playhead, 0);
}
