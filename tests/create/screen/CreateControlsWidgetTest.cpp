// The making controls offscreen over a model with the runs and scripted prices: the engine menu across two
// providers, the chips each engine shows, the shot editor, the music rows and the "Price unknown" notice.
#include "Tessary/create/screen/CreateControls.h"

#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/ComposerCard.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PromptSpotlight.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/platform/Notifier.h"
#include "tests/generation/runs/RunsTestSupport.h"
#include "tests/support/ChipMenus.h"
#include "tests/support/UiScreenshot.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

using namespace std::chrono_literals;

// Runs five rounds of pending events, so work that queues further work in one round is carried out
// in a later one. It moves no test time: anything waiting on the manual sleeper stays waiting
// until settle() advances it.
void drainControls()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// One tool that offers two engines. The per-engine inputs drive the tests below: kling-2 is the
// default and takes up to 4 shots, while veo-3 requires a first frame and lists no multi-shot
// input. Durations 5 and 10 become the rows of the length chip, so changing a value here changes
// the titles and second totals expected later.
constexpr char kVideoTool[] = R"({"type":"object","properties":{"prompt":{"type":"string"},"confirm":{"type":"boolean"},
  "aspect_ratio":{"type":"string","enum":["16:9","9:16"]},"duration":{"type":"integer","enum":[5,10]},
  "is_public":{"type":"boolean"},
  "model":{"type":"string","enum":["kling-2","veo-3"],"default":"kling-2",
    "x-model-inputs":{"kling-2":{"multi_prompt":4},"veo-3":{"first_frame_url":"required"}}}}})";
// The enum labels are what the voice buttons show, while the enum values are what lands in the
// draft: choosing "Female voice" stores "f". The tool has no aspect ratio, which is why the shape
// chip stays hidden on the music page.
constexpr char kMusicTool[] = R"({"type":"object","properties":{"prompt":{"type":"string"},"confirm":{"type":"boolean"},
  "style":{"type":"string"},"lyrics":{"type":"string"},
  "vocal_gender":{"type":"string","enum":["m","f"],"x-enum-labels":{"m":"Male voice","f":"Female voice"}}}})";

// The controls of a page over the runs fixture, priced by a script that counts its calls.
struct ControlsFixture : RunsFixture {
    // The base is built first, from the routing document of configured(), and then the clock and
    // the sleeper that leans on it. The draft gets its kind and prompt before the controls exist,
    // so the page opens on a filled draft. No tool is connected here; a test that needs an engine
    // calls connectTools() and then settle().
    explicit ControlsFixture(CreationKind page)
        : RunsFixture(configured())
        , clock(std::make_shared<TestClock>())
        , sleeper(std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual))
    {
        CreateQuotes::Services services;
        // The script ignores the draft and reads the fixture's fields at the time of the call, so
        // a test can change the answer between two settles. It captures the fixture itself, which
        // must therefore outlive the controls.
        services.quote = [this](GenerationDraft) -> QCoro::Task<std::optional<double>> {
            // Counted before the failure below, so a refused request still counts as one call. The
            // tests rely on this to tell "asked and failed" from "not asked".
            ++quoteCalls;
            if (quoteFails)
                throw std::runtime_error("the price service is unavailable");
            // An empty price is an answer too: the call succeeds but names no amount, which is a
            // different path from the exception above.
            co_return price;
        };
        // The same manual sleeper that settle() advances. With it the wait before a price request
        // depends on the test and not on real time.
        services.sleeper = sleeper;
        services.clock = clock;
        editDraft([page](GenerationDraft &draft) {
            draft.kind = page;
            draft.prompt = QStringLiteral("A lighthouse at dusk");
        });
        // There is no parent widget, so the unique_ptr is the sole owner and Qt deletes nothing a
        // second time.
        controls = std::make_unique<CreateControls>(*model, page, nullptr, services);
        controls->resize(900, 420);
        controls->show();
        drainControls();
    }
    // The controls go first, while the model, the sleeper and the price script they use are still
    // alive. The drain then runs what their removal left queued, before the members and the base
    // fixture are destroyed.
    ~ControlsFixture()
    {
        controls.reset();
        drainControls();
    }
    // Static because it is called while the base class is being initialised, when no member of
    // this fixture exists yet. It starts from the shared runs configuration and adds the property
    // names by which the schemas above are read.
    static TessaryRemoteConfiguration configured()
    {
        TessaryRemoteConfiguration document = runsConfiguration();
        document.routing.aliases.aspectRatio = {QStringLiteral("aspect_ratio")};
        document.routing.aliases.duration = {QStringLiteral("duration")};
        document.routing.aliases.negativePrompt = {QStringLiteral("negative_prompt")};
        // Tools whose schema has this property can be asked for a price before they spend. The
        // "grok-v" tool in the first test leaves it out, and its row is therefore disabled with
        // "price unknown".
        document.routing.confirmation.confirmField = QStringLiteral("confirm");
        document.routing.matchRules[QStringLiteral("Music")] = {{50, {}, {QStringLiteral("music")}, {}}};
        return document;
    }
    // The order matters: the first drain lets a change reach the point where it waits on the
    // sleeper, the 300 ms step ends that wait, and the second drain delivers the price and
    // redraws. Advancing without the first drain could move the clock before anything is waiting
    // on it.
    void settle()
    {
        drainControls();
        sleeper->advance(300ms);
        drainControls();
    }
    static QStringList rowTitles(ChipButton *chip) { return chipMenuTitles(chip); }
    static void choose(ChipButton *chip, const QString &title) { chooseInChipMenu(chip, title); }

    // Members are initialised in the order they are declared, and the sleeper is built from
    // *clock, so the clock must stay above it.
    std::shared_ptr<TestClock> clock;
    std::shared_ptr<TestSleeper> sleeper;
    int quoteCalls = 0;
    bool quoteFails = false;
    // The amount shown as "12 cr" on the button. Resetting it to no value plays a service that
    // answers without a price.
    std::optional<double> price = 12;
    std::unique_ptr<CreateControls> controls;
};

} // namespace

// Walks one video page through engine choice, a refused engine and multi-shot editing. The steps
// build on each other: the shots created near the end inherit the prompt the fixture wrote at the
// start.
TEST(CreateControlsWidget, EngineMenuAcrossProvidersAndTheChipsOfAVideoEngine)
{
    ControlsFixture fixture(CreationKind::video);
    fixture.connectTools({runsTool("make_video", kVideoTool)});
    const MCPProvider other{QUuid::createUuid(), QStringLiteral("Other"), QUrl(QStringLiteral("https://other.example/mcp")),
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
    // The list is copied, extended and set back as a whole, which keeps the fixture's own provider
    // in it beside the new one.
    auto providers = fixture.model->providers();
    providers.push_back(other);
    fixture.model->setProviders(providers);
    // Pins the selection to the fixture's provider, whose engines are then expected ahead of the
    // other provider's in the menu, with its default engine ticked.
    fixture.model->setSelectedProviderID(fixture.provider.id);
    // The second provider's tools are written straight into the connections, so no server has to
    // answer at that address.
    fixture.connections->setServerInfo(other.id, MCPServerInfo{QStringLiteral("other"), std::nullopt, std::nullopt,
        {runsTool("other_video", R"({"type":"object","properties":{"prompt":{},"model":{"enum":["grok-v"]}}})")}});
    fixture.settle();
    CreateControls &controls = *fixture.controls;

    EXPECT_EQ(ControlsFixture::rowTitles(controls.engineChip()),
        (QStringList{"✓ kling-2 · Recommended", "veo-3", "grok-v — price unknown"}));
    controls.engineChip()->setMenuOpen(true);
    const QList<PopoverMenuRow *> rows = controls.engineChip()->menuRows();
    // An assertion that ends the test, since rows[2] below would reach past the end of a shorter
    // list.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows[2]->isEnabled()) << "no price can be asked before spending";
    controls.engineChip()->setMenuOpen(false);
    EXPECT_EQ(controls.engineChip()->title(), QStringLiteral("kling-2"));
    // Chosen by name, the engine's own rules (up to 4 shots) apply.
    ControlsFixture::choose(controls.engineChip(), QStringLiteral("kling-2 · Recommended"));
    EXPECT_EQ(fixture.model->draft().model, QStringLiteral("kling-2"));
    fixture.settle();

    // isVisibleTo() asks whether the chip would show if the page did, so the result depends on the
    // page's own show and hide decisions and not on the state of the window.
    EXPECT_TRUE(controls.shapeChip()->isVisibleTo(&controls));
    EXPECT_TRUE(controls.lengthChip()->isVisibleTo(&controls));
    EXPECT_TRUE(controls.shotModeChip()->isVisibleTo(&controls)) << "the engine makes up to 4 shots";
    EXPECT_TRUE(controls.visibilityChip()->isVisibleTo(&controls));
    EXPECT_FALSE(controls.instrumentalChip()->isVisibleTo(&controls));
    // The first two rows are the duration values of the schema, 5 and 10, with the smaller one
    // ticked. The last row is not a length from the schema but the way to a film.
    EXPECT_EQ(ControlsFixture::rowTitles(controls.lengthChip()),
        (QStringList{"✓ 5 s", "10 s", QString::fromUtf8("Longer: make a film…")}));
    // The label joins the chosen length and the scripted price: 5 s from the schema and 12 from
    // the fixture.
    EXPECT_EQ(controls.createButton()->text(), QStringLiteral("Create · 5 s · 12 cr"));
    EXPECT_TRUE(controls.createButton()->isEnabled());

    // A photo-only engine: the draft needs a first frame, so the button stays off.
    ControlsFixture::choose(controls.engineChip(), QStringLiteral("veo-3"));
    EXPECT_EQ(fixture.model->draft().model, QStringLiteral("veo-3"));
    // Choosing an engine sets the tool as well as the model. Both engines belong to make_video, so
    // the tool name stays the same while the model changes.
    EXPECT_EQ(fixture.model->draft().toolName, QStringLiteral("make_video"));
    fixture.settle();
    EXPECT_FALSE(controls.createButton()->isEnabled());
    EXPECT_TRUE(controls.problemLabel()->isVisibleTo(&controls));

    // Multi-shot: the editor takes the prompt's place, the length goes; at 15 s another shot does nothing.
    ControlsFixture::choose(controls.engineChip(), QStringLiteral("kling-2 · Recommended"));
    ControlsFixture::choose(controls.shotModeChip(), QStringLiteral("Multi-shot"));
    fixture.settle();
    // Turning on multi-shot creates two shots of 5 s, hence "10 of 15 s" below. The first takes
    // over the prompt already written, so switching modes loses no text.
    ASSERT_EQ(fixture.model->draft().videoShots.size(), 2u);
    EXPECT_EQ(fixture.model->draft().videoShots[0].prompt, QStringLiteral("A lighthouse at dusk"));
    VideoShotsEditor *shots = controls.shotsEditor();
    EXPECT_TRUE(shots->isVisibleTo(&controls));
    EXPECT_FALSE(controls.promptField()->isVisibleTo(&controls));
    EXPECT_FALSE(controls.lengthChip()->isVisibleTo(&controls));
    EXPECT_EQ(shots->totalLabel()->text(), QStringLiteral("10 of 15 s"));
    // The third shot adds another 5 s and reaches the limit exactly: 5 + 5 + 5 = 15. A total equal
    // to the limit is allowed, but it leaves no room for a further shot, so the button turns off.
    shots->addButton()->click();
    drainControls();
    ASSERT_EQ(fixture.model->draft().videoShots.size(), 3u);
    EXPECT_EQ(shots->totalLabel()->text(), QStringLiteral("15 of 15 s"));
    EXPECT_FALSE(shots->addButton()->isEnabled());
    // A click on a disabled Qt button is ignored, so the count has to stay at three.
    shots->addButton()->click();
    drainControls();
    EXPECT_EQ(fixture.model->draft().videoShots.size(), 3u);
    // Lengthening a shot is not held back by the limit: 12 + 5 + 5 gives 22. The total is shown as
    // it is, and the create button is what refuses it.
    shots->secondsFields().front()->setValue(12);
    drainControls();
    EXPECT_EQ(shots->totalLabel()->text(), QStringLiteral("22 of 15 s"));
    EXPECT_FALSE(controls.createButton()->isEnabled()) << "the shots add up to more than 15 s";
}

// Shots made on an engine that takes them stay when the person picks one that makes a single shot: the editor and
// the shot chip stay, the page says why it cannot start, and "Single shot" is how they go.
TEST(CreateControlsWidget, ShotsStayOnAnEngineOfOneShotUntilSingleShotIsChosen)
{
    ControlsFixture fixture(CreationKind::video);
    fixture.connectTools({runsTool("make_video", kVideoTool)});
    fixture.settle();
    CreateControls &controls = *fixture.controls;
    ControlsFixture::choose(controls.engineChip(), QStringLiteral("kling-2 · Recommended"));
    ControlsFixture::choose(controls.shotModeChip(), QStringLiteral("Multi-shot"));
    fixture.settle();
    // A copy taken before the engine changes, so the later comparison covers the whole shots,
    // their prompts and seconds included, and not just how many there are.
    const std::vector<VideoShot> shots = fixture.model->draft().videoShots;
    ASSERT_EQ(shots.size(), 2u);

    ControlsFixture::choose(controls.engineChip(), QStringLiteral("veo-3"));
    fixture.settle();
    EXPECT_EQ(fixture.model->draft().videoShots, shots) << "the person's shots stay";
    EXPECT_TRUE(controls.shotsEditor()->isVisibleTo(&controls));
    EXPECT_EQ(controls.shotsEditor()->promptFields().size(), 2);
    EXPECT_TRUE(controls.shotModeChip()->isVisibleTo(&controls));
    EXPECT_EQ(controls.shotModeChip()->title(), QStringLiteral("Multi-shot"));
    // veo-3 also lacks its first frame at this point, but the shots are the problem named first.
    // The message about the picture appears at the end of the test, once the shots are gone.
    EXPECT_EQ(controls.problemLabel()->text(), QStringLiteral("This engine makes one shot at a time."));
    EXPECT_FALSE(controls.createButton()->isEnabled());

    ControlsFixture::choose(controls.shotModeChip(), QStringLiteral("Single shot"));
    fixture.settle();
    EXPECT_TRUE(fixture.model->draft().videoShots.empty());
    // The chip stayed for the sake of the shots in the draft. With none left and an engine of one
    // shot there is nothing to switch, so it goes, and the ordinary prompt field comes back.
    EXPECT_FALSE(controls.shotModeChip()->isVisibleTo(&controls)) << "this engine makes one shot";
    EXPECT_TRUE(controls.promptField()->isVisibleTo(&controls));
    EXPECT_EQ(controls.problemLabel()->text(), QStringLiteral("This engine animates a picture: add a first frame."));
}

// Follows the rows from the instrumental default to a sung track. Voice and lyrics rows depend on
// both the schema and the switch: they appear when the schema names them and the draft is not
// instrumental.
TEST(CreateControlsWidget, MusicRowsFollowTheSchemaAndTheInstrumentalSwitch)
{
    ControlsFixture fixture(CreationKind::music);
    fixture.connectTools({runsTool("make_music", kMusicTool)});
    fixture.settle();
    CreateControls &controls = *fixture.controls;
    // The starting point for everything below: a music draft begins as instrumental, so the click
    // further down turns the switch off, not on.
    ASSERT_TRUE(fixture.model->draft().instrumental);
    EXPECT_TRUE(controls.instrumentalChip()->isVisibleTo(&controls));
    EXPECT_TRUE(controls.musicPanel()->isVisibleTo(&controls));
    EXPECT_TRUE(controls.styleField()->isVisibleTo(&controls));
    EXPECT_FALSE(controls.voiceRow()->isVisibleTo(&controls));
    EXPECT_FALSE(controls.lyricsToggle()->isVisibleTo(&controls));
    EXPECT_FALSE(controls.shapeChip()->isVisibleTo(&controls));

    controls.instrumentalChip()->click();
    drainControls();
    EXPECT_FALSE(fixture.model->draft().instrumental);
    EXPECT_TRUE(controls.voiceRow()->isVisibleTo(&controls));
    QStringList voices;
    // The row holds one button more than the schema's two values: "Any" comes first and the labels
    // follow in enum order. Index 2 is therefore "Female voice", whose value is "f".
    for (ChipButton *button : controls.voiceButtons())
        voices.append(button->title());
    EXPECT_EQ(voices, (QStringList{"Any", "Male voice", "Female voice"}));
    controls.voiceButtons()[2]->click();
    drainControls();
    EXPECT_EQ(fixture.model->draft().vocalGender, QStringLiteral("f"));
    EXPECT_EQ(controls.lyricsToggle()->text(), QStringLiteral("Lyrics (optional)"));
    controls.lyricsToggle()->click();
    drainControls();
    controls.lyricsField()->setPlainText(QStringLiteral("The lamp is lit"));
    drainControls();
    EXPECT_EQ(fixture.model->draft().lyrics, QStringLiteral("The lamp is lit"));
    // The title drops "(optional)" once the draft holds lyrics, so it tells whether there is text
    // as well as opening the field.
    EXPECT_EQ(controls.lyricsToggle()->text(), QStringLiteral("Lyrics"));
    EXPECT_EQ(fixture.quoteCalls, 1) << "the music texts are not part of the price";

    // A schema whose properties are not an object hides the rows; what was typed stays in the draft.
    fixture.connectTools({runsTool("make_music", R"({"type":"object","properties":["style","lyrics"]})")});
    drainControls();
    EXPECT_FALSE(controls.musicPanel()->isVisibleTo(&controls));
    EXPECT_EQ(fixture.model->draft().lyrics, QStringLiteral("The lamp is lit"));
}

// Takes the price through its states in order: a failed request, a retry that succeeds, an answer
// with no amount, and a draft refused before pricing. The running call count shows which of these
// steps really ask the service.
TEST(CreateControlsWidget, AnUnreadablePriceShowsTheNoticeAndTryAgainAsksOnce)
{
    ControlsFixture fixture(CreationKind::image);
    // Set before the tool is connected, so that the very first request already fails.
    fixture.quoteFails = true;
    fixture.connectTools({runsTool("make_image", R"({"type":"object","properties":{"prompt":{},"confirm":{}}})")});
    fixture.settle();
    CreateControls &controls = *fixture.controls;
    EXPECT_EQ(fixture.quoteCalls, 1);
    EXPECT_TRUE(controls.priceNotice()->isVisibleTo(&controls));
    EXPECT_EQ(controls.createButton()->text(), QStringLiteral("Create"));
    EXPECT_FALSE(controls.createButton()->isEnabled()) << "an unknown price is never 0";

    // The key stays failed: redraws ask nothing until "Try again".
    fixture.editDraft([](GenerationDraft &draft) { draft.prompt = QStringLiteral("Another prompt"); });
    fixture.settle();
    EXPECT_EQ(fixture.quoteCalls, 1);
    fixture.quoteFails = false;
    fixture.price = 3;
    // The script is mended two lines earlier, but the page finds out only through this click. It
    // makes the second call, and the button goes from "Create" to "Create · 3 cr".
    controls.retryButton()->click();
    fixture.settle();
    EXPECT_EQ(fixture.quoteCalls, 2);
    EXPECT_FALSE(controls.priceNotice()->isVisibleTo(&controls));
    EXPECT_EQ(controls.createButton()->text(), QStringLiteral("Create · 3 cr"));

    // A price the engine does not name is unknown too.
    fixture.price.reset();
    // The shape belongs to what is priced, so a new shape asks again without "Try again", whereas
    // the prompt edit above did not. This third call succeeds with an empty answer and ends in the
    // same notice as a failure.
    ControlsFixture::choose(controls.shapeChip(), QStringLiteral("16:9"));
    fixture.settle();
    EXPECT_EQ(fixture.quoteCalls, 3);
    EXPECT_TRUE(controls.priceNotice()->isVisibleTo(&controls));

    // A refusal before the price is all the page says: no unknown price and no Try again beside it, which would ask
    // for the same refused draft; once it is mended, the notice is back.
    fixture.editDraft([](GenerationDraft &draft) { draft.negativePrompt = QStringLiteral("text, watermarks"); });
    fixture.settle();
    EXPECT_EQ(controls.problemLabel()->text(),
        QStringLiteral("This engine takes no “Avoid” words: remove them or choose another engine."));
    EXPECT_FALSE(controls.priceNotice()->isVisibleTo(&controls));
    fixture.editDraft([](GenerationDraft &draft) { draft.negativePrompt.clear(); });
    fixture.settle();
    EXPECT_TRUE(controls.problemLabel()->text().isEmpty());
    EXPECT_TRUE(controls.priceNotice()->isVisibleTo(&controls));
}

// The text of the failure decides which way out is offered: an offline provider leads to the
// provider manager, a spent budget to the spending settings, a timeout to the activity view, and a
// moderation refusal to no button at all. The same button serves every case, so the page must
// settle after each new state before the button is read or clicked.
TEST(CreateControlsWidget, AFailedRunOffersTheWayToFixItAndTheButtonGoesThere)
{
    ControlsFixture fixture(CreationKind::image);
    fixture.connectTools({runsTool("make_image", R"({"type":"object","properties":{"prompt":{},"confirm":{}}})")});
    fixture.settle();
    CreateControls &controls = *fixture.controls;
    AppModel &model = *fixture.model;
    // Uses the requests object already attached to the model and attaches one only when there is
    // none, so the page and the test look at the same object.
    ShellRequests *shell = ShellRequests::of(model) ? ShellRequests::of(model) : ShellRequests::attach(model);
    int settingsAsked = 0;
    QObject::connect(&model, &AppModel::settingsWindowRequested, [&] { ++settingsAsked; });

    model.setGenerationState(GenerationState::failed(QStringLiteral("The provider is offline")));
    fixture.settle();
    ASSERT_TRUE(controls.failureActionButton()->isVisibleTo(&controls));
    EXPECT_EQ(controls.failureActionButton()->text(), QStringLiteral("Reconnect"));
    EXPECT_EQ(controls.runLineDetail()->text(), QStringLiteral("The provider is offline"));
    controls.failureActionButton()->click();
    EXPECT_TRUE(shell->showingProviderManager());

    model.setGenerationState(GenerationState::failed(QStringLiteral("key budget exceeded")));
    fixture.settle();
    EXPECT_EQ(controls.failureActionButton()->text(), QStringLiteral("Open Spending limit"));
    EXPECT_EQ(controls.failureActionButton()->kind(), ButtonKind::primary);
    controls.failureActionButton()->click();
    // The window request is a signal while the tab is state on the model, so both are checked: one
    // request, and the tab it should open on.
    EXPECT_EQ(settingsAsked, 1);
    EXPECT_EQ(model.settingsTab(), QStringLiteral("spending"));

    model.setGenerationState(GenerationState::failed(QStringLiteral("The request timed out")));
    fixture.settle();
    // The serial is read just before the click and compared as one more, so the check does not
    // depend on how many requests the earlier steps made.
    const int requests = shell->toolRequestSerial();
    controls.failureActionButton()->click();
    EXPECT_EQ(shell->toolRequest(), AppTool::activity);
    EXPECT_EQ(shell->toolRequestSerial(), requests + 1);

    // A refusal nothing here fixes: its text, no button; a new run takes the notice away.
    model.setGenerationState(GenerationState::failed(QStringLiteral("Blocked by moderation")));
    fixture.settle();
    EXPECT_FALSE(controls.failureActionButton()->isVisibleTo(&controls));
    EXPECT_TRUE(controls.runLineDetail()->isVisibleTo(&controls));
    model.setGenerationState(GenerationState::idle());
    fixture.settle();
    EXPECT_FALSE(controls.runLine()->isVisibleTo(&controls));
}

// Sends real key and drop events to the page, so the event handling is covered along with the
// draft it changes. No tool is connected, which gives the state in which Return must do nothing.
TEST(CreateControlsWidget, ReturnCreatesOnlyWhenItCanShiftReturnAddsALineAndADropAttachesOnlyPictures)
{
    ControlsFixture fixture(CreationKind::image);
    CreateControls &controls = *fixture.controls;
    QPlainTextEdit *prompt = controls.promptField();
    // No engine yet: Return does nothing at all, not even a line.
    ASSERT_FALSE(canSubmit(controls.buttonInputs()));
    // The cursor is put inside a word, after "A l". If Return broke the line there, or
    // Shift+Return used the cursor, the break would show up in the middle of "lighthouse" and the
    // comparisons below would fail.
    QTextCursor middle = prompt->textCursor();
    middle.setPosition(3);
    prompt->setTextCursor(middle);
    QTest::keyClick(prompt, Qt::Key_Return);
    EXPECT_EQ(fixture.model->draft().prompt, QStringLiteral("A lighthouse at dusk"));
    QTest::keyClick(prompt, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(fixture.model->draft().prompt, QStringLiteral("A lighthouse at dusk\n")) << "the line goes to the end";

    // The folder and the picture in it are deleted when this object goes out of scope, so it has
    // to live until the dropped files have been judged.
    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("harbour.png"));
    QImage(8, 8, QImage::Format_RGB32).save(png);
    QMimeData data;
    // One drop carries a real picture and a PDF path that is never written to disk. The picture
    // has to be attached even though its neighbour is turned down.
    data.setUrls({QUrl::fromLocalFile(png), QUrl::fromLocalFile(folder.filePath(QStringLiteral("brief.pdf")))});
    // The events keep a pointer to the mime data and do not own it, so the data is declared before
    // them and outlives both.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&controls, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&controls, &drop);
    // Judged by their contents off the main thread first.
    ASSERT_TRUE(waitUntil([&] { return !controls.judgingAttachments(); }));
    fixture.settle();
    ASSERT_EQ(fixture.model->draft().references.size(), 1u);
    EXPECT_EQ(fixture.model->draft().references[0].url, QUrl::fromLocalFile(png));
    EXPECT_TRUE(controls.attachProblemLabel()->isVisibleTo(&controls));
    // The message has to name the file that was turned down, so the person can tell which of
    // several dropped files is meant.
    EXPECT_TRUE(controls.attachProblemLabel()->text().contains(QStringLiteral("brief.pdf")));
    ASSERT_EQ(controls.attachmentChips().size(), 1);
    EXPECT_TRUE(controls.attachmentStrip()->isVisibleTo(&controls));

    // The chip's remove takes that file away and nothing else.
    auto *remove = controls.attachmentChips().front()->findChild<QToolButton *>(QStringLiteral("CreateControls.attachment.remove"));
    ASSERT_NE(remove, nullptr);
    remove->click();
    fixture.settle();
    EXPECT_TRUE(fixture.model->draft().references.empty());
    EXPECT_TRUE(controls.attachmentChips().isEmpty());
    EXPECT_FALSE(controls.attachmentStrip()->isVisibleTo(&controls));
}

namespace {

// A desktop that refuses the program's notices.
class RefusingNotifier final : public Notifier {
public:
    QCoro::Task<bool> post(DesktopNotice) override { co_return false; }

protected:
    QCoro::Task<bool> checkAllowed() override { co_return false; }
};

} // namespace

TEST(CreateControlsWidget, TheNotificationsOffNoteShowsWhileWorkIsMadeAndStaysClosed)
{
    // The rule: every condition in turn keeps the note away.
    EXPECT_TRUE(showsNotificationsOffNote(true, false, false, true, false));
    // The third argument has three states: false means refused, true means allowed, and no value
    // means never asked. Only a refusal may bring the note. Each line here differs from the
    // showing case in a single argument, so a failure points at one condition.
    EXPECT_FALSE(showsNotificationsOffNote(false, false, false, true, false)) << "nothing of the kind being made";
    EXPECT_FALSE(showsNotificationsOffNote(true, true, false, true, false)) << "a ready notice is due";
    EXPECT_FALSE(showsNotificationsOffNote(true, false, std::nullopt, true, false)) << "never asked";
    EXPECT_FALSE(showsNotificationsOffNote(true, false, true, true, false)) << "allowed";
    EXPECT_FALSE(showsNotificationsOffNote(true, false, false, false, false)) << "the person turned ready notices off";
    EXPECT_FALSE(showsNotificationsOffNote(true, false, false, true, true)) << "closed";

    ControlsFixture fixture(CreationKind::image);
    auto notifier = std::make_shared<RefusingNotifier>();
    // Asks once, so that the refusal is known. Without this the notifier would still be in the
    // "never asked" state, which keeps the note away.
    run(notifier->ensureAllowed());
    // The controls were already built with the fixture, so the note can appear only because they
    // read the notifier from the environment when they redraw, not a copy taken at construction.
    const_cast<AppEnvironment &>(fixture.model->environment()).notifier = notifier;
    CreateControls &controls = *fixture.controls;
    fixture.settle();
    EXPECT_FALSE(controls.notificationsOffNote()->isVisibleTo(&controls)) << "nothing is being made";

    const PendingGeneration job = runsPendingJob(fixture.provider.id, CreationKind::image, "job-1");
    fixture.runs->addPendingGeneration(job);
    fixture.settle();
    ASSERT_TRUE(controls.notificationsOffNote()->isVisibleTo(&controls));
    controls.notificationsCloseButton()->click();
    fixture.settle();
    EXPECT_FALSE(controls.notificationsOffNote()->isVisibleTo(&controls));
    // The closing is stored in the defaults and not just in the widget. The fallback of false
    // means a missing key counts as not closed, so this passes only if the key was written.
    EXPECT_TRUE(fixture.environment.defaults->boolean(QString::fromLatin1(kNotificationsOffNoteClosedKey), false))
        << "kept for later runs";
}

// The Image and Video pages keep their prompt box on the rounded card, whose outline brightens while the prompt has
// the keyboard; the spotlight over the card names the page's own section and hint, once per section.
TEST(CreateControlsWidget, TheImageAndVideoPagesShowTheComposerCardAndItsSpotlight)
{
    // Every round builds a fresh fixture, so the count of one section's showings starts from that
    // fixture's own defaults.
    for (const CreationKind page : {CreationKind::image, CreationKind::video}) {
        SCOPED_TRACE(page == CreationKind::image ? "image" : "video");
        ControlsFixture fixture(page);
        CreateControls &controls = *fixture.controls;
        ComposerCard *card = controls.card();
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->isAncestorOf(controls.promptField()));
        EXPECT_TRUE(card->isAncestorOf(controls.createButton()));
        PromptSpotlight *spotlight = controls.spotlight();
        ASSERT_NE(spotlight, nullptr);
        EXPECT_EQ(spotlight->objectName(), QStringLiteral("CreateControls.spotlight"));
        EXPECT_EQ(spotlight->section(), page == CreationKind::image ? QStringLiteral("image") : QStringLiteral("video"));
        const QString key = spotlightDefaultsKey(spotlight->section());
        // Its first showing counts once and brings the bubble with the page's hint.
        ASSERT_TRUE(waitUntil([&] { return fixture.model->environment().defaults->value(key).toInt() >= 1; }, 10s))
            << fixture.model->environment().defaults->value(key).toString().toStdString();
        // The wait above accepts one or more, and this line then demands exactly one, so a showing
        // that is counted twice is caught.
        EXPECT_EQ(fixture.model->environment().defaults->value(key).toInt(), 1);
        const QList<QLabel *> texts = spotlight->bubble()->findChildren<QLabel *>();
        const QString hint = page == CreationKind::image ? QStringLiteral("Describe the picture here. The price is on the button")
                                                        : QStringLiteral("Describe the clip here, or add a picture to start from");
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](QLabel *label) { return label->text() == hint; }));
        // The ring lies along the card's own edge, not around the margins its shadow takes.
        QWidget *window = controls.window();
        SpotlightRing *ring = spotlight->ring();
        const QRectF shape = card->cardRect();
        // The ring and the card are separate widgets with their own coordinates, so both
        // rectangles are mapped to the window before they are compared. The card's inner shape is
        // used and not its widget size, which includes the shadow margins.
        EXPECT_EQ(QRect(ring->mapTo(window, ring->fieldRect().topLeft()), ring->fieldRect().size()),
            QRect(card->mapTo(window, shape.topLeft().toPoint()), shape.size().toSize()));
        saveUiScreenshot(*controls.window(), page == CreationKind::image ? QStringLiteral("CreateControls-card-image.dark")
                                                                         : QStringLiteral("CreateControls-card-video.dark"));

        // The outline, sampled on the card's top edge, with and without the keyboard in the prompt.
        const auto edge = [card] {
            // The card is painted anew for each sample. Positions are in logical units and the
            // picture is in device pixels, hence the ratio: with a top edge at 10 and a ratio of
            // 2, row 21 is read. The added half unit lands on the outline and not beside it.
            const QImage picture = card->grab().toImage();
            const QRectF shape = card->cardRect();
            return qGray(picture.pixel(int(shape.center().x() * picture.devicePixelRatio()),
                int((shape.top() + 0.5) * picture.devicePixelRatio())));
        };
        // Focus takes effect in an active window, so the window is activated before the prompt
        // asks for the keyboard.
        controls.window()->activateWindow();
        QApplication::setActiveWindow(controls.window());
        controls.promptField()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return card->showsFocus(); }, 5s));
        const int focused = edge();
        controls.promptField()->clearFocus();
        ASSERT_TRUE(waitUntil([&] { return !card->showsFocus(); }, 5s));
        const int resting = edge();
        EXPECT_NE(focused, resting) << "the outline changes with the keyboard";
        // Compares distances from the card's own fill, not raw brightness, so the check holds
        // whether the outline is lighter or darker than the card.
        EXPECT_GT(std::abs(focused - qGray(namedColor(NamedColor::appCard).rgb())),
            std::abs(resting - qGray(namedColor(NamedColor::appCard).rgb())))
            << "the focused outline stands out more from the card";
    }
    // The music page's prompt is its form's own: no card and no second ring here.
    ControlsFixture music(CreationKind::music);
    // Callers must expect null from both getters on the music page, since neither object is
    // created there.
    EXPECT_EQ(music.controls->card(), nullptr);
    EXPECT_EQ(music.controls->spotlight(), nullptr);
}

// The prompt's words read on the card in both appearances, in the one the page was built in and after a switch
// while it shows: the field lets the card's own fill through, and its text follows the appearance.
TEST(CreateControlsWidget, ThePromptReadsOnTheCardInBothAppearances)
{
    installApplicationUi(false);
    // The appearance is shared by the whole process. A destructor puts dark back even when an
    // assertion leaves the test early, so later tests do not inherit the light scheme.
    struct Restore {
        ~Restore() { Appearance::instance().setColorScheme(ColorScheme::dark); }
    } restore;
    for (const ColorScheme built : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(built);
        ControlsFixture fixture(CreationKind::image);
        CreateControls &controls = *fixture.controls;
        const ColorScheme other = built == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
        // Gives four pairings in all: each scheme as built, then the other one after a live switch
        // on the same widget. The second round catches colours that were fixed when the page was
        // made.
        for (const ColorScheme shown : {built, other}) {
            SCOPED_TRACE(std::string(built == ColorScheme::dark ? "built dark" : "built light")
                + (shown == ColorScheme::dark ? ", shown dark" : ", shown light"));
            Appearance::instance().setColorScheme(shown);
            drainControls();
            // One 32-bit format makes equal colours compare as equal pixel values, which the
            // counting below depends on.
            const QImage picture = controls.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const qreal scale = picture.devicePixelRatio();
            QWidget *words = controls.promptField()->viewport();
            // The viewport's place is found in logical units, then scaled to the device pixels of
            // the picture and clipped to it, so that rounding cannot send the loops past the edge.
            const QRect area = QRect(QPointF(QPointF(words->mapTo(&controls, QPoint(0, 0))) * scale).toPoint(),
                (QSizeF(words->size()) * scale).toSize()).intersected(picture.rect());
            ASSERT_FALSE(area.isEmpty());
            // Takes the card's colour for the scheme now shown, not the one the page was built in.
            const QColor card = namedColor(NamedColor::appCard, shown);
            std::map<QRgb, int> counts;
            double ink = 0;
            // QRect's bottom() and right() are the last row and column inside the rectangle, so
            // the loops include them.
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    ++counts[picture.pixel(x, y)];
                    ink = std::max(ink, contrastRatio(picture.pixelColor(x, y), card));
                }
            }
            // The commonest colour in the field is taken as its background, since the letters
            // cover far fewer pixels. The area was checked to be non-empty, so the map has at
            // least one entry to point at.
            const QRgb ground = std::max_element(counts.begin(), counts.end(),
                [](const auto &a, const auto &b) { return a.second < b.second; })->first;
            // Two equal colours have a contrast ratio of 1, so a limit of 1.05 means almost the
            // same colour: the card's fill must show through behind the words.
            EXPECT_LT(contrastRatio(QColor::fromRgb(ground), card), 1.05)
                << QColor::fromRgb(ground).name().toStdString() << " behind the words, the card " << card.name().toStdString();
            // The strongest contrast found anywhere in the field stands for the letters, because
            // their smoothed edges blend into the background and would pull an average down.
            EXPECT_GE(ink, 4.5) << "the words stand out from the card";
        }
    }
}

// A prompt past the program's limit, in any prompt field of a draft (the pasted megabyte on Image, the negative
// prompt, a shot, the lyrics), says so with its count under the field and can be neither priced nor started; at the
// limit it goes. The count shows only near the limit; a character outside the basic plane counts once.
TEST(CreateControlsWidget, APromptPastTheLimitSaysSoWithItsCountAndCannotStart)
{
    ControlsFixture fixture(CreationKind::image);
    // The schema lists negative_prompt on purpose. Without it the draft would be refused for
    // having "Avoid" words at all, and the length message could not be seen for that field.
    fixture.connectTools(
        {runsTool("make_image", R"({"type":"object","properties":{"prompt":{},"negative_prompt":{},"confirm":{}}})")});
    fixture.settle();
    CreateControls &controls = *fixture.controls;
    ASSERT_TRUE(canSubmit(controls.buttonInputs()));
    EXPECT_FALSE(controls.promptCountLabel()->isVisibleTo(&controls));

    const QString tooLong = QStringLiteral("The prompt is too long: %1 of 10,000 characters.");
    // A name for the failure trace and a function that writes a text into one field, so the same
    // checks run for every field in the list.
    struct Case {
        const char *name;
        std::function<void(GenerationDraft &, const QString &)> put;
    };
    const Case fields[] = {
        {"prompt", [](GenerationDraft &draft, const QString &text) { draft.prompt = text; }},
        {"negative prompt", [](GenerationDraft &draft, const QString &text) { draft.negativePrompt = text; }},
        {"lyrics", [](GenerationDraft &draft, const QString &text) { draft.lyrics = text; }},
        {"sound", [](GenerationDraft &draft, const QString &text) { draft.soundPrompt = text; }},
    };
    for (const Case &field : fields) {
        SCOPED_TRACE(field.name);
        // The ordinary prompt is restored first because the round before may have emptied it. The
        // order inside matters: in the "prompt" case the long text has to replace the ordinary
        // one, not be replaced by it.
        fixture.editDraft([&](GenerationDraft &draft) {
            draft.prompt = QStringLiteral("A lighthouse at dusk");
            field.put(draft, QString(kMaxPromptLength + 1, u'w'));
        });
        fixture.settle();
        EXPECT_EQ(controls.problemLabel()->text(), tooLong.arg(QStringLiteral("10,001")));
        EXPECT_FALSE(canSubmit(controls.buttonInputs()));
        EXPECT_FALSE(controls.createButton()->isEnabled());
        EXPECT_EQ(controls.promptCountLabel()->text(), QStringLiteral("10,001 / 10,000"));
        EXPECT_TRUE(controls.promptCountLabel()->isVisibleTo(&controls));
        // At the limit: counted, and it may go.
        fixture.editDraft([&](GenerationDraft &draft) { field.put(draft, QString(kMaxPromptLength, u'w')); });
        fixture.settle();
        EXPECT_TRUE(canSubmit(controls.buttonInputs()));
        EXPECT_EQ(controls.promptCountLabel()->text(), QStringLiteral("10,000 / 10,000"));
        // Empties the field so that its long text does not affect the count in the next round.
        fixture.editDraft([&](GenerationDraft &draft) { field.put(draft, QString()); });
    }

    // A shot of a multi-shot clip is a prompt field too.
    fixture.editDraft([](GenerationDraft &draft) {
        draft.prompt = QStringLiteral("A lighthouse at dusk");
        VideoShot shot;
        shot.prompt = QString(kMaxPromptLength + 5, u's');
        shot.seconds = 3;
        draft.videoShots = {shot};
    });
    // Asks the validation directly instead of going through the page. The draft's own prompt is
    // short, so the 10,005 in the message can only come from the shot.
    EXPECT_EQ(fixture.runs->validateDraft(), tooLong.arg(QStringLiteral("10,005")));
    fixture.editDraft([](GenerationDraft &draft) { draft.videoShots.clear(); });

    // Pasted into the field: a megabyte of words. Return starts nothing.
    QPlainTextEdit *prompt = controls.promptField();
    prompt->setFocus();
    // "harbour " has 8 characters, and 8 × 131,072 makes 1,048,576, the figure in the message. The
    // draft keeps the whole text: it is refused, not cut to the limit.
    prompt->setPlainText(QStringLiteral("harbour ").repeated(128 * 1024));
    fixture.settle();
    EXPECT_EQ(fixture.model->draft().prompt.size(), 1024 * 1024);
    EXPECT_EQ(controls.problemLabel()->text(), tooLong.arg(QStringLiteral("1,048,576")));
    QTest::keyClick(prompt, Qt::Key_Return);
    fixture.settle();
    // The keyboard has to respect the same refusal as the button. The page settles first, so a run
    // that started late would be seen here.
    EXPECT_FALSE(fixture.model->generationState().isBusy()) << "nothing prepared, priced or run";
    EXPECT_FALSE(controls.createButton()->isEnabled());

    // Characters, not code units: a picture sign outside the basic plane is one.
    EXPECT_EQ(promptLength(QStringLiteral("a\U0001F30A b")), 4);
    // The count is absent one character below the threshold and appears exactly at it, at 8,000.
    // Above, the sign takes two code units in a QString but adds one to the length, so that text
    // counts as 4 and not 5.
    EXPECT_EQ(promptCountText(kPromptCountFrom - 1, QStringLiteral("en")), std::nullopt);
    EXPECT_EQ(promptCountText(kPromptCountFrom, QStringLiteral("en")), QStringLiteral("8,000 / 10,000"));
}

TEST(CreateControlsWidget, EachPageShowsOnlyItsOwnRunAndNotTheStoryboardsWork)
{
    // The storyboard's work (a scene's frame or clip) and another page's run, each with its line: the page shows
    // neither as its own (no line, no "Creating"), yet starts nothing while one runs; its own run it shows.
    ControlsFixture fixture(CreationKind::image);
    fixture.connectTools({runsTool("make_image", R"({"type":"object","properties":{"prompt":{},"confirm":{}}})")});
    fixture.settle();
    CreateControls &controls = *fixture.controls;
    AppModel &model = *fixture.model;
    ASSERT_EQ(controls.createButton()->text(), QStringLiteral("Create · 12 cr"));

    // An owner without a value stands for work of the storyboard; otherwise it is the page that
    // started the run. The last field says whether the Image page should present the state as its
    // own, which is so for the two cases owned by the image kind.
    const struct {
        const char *name;
        std::optional<CreationKind> owner;
        GenerationState state;
        bool shown;
    } cases[] = {
        {"the scene's frame refused", std::nullopt, GenerationState::failed(QStringLiteral("Vemaris refused the request.")), false},
        {"the scene's clip starting", std::nullopt, GenerationState::running(QStringLiteral("Starting: Video")), false},
        {"the Video page's run failing", CreationKind::video, GenerationState::failed(QStringLiteral("The provider is offline")), false},
        {"the Video page's run", CreationKind::video, GenerationState::running(QStringLiteral("Starting: Video")), false},
        {"the page's own failure", CreationKind::image, GenerationState::failed(QStringLiteral("The provider is offline")), true},
        {"the page's own run", CreationKind::image, GenerationState::running(QStringLiteral("Starting: Image")), true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The owner is set before the state, so the page does not meet the new state under the
        // owner of the case before.
        model.setGenerationOwner(testCase.owner);
        model.setGenerationState(testCase.state);
        fixture.settle();
        const bool busy = testCase.state.isBusy();
        if (testCase.state.which == GenerationState::Case::failed) {
            EXPECT_EQ(controls.runLine()->isVisibleTo(&controls), testCase.shown);
            // Visibility and text are joined into one condition, so a detail line that is hidden,
            // or that shows other words, counts as not shown.
            EXPECT_EQ(controls.runLineDetail()->isVisibleTo(&controls) && controls.runLineDetail()->text() == testCase.state.text,
                testCase.shown)
                << controls.runLineDetail()->text().toStdString();
        }
        EXPECT_EQ(controls.createButton()->text() == QStringLiteral("Creating"), testCase.shown && busy)
            << controls.createButton()->text().toStdString();
        // This depends on busy alone: a failure, whoever owns it, leaves the button enabled, and a
        // run, whoever owns it, turns it off.
        EXPECT_EQ(controls.createButton()->isEnabled(), !busy) << "one run at a time, the page's or not";
        if (busy && !testCase.shown) {
            // Greyed, it says why, never the other run's words as the page's own.
            const QString why = testCase.owner
                ? QStringLiteral("Another page’s work is being made: Create can start once it is done.")
                : QStringLiteral("A scene of a film is being made: Create can start once it is done.");
            EXPECT_EQ(controls.createButton()->toolTip(), why);
            EXPECT_TRUE(controls.runLine()->isVisibleTo(&controls));
            EXPECT_EQ(controls.runLineLabel()->text(), why);
        }
        // Returning to idle has to clear the line and enable the button again, even though the
        // owner is still set. It also gives the next case a clean start.
        model.setGenerationState(GenerationState::idle());
        fixture.settle();
        EXPECT_FALSE(controls.runLine()->isVisibleTo(&controls));
        EXPECT_TRUE(controls.createButton()->isEnabled());
    }
}
