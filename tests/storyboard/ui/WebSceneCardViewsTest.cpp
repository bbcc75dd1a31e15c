// The web scene card as drawn offscreen over fake services and players: the hover ring, the Image/Video switch with
// the trimmer, a failed frame's priced Retry, a refused upload on the failure line, and drops from outside refused.
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/ui/scenecard/SceneClipTools.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneEditor.h"
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"
#include "Tessary/ui/PopoverMenu.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace tessary;
using namespace tessary::test;

namespace {

// Baseline scene with both a frame and a clip ready. Tests that need a poorer scene change a copy,
// and they clear the flag, the URL and often the status together, so that these agree about what
// exists.
StoryboardScene shotScene()
{
    StoryboardScene made;
    made.uid = QStringLiteral("s1");
    made.id = made.uid;
    // Positions count from zero: this 1 is shown as "2" on the number badge.
    made.position = 1;
    // Whole seconds: the header chip shows this as "6s" and its edit field as "6".
    made.duration = 6;
    made.imagePrompt = QStringLiteral("Rain on a tram window");
    made.imageStatus = QStringLiteral("ready");
    made.videoStatus = QStringLiteral("ready");
    made.hasImage = true;
    made.hasVideo = true;
    made.imageURL = QUrl(QStringLiteral("https://media.example/frame.png"));
    made.videoURL = QUrl(QStringLiteral("https://media.example/clip.mp4"));
    return made;
}

// Serves as the engine for both frames and clips. It carries no price; the numbers on the buttons
// come from the quoteSceneStart fake below.
GenerationSourceOption projectEngine()
{
    GenerationSourceOption made;
    made.toolName = QString::fromLatin1(kProjectEngineToolName);
    return made;
}

// Holds one shown card together with the state its fake services read and record into. The
// callbacks capture `this`, so a fixture must stay where it was built: moving it would leave them
// pointing at the old object. Tests change the fields after construction and then call setInputs,
// which makes the card ask the services again.
struct CardFixture {
    // `tweak` alters the inputs before the card exists, for cases that must hold from the first
    // draw, such as a missing video engine. `moreOpeners` runs after the default openers are set,
    // so it can add to them or replace them.
    explicit CardFixture(StoryboardScene scene, std::function<void(WebSceneCardState::Inputs &)> tweak = {},
        std::function<void(StoryboardWebSceneCard::Openers &)> moreOpeners = {})
    {
        WebSceneCardState::Inputs inputs;
        inputs.scene = std::move(scene);
        inputs.project.aspectRatio = QStringLiteral("16:9");
        inputs.project.outputMode = QStringLiteral("video");
        inputs.imageSource = projectEngine();
        inputs.videoSource = projectEngine();
        // Runs after the defaults are filled in, so a test can take one away, as with
        // videoSource.reset().
        if (tweak)
            tweak(inputs);
        WebSceneCardState::Services services;
        services.characters = [this] { return characters; };
        services.cinematography = [this] { return options; };
        services.projectVideo = [this] { return projectVideo; };
        services.sceneImageEngines = [this] { return imageEngines; };
        // The coroutine reaches `this` through the closure, which therefore has to live as long as
        // the coroutine runs. The bodies of these fakes have no co_await, so they finish without
        // waiting for anything.
        services.sceneDetails = [this](StoryboardScene, bool) -> QCoro::Task<std::optional<JSONValue::Object>> {
            // A copy: a co_returned member of another type would be moved from.
            co_return std::optional<JSONValue::Object>(detail);
        };
        // The patch is recorded before the answer is given, so a refused edit counts in `patches`
        // too: one refusal followed by one success leaves two entries. An empty optional means the
        // edit was saved; a text is the reason it was refused.
        services.editScene = [this](StoryboardScene, JSONValue::Object patch) -> QCoro::Task<std::optional<QString>> {
            patches.push_back(patch);
            co_return std::optional<QString>(editFailure);
        };
        services.canMove = [] { return true; };
        services.moveStep = [](StoryboardScene, bool) -> QCoro::Task<bool> { co_return true; };
        // The two kinds of work are reported apart, so a test can have the frame under way while
        // the clip button still offers a start.
        services.sceneBusy = [this](const StoryboardScene &, StoryboardMediaType kind) {
            return (kind == StoryboardMediaType::image && frameBusy) || (kind == StoryboardMediaType::video && clipBusy);
        };
        services.scenes = [this] { return scenes; };
        // The project engine's prices, answered as soon as the card asks.
        services.quoteSceneStart = [](StoryboardScene, StoryboardMediaType kind) -> QCoro::Task<double> {
            // These two numbers reappear in the button texts: 4 in "Image · 4", "Redraw · 4" and
            // "Retry · 4", 30 in "Video · 30" and "Reshoot · 30".
            co_return kind == StoryboardMediaType::image ? 4.0 : 30.0;
        };
        // Records the request and starts nothing. A press therefore does not make the scene busy;
        // a test that wants work under way sets frameBusy or clipBusy itself.
        services.generate = [this](const StoryboardScene &scene, StoryboardMediaType kind, const GenerationSourceOption &) {
            generated.emplace_back(scene.uid, kind);
        };
        services.startKept = [this](const StoryboardScene &, StoryboardMediaType kind) { return kept.count(kind) > 0; };
        // Leaves `kept` untouched, so the start is still held after a check and a second button
        // can check it again in the same test.
        services.checkAgainStart = [this](const StoryboardScene &, StoryboardMediaType kind) {
            checkedAgain.push_back(kind);
            return true;
        };
        // Lets the kept start go without generating anything. The price comes back once the card
        // reads the services again, and a new start needs another press.
        services.makeAnotherStart = [this](const StoryboardScene &, StoryboardMediaType kind) {
            madeAnother.push_back(kind);
            kept.erase(kind);
        };
        // Is about a start that is already in `kept`: it decides which action the held button
        // offers. A test for the My work case has to fill both sets.
        services.heldStart = [this](const StoryboardScene &, StoryboardMediaType kind) {
            return neverSentAgain.count(kind) ? HeldCallButton::lookInMyWork : HeldCallButton::checkAgain;
        };
        // Changes `kept` just as makeAnotherStart does but records in its own list, so a test can
        // tell which of the two buttons was pressed.
        services.putAwayStart = [this](const StoryboardScene &, StoryboardMediaType kind) {
            putAway.push_back(kind);
            kept.erase(kind);
        };
        services.lookInMyWork = [this](QWidget *) { ++looked; };
        // Stands in for the file dialog: it answers at once with `chosen` and ignores the list it
        // is given. While `chosen` is unset, the answer is that no file was picked.
        services.chooseFile = [this](QStringList) -> QCoro::Task<std::optional<QString>> { co_return chosen; };
        // Refuses each upload after noting its path. The result is a plain bool with no reason in
        // it; the wording the card shows comes from activityText.
        services.uploadMedia = [this](StoryboardScene, QString path, StoryboardMediaType) -> QCoro::Task<bool> {
            uploads << path;
            co_return false;
        };
        services.activityText = [] { return QStringLiteral("Could not upload scene media: the service refused it."); };
        services.sleeper = sleeper;
        StoryboardWebSceneCard::Media media;
        // The playhead and the preview player get their engines from separate factories, both
        // fake, so no real media is opened. The URL functions hand the address back unchanged.
        media.playhead.makeEngine = [] { return std::make_unique<FakePlayerEngine>(); };
        media.playhead.localClipURL = [](const QUrl &url) { return url; };
        media.player.makeEngine = [] { return std::make_unique<FakePlayerEngine>(); };
        media.player.localClipURL = [](const QUrl &url) { return url; };
        media.player.fetchClip = [](const QUrl &) {};
        // No strip is available, so the trimmer has to work without filmstrip pictures.
        media.loadStrip = [](QUrl, int) -> QCoro::Task<std::optional<FilmstripCache::Strip>> { co_return std::nullopt; };
        media.language = QStringLiteral("en");
        StoryboardWebSceneCard::Openers openers;
        openers.open = [this](const StoryboardScene &scene) { opened << scene.uid; };
        openers.remove = [this](const StoryboardScene &scene) { removed << scene.uid; };
        openers.references = [this](const StoryboardScene &scene) { referenced << scene.uid; };
        if (moreOpeners)
            moreOpeners(openers);
        // All four parts are moved into the card, so changing these locals afterwards would have
        // no effect. What a test can still steer are the fixture's fields, which the callbacks
        // read at each call.
        card = std::make_unique<StoryboardWebSceneCard>(std::move(inputs), std::move(services), std::move(openers), std::move(media));
        // The card has no parent or layout to size it, so it takes its own hint. It must be shown
        // as well, because Qt's isVisible() is false for a child whose ancestors are hidden, and
        // many checks below use it. The event pass lets pending layout and posted work arrive
        // before the test begins.
        card->resize(card->sizeHint());
        card->show();
        QCoreApplication::processEvents();
    }

    // The neighbours known to the services, kept apart from the scene in the card's inputs. The
    // default entry shares the uid "s1" with it but stays the plain baseline even when a test
    // gives the card a changed scene.
    std::vector<StoryboardScene> scenes{shotScene()};
    std::vector<StoryboardCharacter> characters;
    std::map<QString, QStringList> options;
    // Empty until a test fills it. Filling it after construction does not reach the card by
    // itself; the card has to load its detail again.
    JSONValue::Object detail;
    std::vector<JSONValue::Object> patches;
    ProjectVideoSettings projectVideo;
    std::vector<SceneImageEngine> imageEngines;
    // The refusal of the next edits; none: they are saved.
    std::optional<QString> editFailure;
    // This list and the similar ones below hold scene uids in the order of the calls, so a
    // comparison of the whole list also catches a call made twice.
    QStringList removed;
    bool frameBusy = false;
    bool clipBusy = false;
    QStringList referenced;
    std::vector<std::pair<QString, StoryboardMediaType>> generated;
    // The starts whose answer was lost, and what the card asked of them.
    std::set<StoryboardMediaType> kept;
    std::vector<StoryboardMediaType> checkedAgain;
    std::vector<StoryboardMediaType> madeAnother;
    // The kept starts that carry no op id (never sent again), those put away, and the looks in My work.
    std::set<StoryboardMediaType> neverSentAgain;
    std::vector<StoryboardMediaType> putAway;
    int looked = 0;
    std::optional<QString> chosen;
    QStringList uploads;
    QStringList opened;
    TestClock clock;
    // Built from `clock`, so it must be declared after it: members are initialised in the order
    // they are declared. No test here moves that clock.
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(clock, TestSleeper::Mode::Manual);
    // Declared last so that it is destroyed first, while the state its callbacks point to is still
    // alive.
    std::unique_ptr<StoryboardWebSceneCard> card;
};

// The card drawn on black, its children included.
QImage drawn(QWidget &widget)
{
    // A new QImage holds undefined pixels, hence the fill before rendering. DrawChildren is passed
    // without DrawWindowBackground, so where the card is translucent the black shows through, and
    // brightness can be compared between two drawings.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// How far a pixel leans to coral (red well above blue).
int coralLean(const QImage &image, QPoint at)
{
    // Grey or black gives 0 whatever its brightness; a warm pixel such as (60, 45, 42) gives 18.
    // The measure follows the tint and not how light the pixel is.
    const QColor pixel = image.pixelColor(at);
    return pixel.red() - pixel.blue();
}

} // namespace

TEST(StoryboardWebSceneCard, TheHoverRingIsCoralAndOnlyWhileThePointerIsOver)
{
    CardFixture fixture(shotScene());
    StoryboardWebSceneCard &card = *fixture.card;
    EXPECT_EQ(card.width(), StoryboardWebSceneCard::kWidth);
    // The ring also marks the keyboard focus: away from the card, only the pointer draws it.
    card.clearFocus();
    // The pointer is simulated through the state and not with mouse events, so the result does not
    // depend on where the real cursor stands.
    card.state().hoverChanged(false);
    // One pixel in from the left edge, halfway down: on the ring's path and away from the rounded
    // corners.
    const QPoint edge(1, card.height() / 2);
    const QImage resting = drawn(card);
    card.state().hoverChanged(true);
    const QImage hovered = drawn(card);
    // The margin of 5 keeps a slight blending difference from passing as a ring; the message
    // prints both values when the check fails.
    EXPECT_GT(coralLean(hovered, edge), coralLean(resting, edge) + 5)
        << coralLean(hovered, edge) << " vs " << coralLean(resting, edge);
    card.state().hoverChanged(false);
    // Exact equality is possible here because the same widget is drawn twice in the same state. A
    // ring left behind after the pointer goes would show up.
    EXPECT_EQ(drawn(card).pixelColor(edge), resting.pixelColor(edge));
}

TEST(StoryboardWebSceneCard, TheSwitchShowsTheClipWithItsTrimmerOrTheFrame)
{
    CardFixture fixture(shotScene());
    StoryboardWebSceneCard &card = *fixture.card;
    EXPECT_EQ(card.numberBadge()->text(), QStringLiteral("2"));
    EXPECT_EQ(card.durationChip()->text(), QStringLiteral("6s"));
    ASSERT_TRUE(card.mediaSwitch()->isVisible());
    // With both a frame and a clip ready, the card starts on the clip.
    EXPECT_EQ(card.mediaArea()->shown(), WebCardMedia::player);
    // The project is 16:9, so a width of 484 gives 484 × 9 / 16 = 272.25, which becomes 272 whole
    // pixels.
    EXPECT_EQ(card.mediaArea()->size(), QSize(484, 272));
    ASSERT_NE(card.mediaArea()->player(), nullptr);
    // The preview and the trimmer move one player.
    EXPECT_EQ(card.mediaArea()->player()->controller().player(), card.playhead().currentPlayer());
    ASSERT_NE(card.trimmer(), nullptr);
    // The fill tells which side is chosen: orange for the video, coral for the image after the
    // click below.
    EXPECT_EQ(card.videoSwitch()->fill(), StoryboardPalette::orange());

    QTest::mouseClick(card.imageSwitch(), Qt::LeftButton);
    EXPECT_FALSE(card.state().showVideo());
    EXPECT_EQ(card.mediaArea()->shown(), WebCardMedia::picture);
    // The player and the trimmer are gone and not merely hidden, since their getters return null.
    // Pointers to them taken before a switch must not be used after it.
    EXPECT_EQ(card.mediaArea()->player(), nullptr);
    EXPECT_EQ(card.trimmer(), nullptr);
    EXPECT_EQ(card.imageSwitch()->fill(), StoryboardPalette::coral());
    QTest::mouseClick(card.videoSwitch(), Qt::LeftButton);
    EXPECT_EQ(card.mediaArea()->shown(), WebCardMedia::player);
    EXPECT_NE(card.trimmer(), nullptr);

    // The opener, by its button and from the keyboard.
    card.openButton()->click();
    // The second way to open: with the focus on the card, Return calls the same opener as the
    // button, so "s1" is expected twice.
    card.setFocus();
    QTest::keyClick(&card, Qt::Key_Return);
    EXPECT_EQ(fixture.opened, (QStringList{QStringLiteral("s1"), QStringLiteral("s1")}));
}

TEST(StoryboardWebSceneCard, AFailedFrameOffersAPricedRetryAndItsDotsSayWhy)
{
    // Flags, URLs and statuses are changed together: the frame counts as failed, the clip as not
    // there at all. With neither to show, the Image/Video switch has no purpose and must be
    // hidden.
    StoryboardScene failed = shotScene();
    failed.hasImage = false;
    failed.hasVideo = false;
    failed.imageURL.reset();
    failed.videoURL.reset();
    failed.imageStatus = QStringLiteral("failed");
    failed.videoStatus.clear();
    CardFixture fixture(failed);
    StoryboardWebSceneCard &card = *fixture.card;
    EXPECT_FALSE(card.mediaSwitch()->isVisible());
    EXPECT_EQ(card.trimmer(), nullptr);
    ASSERT_EQ(card.mediaArea()->shown(), WebCardMedia::failure);
    EXPECT_TRUE(card.mediaArea()->failurePanel()->isVisible());
    // The failure panel takes the place of the plain draw button, so there is a single way to
    // start the frame.
    EXPECT_FALSE(card.mediaArea()->drawButton()->isVisible());
    // The quoted 4.0 is shown without decimals, after a middle dot.
    EXPECT_EQ(card.mediaArea()->retryButton()->text(), QStringLiteral("Retry \u00B7 4"));
    card.mediaArea()->retryButton()->click();
    // Stops the test if nothing was generated, as the next line reads the first entry.
    ASSERT_EQ(fixture.generated.size(), 1u);
    EXPECT_EQ(fixture.generated[0], std::make_pair(QStringLiteral("s1"), StoryboardMediaType::image));
    // One dot for each kind of media, the image's first.
    ASSERT_EQ(card.statusDots().size(), 2);
    EXPECT_EQ(card.statusDots()[0]->toolTip(), QStringLiteral("Image: failed"));
}

TEST(StoryboardWebSceneCard, ARefusedUploadShowsOnTheFailureLineAndForeignDropsAreRefused)
{
    CardFixture fixture(shotScene());
    StoryboardWebSceneCard &card = *fixture.card;
    EXPECT_FALSE(card.failureLine()->isVisible());
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("frame.png"));
    // A real, tiny PNG is written so that the chosen path leads to a readable picture; the folder
    // is deleted when the test ends.
    QImage(4, 4, QImage::Format_RGB32).save(picture, "PNG");
    fixture.chosen = picture;
    card.uploadImageButton()->click();
    // The click starts a chain of two coroutines, choosing and then uploading, so the failure is
    // waited for and not read straight after the click.
    ASSERT_TRUE(waitUntil([&] { return card.failureLine()->isVisible(); }));
    EXPECT_EQ(card.failureLine()->text(), QStringLiteral("Could not upload scene media: the service refused it."));
    EXPECT_EQ(fixture.uploads, QStringList{picture});
    // After a refusal the button has to work again, or the user could not retry.
    EXPECT_TRUE(card.uploadImageButton()->isEnabled());

    // Text with the prefix from outside the program (no private type, no source) moves nothing.
    fixture.scenes.push_back(shotScene());
    // "s2" is a real entry in the scene list, so the refusals below cannot be put down to an
    // unknown scene.
    fixture.scenes.back().uid = QStringLiteral("s2");
    QMimeData foreign;
    foreign.setText(QStringLiteral("vemaris-storyboard-scene:s2"));
    // The event keeps a bare pointer to the mime data, so `foreign` has to outlive it.
    QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&card, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(card.state().dropTarget());
    QMimeData marked;
    marked.setText(QStringLiteral("vemaris-storyboard-scene:s2"));
    // This drop carries the private type as well as the text, but a hand-made event has no source
    // widget in the program. The type alone is therefore not enough for the drop to be taken.
    marked.setData(QString::fromLatin1(kSceneDragMimeType), QByteArray("s2"));
    QDropEvent drop(QPointF(20, 20), Qt::MoveAction, &marked, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&card, &drop);
    EXPECT_FALSE(drop.isAccepted());
}

TEST(StoryboardWebSceneCard, TheHeaderEditsTheLengthAndOffersItAndTheCastRowShowsWhoIsInFrame)
{
    StoryboardScene scene = shotScene();
    scene.inFrame = {QStringLiteral("Theo")};
    scene.dialogue = {StoryboardDialogueLine{QUuid(), QStringLiteral("narrator"), QStringLiteral("Later that night.")}};
    scene.referenceNames = {QStringLiteral("bakery"), QStringLiteral("umbrella"), QStringLiteral("tram"), QStringLiteral("sign"),
        QStringLiteral("awning"), QStringLiteral("dog"), QStringLiteral("rain")};
    // Being first switches off "earlier" and leaves "later" usable.
    CardFixture fixture(scene, [](WebSceneCardState::Inputs &inputs) { inputs.placement.isFirst = true; });
    StoryboardCharacter mara;
    mara.name = QStringLiteral("Mara");
    mara.imageURL = QUrl(QStringLiteral("https://media.example/mara.png"));
    StoryboardCharacter theo;
    theo.name = QStringLiteral("Theo");
    fixture.characters = {mara, theo};
    fixture.scenes.push_back(shotScene());
    fixture.scenes.back().uid = QStringLiteral("s2");
    StoryboardWebSceneCard &card = *fixture.card;
    // The characters and the second scene were added after the card was built. Handing back the
    // same inputs makes it read the services again, so setInputs must not return early when the
    // inputs are equal.
    card.setInputs(card.state().inputs());

    EXPECT_FALSE(card.moveEarlierButton()->isEnabled());
    EXPECT_TRUE(card.moveLaterButton()->isEnabled());
    ASSERT_TRUE(card.deleteButton()->isVisible());
    card.deleteButton()->click();
    EXPECT_EQ(fixture.removed, QStringList{QStringLiteral("s1")});
    EXPECT_EQ(card.durationChip()->toolTip(), QStringLiteral("Length 1–15 s. Click to change."));

    // Escape leaves the field with nothing sent; Return saves and offers the length for all scenes.
    QTest::mouseClick(card.durationChip(), Qt::LeftButton);
    ASSERT_TRUE(card.durationField()->isVisible());
    EXPECT_EQ(card.durationField()->text(), QStringLiteral("6"));
    // That nothing is sent is proved further down: after the later save `patches` holds exactly
    // one entry.
    QTest::keyClick(card.durationField(), Qt::Key_Escape);
    EXPECT_FALSE(card.durationField()->isVisible());
    EXPECT_TRUE(card.durationChip()->isVisible());
    QTest::mouseClick(card.durationChip(), Qt::LeftButton);
    // The field accepts a unit after the number: "8 s" is saved as the number 8.
    card.durationField()->setText(QStringLiteral("8 s"));
    QTest::keyClick(card.durationField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return card.offerButton()->isVisible(); }));
    EXPECT_EQ(card.offerButton()->text(), QStringLiteral("All → 8s"));
    ASSERT_EQ(fixture.patches.size(), 1u);
    // The whole patch is compared, so a further key sent along with the duration would fail here.
    EXPECT_EQ(JSONValue(fixture.patches[0]), JSONValue::parse(R"({"duration": 8})"));

    // The cast: Theo in frame (his letter), Mara to add, the narrator's mark, five of the seven references.
    ASSERT_EQ(card.castAvatars().size(), 1);
    EXPECT_EQ(card.castAvatars()[0]->toolTip(), QStringLiteral("Theo · click to remove from this scene"));
    // The mark comes from the speaker of the dialogue line: the narrator is not listed in inFrame
    // and gets no avatar, which is why one avatar was expected above.
    ASSERT_NE(card.narratorMark(), nullptr);
    ASSERT_NE(card.addCharacterButton(), nullptr);
    ASSERT_EQ(card.addCharacterButton()->menu()->actions().size(), 1);
    // Characters already in the frame are left out of the menu, so Theo is missing and Mara
    // remains.
    EXPECT_EQ(card.addCharacterButton()->menu()->actions()[0]->text(), QStringLiteral("Mara"));
    // Each badge is the capital first letter of a name, in list order: bakery, umbrella, tram,
    // sign, awning. Dog and rain get no badge, but the tooltip below still names all seven.
    EXPECT_EQ(card.referenceBadgeTexts(), (QStringList{QStringLiteral("B"), QStringLiteral("U"), QStringLiteral("T"),
                                              QStringLiteral("S"), QStringLiteral("A")}));
    EXPECT_EQ(card.referencesButton()->toolTip(),
        QStringLiteral("References in this scene: bakery, umbrella, tram, sign, awning, dog, rain"));
    card.referencesButton()->click();
    EXPECT_EQ(fixture.referenced, QStringList{QStringLiteral("s1")});
}

TEST(StoryboardWebSceneCard, ChipsOfferTheFilmsOptionsAndOwnWordsAndVersionsListTheFrames)
{
    StoryboardScene scene = shotScene();
    CardFixture fixture(scene);
    fixture.options = {{QStringLiteral("lighting"), {QStringLiteral("golden_hour")}}};
    // The literal must parse as an object, since both results are dereferenced unchecked. It gives
    // the scene a shot type, two frame versions and a single take, which the version checks below
    // rely on.
    fixture.detail = *JSONValue::parse(R"({"shot_type": "low_angle-shot",
        "frames": [{"url": "https://media.example/f1.png", "v": 1, "current": true}, {"url": "https://media.example/f2.png", "v": 2}],
        "takes": [{"url": "https://media.example/clip.mp4", "v": 1, "current": true}]})").asObject();
    StoryboardWebSceneCard &card = *fixture.card;
    // The detail was set after the card was built, so it is loaded explicitly and run to its end
    // before anything is read.
    run(card.state().loadDetail());

    ASSERT_TRUE(card.chipsRow()->isVisible());
    ASSERT_NE(card.chip(QStringLiteral("shot_type")), nullptr);
    // Underscores and hyphens become spaces and the first letter a capital: "low_angle-shot" turns
    // into "Low angle shot". This is for display; the stored value is unchanged, as the dialog
    // shows later.
    EXPECT_EQ(card.chip(QStringLiteral("shot_type"))->text(), QStringLiteral("Low angle shot"));
    // A setting without a value keeps its chip, which then shows the setting's name.
    EXPECT_EQ(card.chip(QStringLiteral("camera_movement"))->text(), QStringLiteral("Camera"));
    QStringList lighting;
    for (QAction *action : card.chip(QStringLiteral("lighting"))->menu()->actions())
        lighting << action->text();
    // Lighting has no value in the detail, so its menu offers no "Clear".
    EXPECT_EQ(lighting, (QStringList{QStringLiteral("Golden hour"), QString(), QStringLiteral("Custom…")}));
    QStringList shot;
    for (QAction *action : card.chip(QStringLiteral("shot_type"))->menu()->actions())
        shot << action->text();
    // The reverse case: the film gives no options for the shot type, but the scene has a value, so
    // "Clear" is there.
    EXPECT_EQ(shot, (QStringList{QString(), QStringLiteral("Custom…"), QStringLiteral("Clear")}));

    // Own words: the dialog starts from the value and saves the first 80 characters, raw.
    card.openCustomChip(QStringLiteral("shot_type"));
    ASSERT_NE(card.customChipDialog(), nullptr);
    EXPECT_TRUE(card.customChipDialog()->isVisible());
    EXPECT_EQ(card.customChipField()->text(), QStringLiteral("low_angle-shot"));
    // 100 characters go in and 80 are expected in the patch. The text is cut, not refused.
    card.customChipField()->setText(QString(100, QLatin1Char('x')));
    card.saveCustomChip();
    EXPECT_FALSE(card.customChipDialog()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return fixture.patches.size() == 1; }));
    EXPECT_EQ(fixture.patches[0].at(QStringLiteral("shot_type")).asString()->size(), 80);

    // The clip is on view and has one take: no strip; the frame on view shows its two versions.
    EXPECT_FALSE(card.versionsRow()->isVisible());
    // The version strip follows the medium on view, so switching to the image brings up the
    // frame's two versions though the clip had none to show.
    QTest::mouseClick(card.imageSwitch(), Qt::LeftButton);
    ASSERT_TRUE(card.versionsRow()->isVisible());
    ASSERT_EQ(card.versionChips().size(), 2);
    EXPECT_EQ(card.versionChips()[0]->text(), QStringLiteral("v1"));
    EXPECT_EQ(card.versionChips()[0]->toolTip(), QStringLiteral("In the film"));
    EXPECT_EQ(card.versionChips()[1]->toolTip(), QStringLiteral("Use this version · free"));

    // No options at all: no chips row.
    fixture.options.clear();
    card.setInputs(card.state().inputs());
    EXPECT_FALSE(card.chipsRow()->isVisible());
}

TEST(StoryboardWebSceneCard, TheDialogueShowsItsLinesAndSwitchesAndThePencilOpensTheSceneEditor)
{
    StoryboardScene scene = shotScene();
    scene.voiceHints = false;
    scene.asmr = true;
    CardFixture fixture(scene);
    StoryboardWebSceneCard &card = *fixture.card;
    ASSERT_TRUE(card.dialogueSection()->isVisible());
    EXPECT_TRUE(card.noLinesLabel()->isVisible());
    EXPECT_EQ(card.noLinesLabel()->text(), QStringLiteral("No lines in this scene."));
    EXPECT_FALSE(card.voiceHintsSwitch()->isVisible());
    EXPECT_TRUE(card.asmrSwitch()->isVisible());
    EXPECT_EQ(card.asmrSwitch()->text(), QStringLiteral("\U0001F3A7 ASMR"));

    // Lines: a narrator's under the word "Narrator", a character's under its name; the flag already on shows the
    // voice switch.
    scene.voiceHints = true;
    // The second line contains markup on purpose: the rows are rich text, so a line has to be
    // escaped or its tags would be applied instead of shown.
    scene.dialogue = {StoryboardDialogueLine{QUuid::createUuid(), QStringLiteral("narrator"), QStringLiteral("Later.")},
        StoryboardDialogueLine{QUuid::createUuid(), QStringLiteral("Mara"), QStringLiteral("<b>Wait</b>")}};
    WebSceneCardState::Inputs inputs = card.state().inputs();
    inputs.scene = scene;
    card.setInputs(inputs);
    EXPECT_FALSE(card.noLinesLabel()->isVisible());
    ASSERT_EQ(card.dialogueRows().size(), 2);
    // The lines take their own height (within 120 px): none of them is cut away.
    EXPECT_GE(card.dialogueRows()[1]->mapTo(card.dialogueSection(), QPoint(0, 0)).y(), 0);
    // Measures the widget two levels above the row, which holds the lines. It must be at least two
    // rows high: with rows of 18 px, more than 35.
    EXPECT_GT(card.dialogueRows()[0]->parentWidget()->parentWidget()->height(), 2 * card.dialogueRows()[0]->height() - 1);
    EXPECT_EQ(card.dialogueRows()[0]->text(), QStringLiteral("<b>Narrator</b>: Later."));
    // The speaker's name gets real bold tags from the card, while the tags typed in the line come
    // out as entities.
    EXPECT_EQ(card.dialogueRows()[1]->text(), QStringLiteral("<b>Mara</b>: &lt;b&gt;Wait&lt;/b&gt;"));
    EXPECT_TRUE(card.voiceHintsSwitch()->isVisible());
    card.asmrSwitch()->click();
    // Waits for both conditions, because the patch is recorded while the save is still running and
    // the card is busy until the answer has been handled.
    ASSERT_TRUE(waitUntil([&] { return fixture.patches.size() == 1 && !card.state().busy(); }));
    // ASMR was on, so the click turns it off. The voice flag is not in the patch, as a switch
    // sends its own key alone.
    EXPECT_EQ(JSONValue(fixture.patches[0]), JSONValue::parse(R"({"asmr": false})"));

    // The pencil puts the scene editor in the dialogue's place; Cancel brings the dialogue back.
    card.editButton()->click();
    ASSERT_NE(card.sceneEditor(), nullptr);
    EXPECT_FALSE(card.dialogueSection()->isVisible());
    card.sceneEditor()->cancelButton()->click();
    // Cancel removes the editor, so the getter returns null again and a later edit begins with a
    // new one.
    EXPECT_EQ(card.sceneEditor(), nullptr);
    EXPECT_TRUE(card.dialogueSection()->isVisible());

    // A prompt received only in part: no editing from the card.
    scene.imagePromptPartial = true;
    inputs.scene = scene;
    card.setInputs(inputs);
    EXPECT_FALSE(card.editButton()->isEnabled());
}

TEST(StoryboardWebSceneCard, TheActionRowFollowsTheGuardsAndTheWorkUnderWay)
{
    StoryboardScene bare = shotScene();
    bare.hasImage = false;
    bare.hasVideo = false;
    bare.imageURL.reset();
    bare.videoURL.reset();
    // The engine is removed before the card is built, so the missing-engine texts have to be right
    // from the first draw.
    CardFixture fixture(bare, [](WebSceneCardState::Inputs &inputs) { inputs.videoSource.reset(); });
    StoryboardWebSceneCard &card = *fixture.card;
    // No frame yet: the priced "Image" in coral; no clip engine: the clip says so and the hint names it.
    EXPECT_EQ(card.frameButton()->text(), QStringLiteral("Image \u00B7 4"));
    EXPECT_TRUE(card.frameButton()->isEnabled());
    EXPECT_EQ(card.frameButton()->toolTip(), QStringLiteral("Draw the frame again"));
    EXPECT_FALSE(card.clipButton()->isEnabled());
    EXPECT_EQ(card.clipButton()->toolTip(), QStringLiteral("No video engine is available on the connected service."));
    ASSERT_TRUE(card.hintLine()->isVisible());
    EXPECT_EQ(card.hintLine()->text(), QStringLiteral("No video engine is available on the connected service."));
    card.frameButton()->click();
    ASSERT_EQ(fixture.generated.size(), 1u);
    EXPECT_EQ(fixture.generated[0].second, StoryboardMediaType::image);

    // A frame being drawn turns the frame's tile into Stop; a clip being made turns the clip's into Stop too.
    fixture.frameBusy = true;
    // A copy: the card sees the new engine and the new scene when setInputs is called, both at
    // once.
    WebSceneCardState::Inputs inputs = card.state().inputs();
    inputs.videoSource = projectEngine();
    inputs.scene = shotScene();
    card.setInputs(inputs);
    EXPECT_EQ(card.frameButton()->text(), QStringLiteral("Stop"));
    EXPECT_EQ(card.frameButton()->toolTip(), QStringLiteral("Stop drawing this frame"));
    // The scene now has a clip, so the word changes from "Video" to "Reshoot" at the same price;
    // the frame button likewise reads "Image" before there is a frame and "Redraw" after.
    EXPECT_EQ(card.clipButton()->text(), QStringLiteral("Reshoot \u00B7 30"));
    EXPECT_FALSE(card.hintLine()->isVisible());
    fixture.clipBusy = true;
    // The inputs are the same as in the last call; what changed is the service's answer about the
    // clip. The card has to ask again even so.
    card.setInputs(inputs);
    EXPECT_EQ(card.clipButton()->text(), QStringLiteral("Stop"));
    EXPECT_EQ(card.clipButton()->toolTip(), QStringLiteral("Generation is already in progress and credits will be charged regardless."));
    EXPECT_EQ(card.textButton()->toolTip(), QStringLiteral("Rewrite this scene's text · free"));
}

// A clip start whose answer was lost: the action row's clip button and the Animate capsule read Check again (no
// price, pressable even without a video engine now) and send the kept call; the lost text replaces the hint and Make
// another sits beside them; once let go, the clip is priced again.
TEST(StoryboardWebSceneCard, AKeptClipStartIsCheckedAgainFromTheCardWithMakeAnotherBeside)
{
    StoryboardScene framed = shotScene();
    framed.hasVideo = false;
    framed.videoURL.reset();
    framed.videoStatus.clear();
    // Without a video engine a new clip could not be started, which shows that checking a kept
    // start does not depend on one.
    CardFixture fixture(framed, [](WebSceneCardState::Inputs &inputs) { inputs.videoSource.reset(); });
    fixture.kept.insert(StoryboardMediaType::video);
    StoryboardWebSceneCard &card = *fixture.card;
    card.setInputs(card.state().inputs());
    EXPECT_EQ(card.clipButton()->text(), QStringLiteral("Check again"));
    EXPECT_TRUE(card.clipButton()->isEnabled());
    EXPECT_EQ(card.mediaArea()->animateButton()->text(), QStringLiteral("Check again"));
    EXPECT_TRUE(card.mediaArea()->animateButton()->isEnabled());
    // A start is kept for one kind of media: the clip's lost answer leaves the frame button priced
    // and usable.
    EXPECT_EQ(card.frameButton()->text(), QStringLiteral("Redraw \u00B7 4"));
    EXPECT_EQ(card.hintLine()->text(), paidCallLostText());
    // The argument chooses the kind: true for the clip, false for the frame.
    EXPECT_TRUE(card.makeAnotherButton(true)->isVisible());
    EXPECT_FALSE(card.makeAnotherButton(false)->isVisible());

    card.clipButton()->click();
    card.mediaArea()->animateButton()->click();
    // Both buttons lead to the same check, and the start is still held after the first press,
    // hence two entries.
    EXPECT_EQ(fixture.checkedAgain, (std::vector<StoryboardMediaType>{StoryboardMediaType::video, StoryboardMediaType::video}));
    EXPECT_TRUE(fixture.generated.empty()) << "nothing priced";

    // Drops the kept start and generates nothing yet: `generated` has a single entry at the end,
    // made by the later press on the priced button.
    card.makeAnotherButton(true)->click();
    EXPECT_EQ(fixture.madeAnother, std::vector<StoryboardMediaType>{StoryboardMediaType::video});
    WebSceneCardState::Inputs inputs = card.state().inputs();
    // The engine has to come back first, because with no kept start the clip button is priced only
    // when there is an engine to price.
    inputs.videoSource = projectEngine();
    card.setInputs(inputs);
    EXPECT_EQ(card.clipButton()->text(), QStringLiteral("Video \u00B7 30"));
    EXPECT_FALSE(card.makeAnotherButton(true)->isVisible());
    EXPECT_NE(card.hintLine()->text(), paidCallLostText());
    card.clipButton()->click();
    ASSERT_EQ(fixture.generated.size(), 1u);
    EXPECT_EQ(fixture.generated[0].second, StoryboardMediaType::video);
}

// A kept start that is never sent again (it carries no op id): its buttons say what they do, Look in My work, and
// send nothing; Put away beside Make another lets it go, and the card prices anew.
TEST(StoryboardWebSceneCard, AKeptStartThatIsNeverSentAgainIsLookedForInMyWorkAndPutAwayFromTheCard)
{
    StoryboardScene framed = shotScene();
    framed.hasVideo = false;
    framed.videoURL.reset();
    framed.videoStatus.clear();
    CardFixture fixture(framed);
    fixture.kept.insert(StoryboardMediaType::video);
    // `kept` makes the start a held one, and this set changes what its buttons do. With the first
    // alone they would read "Check again".
    fixture.neverSentAgain.insert(StoryboardMediaType::video);
    StoryboardWebSceneCard &card = *fixture.card;
    card.setInputs(card.state().inputs());
    EXPECT_EQ(card.clipButton()->text(), QStringLiteral("Look in My work"));
    EXPECT_EQ(card.mediaArea()->animateButton()->text(), QStringLiteral("Look in My work"));
    EXPECT_EQ(card.hintLine()->text(), paidCallUnrepeatableText());
    EXPECT_TRUE(card.makeAnotherButton(true)->isVisible());
    EXPECT_TRUE(card.putAwayButton(true)->isVisible());
    EXPECT_FALSE(card.putAwayButton(false)->isVisible());

    card.clipButton()->click();
    card.mediaArea()->animateButton()->click();
    // One look for each button. The two checks after it make sure that neither press also sent the
    // call again or started a new one.
    EXPECT_EQ(fixture.looked, 2);
    EXPECT_TRUE(fixture.checkedAgain.empty()) << "nothing checked";
    EXPECT_TRUE(fixture.generated.empty()) << "nothing priced";

    card.putAwayButton(true)->click();
    EXPECT_EQ(fixture.putAway, std::vector<StoryboardMediaType>{StoryboardMediaType::video});
    // The card is given its inputs again so that it notices the start is no longer kept.
    card.setInputs(card.state().inputs());
    EXPECT_EQ(card.clipButton()->text(), QStringLiteral("Video \u00B7 30"));
    EXPECT_FALSE(card.putAwayButton(true)->isVisible());
    EXPECT_FALSE(card.makeAnotherButton(true)->isVisible());
    EXPECT_NE(card.hintLine()->text(), paidCallUnrepeatableText());
    // Putting a start away must not count as asking for another, though both let it go.
    EXPECT_TRUE(fixture.madeAnother.empty());
}

TEST(StoryboardWebSceneCard, TheClipToolsGroupMakesItsToolsOnlyWhileOpenAndOffersTheEditWhileTheServerTakesIt)
{
    int made = 0;
    bool edits = true;
    QStringList edited;
    QUrl madeFor;
    // The openers capture the locals above by reference. Those are declared before the fixture and
    // so outlive the card that calls them.
    CardFixture f(shotScene(), {}, [&](StoryboardWebSceneCard::Openers &openers) {
        openers.editClip = [&](const StoryboardScene &scene) { edited << scene.uid; };
        openers.editsClips = [&] { return edits; };
        // The card passes the parent, so the widget made here is owned through Qt's parent link.
        // `made` counts how often the card asks and `madeFor` notes the clip it asked for.
        openers.clipTools = [&](const StoryboardScene &scene, const QUrl &clip, QWidget *parent) {
            ++made;
            madeFor = clip;
            return new SceneClipTools(SceneClipTools::Services{}, scene, clip, QStringLiteral("film-1"), parent);
        };
    });
    StoryboardWebSceneCard &card = *f.card;
    // isHidden() looks at the widget's own flag, whereas isVisible() also depends on its
    // ancestors.
    ASSERT_FALSE(card.clipToolsGroup()->isHidden());
    EXPECT_EQ(card.clipToolsToggle()->text(), QStringLiteral("Clip tools"));
    EXPECT_FALSE(card.clipToolsOpen());
    EXPECT_EQ(card.clipTools(), nullptr);
    EXPECT_EQ(made, 0);

    // Opened: the edit button and the tools of the scene's clip.
    card.clipToolsToggle()->click();
    ASSERT_TRUE(card.clipToolsOpen());
    // A QPointer turns null when its object is destroyed, so the test can tell later whether the
    // tools are really gone without touching freed memory.
    QPointer<SceneClipTools> tools = card.clipTools();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(madeFor, QUrl(QStringLiteral("https://media.example/clip.mp4")));
    ASSERT_NE(card.editClipButton(), nullptr);
    EXPECT_FALSE(card.editClipButton()->isHidden());
    EXPECT_EQ(card.editClipButton()->text(), QStringLiteral("Edit clip…"));
    card.editClipButton()->click();
    EXPECT_EQ(edited, QStringList{QStringLiteral("s1")});

    // A new take: the same tools follow its clip. A server that stops taking edits hides the button.
    edits = false;
    WebSceneCardState::Inputs inputs = card.state().inputs();
    // The address differs just in its query, and that is enough to count as another clip.
    inputs.scene.videoURL = QUrl(QStringLiteral("https://media.example/clip.mp4?take=2"));
    card.setInputs(inputs);
    // The same object has to be kept and given the new clip. Making new tools here would lose what
    // the user had in progress, and would raise `made` beyond the 2 expected at the end.
    EXPECT_EQ(card.clipTools(), tools.data());
    EXPECT_EQ(tools->clip(), *inputs.scene.videoURL);
    EXPECT_TRUE(card.editClipButton()->isHidden());

    // Closed: the tools are gone; opened again they are made afresh.
    card.clipToolsToggle()->click();
    EXPECT_FALSE(card.clipToolsOpen());
    // No events are processed between the click and this check, so the tools have to be deleted at
    // once and not through deleteLater().
    EXPECT_TRUE(tools.isNull());
    card.clipToolsToggle()->click();
    EXPECT_EQ(made, 2);

    // A scene without a clip has no group, and an open one closes.
    inputs.scene.videoURL.reset();
    // The flag and the URL are cleared together while the group is open, to show that losing the
    // clip closes it without a click.
    inputs.scene.hasVideo = false;
    card.setInputs(inputs);
    EXPECT_TRUE(card.clipToolsGroup()->isHidden());
    EXPECT_FALSE(card.clipToolsOpen());
    EXPECT_EQ(card.clipTools(), nullptr);
}

TEST(StoryboardWebSceneCard, ThePromptsFoldOpenToTheirFieldsAndAnEditSavesOnlyItsOwnKey)
{
    StoryboardScene scene = shotScene();
    scene.referenceMode = QStringLiteral("first_frame");
    scene.videoPrompt = QStringLiteral("Slow dolly.");
    // Both prompts are marked as locked in the data, yet the image prompt must show no lock. This
    // guards against drawing one for whatever key appears under "locks".
    scene.cardFields[QStringLiteral("locks")] = JSONValue(JSONValue::Object{{QStringLiteral("video_prompt"), JSONValue(true)},
        {QStringLiteral("image_prompt"), JSONValue(true)}});
    CardFixture f(scene);
    StoryboardWebSceneCard &card = *f.card;
    EXPECT_EQ(card.promptsHeader()->text(), QStringLiteral("Image Prompt / Video Prompt"));
    EXPECT_TRUE(card.promptKeys().isEmpty()) << "folded";
    // The header stands at the card's left edge, its chevron after the text.
    QCoreApplication::processEvents();
    // Checked against a quarter of the width and not an exact position, so margins may change; a
    // centred header would still fail.
    EXPECT_LT(card.promptsHeader()->mapTo(&card, QPoint(0, 0)).x(), card.width() / 4);
    card.promptsHeader()->click();
    EXPECT_EQ(card.promptKeys(), (QStringList{"image_prompt", "video_prompt"}));
    // Only the video prompt carries a lock.
    const auto locks = card.findChildren<QLabel *>(QStringLiteral("webSceneCard.promptLock"));
    ASSERT_EQ(locks.size(), 1);
    EXPECT_TRUE(card.findChild<QWidget *>(QStringLiteral("webSceneCard.prompt.video_prompt"))->isAncestorOf(locks[0]));

    // A refused save keeps the editor and its text; a second try goes through and closes it.
    card.promptPencil(QStringLiteral("video_prompt"))->click();
    ASSERT_NE(card.promptEditor(), nullptr);
    EXPECT_EQ(card.promptEditor()->toPlainText(), QStringLiteral("Slow dolly."));
    // The outer spaces are deliberate: the text has to reach the patch exactly as typed, without
    // trimming.
    card.promptEditor()->setPlainText(QStringLiteral("  Hold on the puddles "));
    f.editFailure = QStringLiteral("This scene setting is unavailable on the server.");
    card.promptSaveButton()->click();
    // Waits for the end of the save and not for the patch, since the patch is recorded before the
    // refusal has come back to the card.
    ASSERT_TRUE(waitUntil([&] { return !card.state().busy(); }));
    ASSERT_EQ(f.patches.size(), 1u);
    EXPECT_EQ(JSONValue(f.patches.back()),
        JSONValue(JSONValue::Object{{QStringLiteral("video_prompt"), JSONValue(QStringLiteral("  Hold on the puddles "))}}));
    EXPECT_EQ(card.editingPrompt(), QStringLiteral("video_prompt"));
    EXPECT_EQ(card.promptEditor()->toPlainText(), QStringLiteral("  Hold on the puddles "));
    EXPECT_EQ(card.failureLine()->text(), QStringLiteral("This scene setting is unavailable on the server."));
    f.editFailure.reset();
    card.promptSaveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !card.editingPrompt(); }));
    // The refused attempt and the successful one were both recorded.
    EXPECT_EQ(f.patches.size(), 2u);

    // A prompt read in part cannot be edited; a references scene has no image field; a first-and-last-frame film
    // names its first frame and adds the last; a picture with a voice-over has no video prompt.
    WebSceneCardState::Inputs inputs = card.state().inputs();
    inputs.scene.videoPromptPartial = true;
    card.setInputs(inputs);
    EXPECT_FALSE(card.promptPencil(QStringLiteral("video_prompt"))->isEnabled());
    // Called directly, past the disabled pencil, because the method has to refuse a partly read
    // prompt by itself. Editing one would overwrite the rest of the text.
    card.beginPromptEdit(QStringLiteral("video_prompt"));
    EXPECT_FALSE(card.editingPrompt().has_value());
    // One row for each layout, with the keys expected in display order. In the last row the scene
    // type removes the video prompt although the film's output is video.
    const struct {
        const char *referenceMode;
        const char *outputMode;
        const char *sceneType;
        QStringList keys;
    } layouts[] = {
        {"references", "video", "", {"video_prompt"}},
        {"first_frame", "first_last_frame", "", {"image_prompt", "last_frame_prompt", "video_prompt"}},
        {"first_frame", "video", "image_voiceover", {"image_prompt"}},
    };
    for (const auto &each : layouts) {
        const std::vector<WebPromptField> fields = webPromptFields(
            [&] {
                // Works on a copy, so a row's settings do not leak into the next row or into the
                // checks after the loop.
                StoryboardScene shown = scene;
                shown.referenceMode = QString::fromLatin1(each.referenceMode);
                shown.sceneType = QString::fromLatin1(each.sceneType);
                return shown;
            }(),
            QString::fromLatin1(each.outputMode));
        QStringList keys;
        for (const WebPromptField &field : fields)
            keys << field.key;
        EXPECT_EQ(keys, each.keys) << each.referenceMode << " " << each.outputMode;
    }
    // The first field is still keyed image_prompt in this mode; its title changes, and edits go to
    // the same key.
    EXPECT_EQ(webPromptFields(scene, QStringLiteral("first_last_frame")).front().title, QStringLiteral("FIRST FRAME PROMPT"));
    // A scene without prompts shows its fields folded.
    StoryboardScene empty = shotScene();
    empty.imagePrompt.clear();
    // The second argument is whether the user has unfolded the prompts. With false, a scene
    // without prompts shows its fields anyway, while one with prompts stays folded.
    EXPECT_TRUE(webPromptsShowFields(empty, false));
    EXPECT_FALSE(webPromptsShowFields(scene, false));
}

TEST(StoryboardWebSceneCard, TheEngineChipsNameTheScenesEngineOrTheFilmsAndAChoiceSavesItsId)
{
    StoryboardScene scene = shotScene();
    scene.referenceMode = QStringLiteral("references");
    // Blank text counts as no choice, so the frame chip falls back to the film's engine.
    scene.cardFields[QStringLiteral("image_provider")] = JSONValue(QStringLiteral("  "));
    // An id that no engine list explains yet, so the chip can show nothing better than the id
    // itself; once the list arrives, the same id reads "Mystery Cam".
    scene.cardFields[QStringLiteral("video_provider")] = JSONValue(QStringLiteral("mystery"));
    CardFixture f(scene);
    StoryboardWebSceneCard &card = *f.card;
    card.promptsHeader()->click();
    // The frame chip stands even without an image prompt field.
    PopoverMenu *frame = card.engineChip(QStringLiteral("image_provider"));
    PopoverMenu *video = card.engineChip(QStringLiteral("video_provider"));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(frame->findChild<QLabel *>()->text(), QStringLiteral("Global: project engine"));
    EXPECT_EQ(video->findChild<QLabel *>()->text(), QStringLiteral("mystery"));
    EXPECT_FALSE(video->isEnabled()) << "no engines to choose";

    // With the film's engines: labels from the list, a choice sends the id, "Use global setting" the empty text.
    f.projectVideo.engineLabel = QStringLiteral("Cinema 2");
    f.projectVideo.engines = {{QStringLiteral("cinema_v2"), QStringLiteral("Cinema 2"), {}, {}},
        {QStringLiteral("mystery"), QStringLiteral("Mystery Cam"), {}, {}}};
    WebSceneCardState::Inputs inputs = card.state().inputs();
    inputs.scene.duration = 7;
    card.setInputs(inputs);
    // Fetched again after setInputs, since the card may have replaced its chips and the earlier
    // pointer might no longer be valid.
    video = card.engineChip(QStringLiteral("video_provider"));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->findChild<QLabel *>()->text(), QStringLiteral("Mystery Cam"));
    ASSERT_TRUE(video->isEnabled());
    video->setOpen(true);
    const QList<PopoverMenuRow *> rows = video->rows();
    // The global setting comes first and then the two engines, so rows[1] is "Cinema 2" and its id
    // cinema_v2 is what gets saved.
    ASSERT_EQ(rows.size(), 3);
    rows[1]->click();
    ASSERT_TRUE(waitUntil([&] { return f.patches.size() == 1 && !card.state().busy(); }));
    EXPECT_EQ(JSONValue(f.patches.back()), JSONValue(JSONValue::Object{{QStringLiteral("video_provider"), JSONValue(QStringLiteral("cinema_v2"))}}));
    (void)card.state().setEngineOverride(QStringLiteral("image_provider"), QString());
    // The task returned by the call above is dropped, so its end is seen from outside: a second
    // patch and a card that is no longer busy.
    ASSERT_TRUE(waitUntil([&] { return f.patches.size() == 2 && !card.state().busy(); }));
    EXPECT_EQ(JSONValue(f.patches.back()), JSONValue(JSONValue::Object{{QStringLiteral("image_provider"), JSONValue(QString())}}));
}
