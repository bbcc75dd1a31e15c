// What the person left on the Create page stays theirs in the program: a scene of the seeded film rendered through a
// second connected service leaves the Image page's words, picture, engine and shape, the service the program works
// with and the films list as they were, while the render waits for its price and after it is made; and each page's
// words and pictures come back on it after a visit to another page.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/create/studio/ComposerRules.h"
#include "Tessary/create/studio/ComposerView.h"
#include "Tessary/create/studio/StudioView.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/DraftEdit.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/SettingsKeys.h"

#include "tests/app/MenuBarAction.h"
#include "tests/support/ScriptedFileChooser.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QImage>
#include <QJsonArray>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

const QString kLighthouseFilm = QStringLiteral("6789a1c0f1e2d3c4b5a69788");

// The confirmed calls of a tool the stand-in received, in order.
std::vector<QJsonObject> confirmedCalls(const QAService &service, const char *tool)
{
    std::vector<QJsonObject> calls;
    for (const auto &entry : service.log(0, QStringLiteral("/mcp"))) {
        const QJsonObject body = QJsonDocument::fromJson(entry.body).object();
        const QJsonObject params = body.value(QStringLiteral("params")).toObject();
        const QJsonObject arguments = params.value(QStringLiteral("arguments")).toObject();
        if (body.value(QStringLiteral("method")).toString() == QLatin1String("tools/call")
            && params.value(QStringLiteral("name")).toString() == QLatin1String(tool)
            && arguments.value(QStringLiteral("confirm")) == QJsonValue(true))
            calls.push_back(arguments);
    }
    return calls;
}

// A file chooser that answers with one picture, "poster.png", written into `pictures`; none when it cannot be written.
std::shared_ptr<ScriptedFileChooser> posterChooser(const QTemporaryDir &pictures)
{
    const QString poster = pictures.path() + QStringLiteral("/poster.png");
    QImage shape(16, 16, QImage::Format_RGB32);
    shape.fill(Qt::yellow);
    if (!shape.save(poster))
        return nullptr;
    auto chooser = std::make_shared<ScriptedFileChooser>();
    chooser->fileListAnswers.push_back(QStringList{poster});
    return chooser;
}

// Connects the chosen service with the stand-in's key.
void connectWithTheStandInsKey(ProgramOnStandIn &standIn)
{
    AppModel &model = *standIn.program->model();
    MCPStoredCredential key;
    key.secret = standIn.service.key();
    run(ProviderConnections::of(model)->connect(model.selectedProviderID(), key, true, true));
}

// The program started on the stand-in's served generation routing, signed in and shown, the usage question over its
// window answered; none when it could not show signed in.
MainWindow *startSignedIn(ProgramOnStandIn &standIn)
{
    AppModel &model = *standIn.program->model();
    useServedGenerationRouting(model, standIn.service);
    connectWithTheStandInsKey(standIn);
    if (!standIn.showSignedIn())
        return nullptr;
    MainWindow &window = standIn.program->window();
    if (auto *consent = window.findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    return &window;
}

// The shown Create page of `kind` once the events already posted (the pages' queued refreshes) have run.
CreateControls *shownCreatePage(MainWindow &window, CreationKind kind)
{
    CreateControls *shown = nullptr;
    waitUntil([&] {
        QWidget *detail = window.root().detail();
        for (CreateControls *each : detail ? detail->findChildren<CreateControls *>() : QList<CreateControls *>()) {
            if (each->isVisible() && each->page() == kind)
                shown = each;
        }
        return shown != nullptr;
    }, std::chrono::seconds(10));
    bool settled = false;
    QTimer::singleShot(0, [&settled] { settled = true; });
    waitUntil([&] { return settled; });
    return shown;
}

// The calls of a generation tool the stand-in received that ask a price (no confirm), in order.
std::vector<QJsonObject> pricedCalls(const QAService &service, const QString &tool)
{
    std::vector<QJsonObject> calls;
    for (const auto &entry : service.log(0, QStringLiteral("/mcp"))) {
        const QJsonObject body = QJsonDocument::fromJson(entry.body).object();
        const QJsonObject params = body.value(QStringLiteral("params")).toObject();
        const QJsonObject arguments = params.value(QStringLiteral("arguments")).toObject();
        if (body.value(QStringLiteral("method")).toString() == QLatin1String("tools/call")
            && params.value(QStringLiteral("name")).toString() == tool
            && arguments.value(QStringLiteral("confirm")) != QJsonValue(true))
            calls.push_back(arguments);
    }
    return calls;
}

// The quote confirmation while it is over the window.
QuoteConfirmationView *shownConfirmation(MainWindow &window)
{
    for (QuoteConfirmationView *view : window.findChildren<QuoteConfirmationView *>()) {
        if (view->isVisible())
            return view;
    }
    return nullptr;
}

// Keys as the desktop gives them to the window in front (in front again once a sheet over it went), where the menus'
// shortcuts take them.
void pressKeys(MainWindow &window, const QKeySequence &keys)
{
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        ADD_FAILURE() << "the window is not in front";
    QTest::keySequence(window.windowHandle(), keys);
}

// What the person left on a Create page, and the tool its Create calls.
struct PageLeft {
    CreationKind kind;
    AppTool tool;
    const char *toolName;
    const char *engine;
    const char *model;
    const char *shape;
    const char *words;
    const char *avoid;
};

} // namespace

// Every way between two Create pages (the top bar's Back and Forward, Ctrl+[ and Ctrl+], the Go menu's shortcuts;
// the sidebar's road sets the pages apart) shows the page reached with its own draft: its kind, engine, shape, words to avoid and words in
// the draft and on the page, and a press of Create asks the price of that page's own kind at the wire, with its
// engine, shape and words. Neither page's words move to the other.
TEST(CreatePageKeptProgramService, EveryWayBetweenTwoPagesShowsAndPricesEachPagesOwnDraft)
{
    ProgramOnStandIn::Setup setup;
    setup.scenario = {{QStringLiteral("rawGenerationTools"), true}, {QStringLiteral("generationPrice"), 8}};
    ProgramOnStandIn standIn(setup);
    AppModel &model = *standIn.program->model();
    useServedGenerationRouting(model, standIn.service);
    connectWithTheStandInsKey(standIn);
    // Started as main() starts it, with its menus.
    ASSERT_TRUE(standIn.showSignedIn());
    MainWindow &window = standIn.program->window();
    // The usage question over the window is answered first, so that the keys reach the window.
    if (auto *consent = window.findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    RootNavigator &navigator = window.root().navigator();

    const PageLeft image{CreationKind::image, AppTool::image, "generate_image", "Flux Pro", "flux-pro", "9:16",
        "My poster: a blue bicycle against a yellow wall", "blur"};
    const PageLeft video{CreationKind::video, AppTool::video, "generate_video", "Kling 2.6", "kling-2.6", "16:9",
        "A slow pan across the harbour at dawn", ""};
    for (const PageLeft &page : {image, video}) {
        SCOPED_TRACE(rawValue(page.kind).toStdString());
        navigator.open(page.tool);
        CreateControls *controls = shownCreatePage(window, page.kind);
        ASSERT_NE(controls, nullptr);
        controls->promptField()->setFocus();
        QTest::keyClicks(controls->promptField(), QString::fromUtf8(page.words));
        ASSERT_TRUE(chooseChipRow(controls->engineChip(), QString::fromUtf8(page.engine)));
        ASSERT_TRUE(chooseChipRow(controls->shapeChip(), QString::fromUtf8(page.shape)));
        editModelDraft(model, [&](GenerationDraft &draft) { draft.negativePrompt = QString::fromUtf8(page.avoid); });
        ASSERT_EQ(model.draft().model, QString::fromUtf8(page.model));
        ASSERT_EQ(model.draft().aspectRatio, QString::fromUtf8(page.shape));
    }

    // The page reached reads as it was left, and its Create asks the price of its own kind with its own settings.
    const auto reads = [&](const PageLeft &page) {
        SCOPED_TRACE(rawValue(page.kind).toStdString());
        CreateControls *controls = shownCreatePage(window, page.kind);
        ASSERT_NE(controls, nullptr);
        EXPECT_EQ(model.draft().kind, page.kind);
        EXPECT_EQ(model.draft().model, QString::fromUtf8(page.model));
        EXPECT_EQ(model.draft().aspectRatio, QString::fromUtf8(page.shape));
        EXPECT_EQ(model.draft().negativePrompt, QString::fromUtf8(page.avoid));
        EXPECT_EQ(model.draft().prompt, QString::fromUtf8(page.words));
        EXPECT_EQ(controls->promptField()->toPlainText(), QString::fromUtf8(page.words));
        EXPECT_EQ(controls->engineChip()->title(), QString::fromUtf8(page.engine));
        EXPECT_EQ(controls->shapeChip()->title(), QString::fromUtf8(page.shape));
        ASSERT_TRUE(waitUntil([&] {
            return controls->createButton()->isEnabled() && controls->createButton()->text().endsWith(QStringLiteral("8 cr"));
        }, std::chrono::seconds(20))) << controls->createButton()->text().toStdString();

        // The press: the run's own price, asked with the words, goes to this page's tool; the question is declined.
        const QString otherTool = QString::fromUtf8(page.kind == CreationKind::image ? video.toolName : image.toolName);
        const std::size_t others = pricedCalls(standIn.service, otherTool).size();
        const std::size_t before = pricedCalls(standIn.service, QString::fromUtf8(page.toolName)).size();
        controls->createButton()->click();
        QuoteConfirmationView *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = shownConfirmation(window)) != nullptr; }, std::chrono::seconds(20)));
        const std::vector<QJsonObject> asked = pricedCalls(standIn.service, QString::fromUtf8(page.toolName));
        ASSERT_GT(asked.size(), before);
        const QJsonObject &call = asked.back();
        EXPECT_EQ(call.value(QStringLiteral("model")).toString(), QString::fromUtf8(page.model));
        EXPECT_EQ(call.value(QStringLiteral("aspect_ratio")).toString(), QString::fromUtf8(page.shape));
        EXPECT_EQ(call.value(page.kind == CreationKind::video ? QStringLiteral("text_prompt") : QStringLiteral("prompt")).toString(),
            QString::fromUtf8(page.words));
        EXPECT_EQ(pricedCalls(standIn.service, otherTool).size(), others) << "nothing asked of the other page's tool";
        sheet->cancel();
        ASSERT_TRUE(waitUntil([&] { return shownConfirmation(window) == nullptr && !model.showingQuote(); },
            std::chrono::seconds(10)));
    };

    const struct Way {
        const char *name;
        std::function<void()> toImage;
        std::function<void()> toVideo;
    } ways[] = {
        {"the top bar's Back and Forward",
            [&] { QTest::mouseClick(window.findChild<QAbstractButton *>(QStringLiteral("topBar.back")), Qt::LeftButton); },
            [&] { QTest::mouseClick(window.findChild<QAbstractButton *>(QStringLiteral("topBar.forward")), Qt::LeftButton); }},
        {"the Go menu's shortcuts", [&] { pressKeys(window, menuBarAction(window, QStringLiteral("go.image"))->shortcut()); },
            [&] { pressKeys(window, menuBarAction(window, QStringLiteral("go.video"))->shortcut()); }},
        {"Ctrl+[ and Ctrl+]", [&] { pressKeys(window, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)); },
            [&] { pressKeys(window, QKeySequence(Qt::CTRL | Qt::Key_BracketRight)); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_EQ(window.root().detailID(), QStringLiteral("video"));
        way.toImage();
        ASSERT_TRUE(waitUntil([&] { return window.root().detailID() == u"image"; }, std::chrono::seconds(5)));
        ASSERT_NO_FATAL_FAILURE(reads(image));
        way.toVideo();
        ASSERT_TRUE(waitUntil([&] { return window.root().detailID() == u"video"; }, std::chrono::seconds(5)));
        ASSERT_NO_FATAL_FAILURE(reads(video));
    }
    EXPECT_EQ(standIn.shown("/__generation").value(QStringLiteral("totalCharges")).toInt(-1), 0) << "nothing was charged";
}

// Each Create page's engine and shape come back after a relaunch, the picture page's as the clip page's: on the page,
// in the settings file and in the price its first visit asks at the wire; the launch empties no stored choice.
TEST(CreatePageKeptProgramService, EachPagesEngineAndShapeComeBackAfterARelaunch)
{
    ProgramOnStandIn::Setup setup;
    setup.scenario = {{QStringLiteral("rawGenerationTools"), true}, {QStringLiteral("generationPrice"), 8}};
    setup.standInID = QUuid::createUuid();
    ProgramOnStandIn standIn(setup);
    const auto start = [&] { return startSignedIn(standIn); };
    MainWindow *window = start();
    ASSERT_NE(window, nullptr);

    const struct Page {
        CreationKind kind;
        AppTool tool;
        const char *toolName;
        const char *engine;
        const char *model;
        const char *shape;
    } pages[] = {{CreationKind::image, AppTool::image, "generate_image", "Flux Pro", "flux-pro", "9:16"},
        {CreationKind::video, AppTool::video, "generate_video", "Veo 3", "veo-3", "9:16"}};
    for (const Page &page : pages) {
        SCOPED_TRACE(rawValue(page.kind).toStdString());
        window->root().navigator().open(page.tool);
        CreateControls *controls = shownCreatePage(*window, page.kind);
        ASSERT_NE(controls, nullptr);
        ASSERT_TRUE(chooseChipRow(controls->engineChip(), QString::fromUtf8(page.engine)));
        ASSERT_TRUE(chooseChipRow(controls->shapeChip(), QString::fromUtf8(page.shape)));
        ASSERT_EQ(standIn.program->model()->draft().model, QString::fromUtf8(page.model));
    }
    // The person leaves the program on the picture page, the page it starts on again.
    window->root().navigator().open(AppTool::image);
    ASSERT_NE(shownCreatePage(*window, CreationKind::image), nullptr);

    standIn.relaunch(setup);
    window = start();
    ASSERT_NE(window, nullptr);
    AppModel &model = *standIn.program->model();
    const Defaults &defaults = *model.environment().defaults;
    for (const Page &page : {pages[0], pages[1], pages[0]}) {
        SCOPED_TRACE(rawValue(page.kind).toStdString() + " after the relaunch");
        const std::size_t asked = pricedCalls(standIn.service, QString::fromUtf8(page.toolName)).size();
        window->root().navigator().open(page.tool);
        CreateControls *controls = shownCreatePage(*window, page.kind);
        ASSERT_NE(controls, nullptr);
        EXPECT_EQ(model.draft().kind, page.kind);
        EXPECT_EQ(model.draft().model, QString::fromUtf8(page.model));
        EXPECT_EQ(model.draft().aspectRatio, QString::fromUtf8(page.shape));
        EXPECT_EQ(controls->engineChip()->title(), QString::fromUtf8(page.engine));
        EXPECT_TRUE(waitUntil([&] { return controls->createButton()->text().endsWith(QStringLiteral("8 cr")); },
            std::chrono::seconds(20))) << controls->createButton()->text().toStdString();
        const std::vector<QJsonObject> priced = pricedCalls(standIn.service, QString::fromUtf8(page.toolName));
        if (priced.size() > asked) {
            EXPECT_EQ(priced.back().value(QStringLiteral("model")).toString(), QString::fromUtf8(page.model));
            EXPECT_EQ(priced.back().value(QStringLiteral("aspect_ratio")).toString(), QString::fromUtf8(page.shape));
        } else {
            EXPECT_NE(&page, &pages[0]) << "the picture page's first visit after the relaunch asks its price";
        }
        EXPECT_EQ(defaults.string(QStringLiteral("create.page.") + rawValue(page.kind) + QStringLiteral(".model")),
            QString::fromUtf8(page.model));
    }
}

// A page whose engine is a second service's comes back with it after a relaunch. The launch chooses the first service
// again; once the second one is connected, the Image page has that engine and its service back, on the page, in the
// settings file (never rewritten meanwhile with the engine the page took by itself) and in the first price it asks.
TEST(CreatePageKeptProgramService, AnotherServicesEngineComesBackOnItsPageAfterARelaunch)
{
    ProgramOnStandIn::Setup setup;
    setup.scenario = {{QStringLiteral("rawGenerationTools"), true}, {QStringLiteral("generationPrice"), 8}};
    setup.standInID = QUuid::createUuid();
    ProgramOnStandIn standIn(setup);
    const auto start = [&] { return startSignedIn(standIn); };
    MainWindow *window = start();
    ASSERT_NE(window, nullptr);
    const MCPProvider pictures = standIn.connectService(QStringLiteral("Pictures"), "/pictures-mcp");
    ASSERT_TRUE(standIn.program->model()->hasClient(pictures.id));
    // Kept in the list of services, as the connection sheet keeps a service the person adds.
    ProviderConnections::of(*standIn.program->model())->saveProviders();
    window->root().navigator().open(AppTool::image);
    CreateControls *controls = shownCreatePage(*window, CreationKind::image);
    ASSERT_NE(controls, nullptr);
    ASSERT_TRUE(chooseChipRow(controls->engineChip(), QStringLiteral("Dream 1"))
        || chooseChipRow(controls->engineChip(), QStringLiteral("dream-1")));
    // A shape the other service's tool takes.
    ASSERT_TRUE(chooseChipRow(controls->shapeChip(), QStringLiteral("1:1")));
    ASSERT_EQ(standIn.program->model()->draft().model, QStringLiteral("dream-1"));
    ASSERT_EQ(standIn.program->model()->selectedProviderID(), pictures.id);
    ASSERT_TRUE(waitUntil([&] { return controls->engineChip()->title() != u"Imagen 4"; }));
    const QString engine = controls->engineChip()->title();

    standIn.relaunch(setup);
    window = start();
    ASSERT_NE(window, nullptr);
    AppModel &model = *standIn.program->model();
    const Defaults &defaults = *model.environment().defaults;
    ASSERT_NE(model.provider(pictures.id), nullptr) << "the second service is kept";
    ASSERT_NE(model.selectedProviderID(), pictures.id) << "the launch chose the first service";
    window->root().navigator().open(AppTool::image);
    controls = shownCreatePage(*window, CreationKind::image);
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(defaults.string(QStringLiteral("create.page.Image.model")), QStringLiteral("dream-1"))
        << "the stored engine waits for its service";

    // The second service connects, as the launch connects the services it keeps.
    MCPStoredCredential key;
    key.secret = standIn.service.key();
    run(ProviderConnections::of(model)->connect(pictures.id, key, true));
    ASSERT_TRUE(waitUntil([&] { return model.draft().model == u"dream-1"; }, std::chrono::seconds(20)))
        << model.draft().model.toStdString();
    EXPECT_EQ(model.draft().kind, CreationKind::image);
    EXPECT_EQ(model.draft().aspectRatio, QStringLiteral("1:1"));
    EXPECT_EQ(model.selectedProviderID(), pictures.id);
    EXPECT_TRUE(waitUntil([&] { return controls->engineChip()->title() == engine; }))
        << controls->engineChip()->title().toStdString();
    EXPECT_EQ(defaults.string(QStringLiteral("create.page.Image.model")), QStringLiteral("dream-1"));
    EXPECT_EQ(QUuid::fromString(defaults.string(QStringLiteral("create.page.Image.service"))), pictures.id);
    controls->promptField()->setFocus();
    QTest::keyClicks(controls->promptField(), QStringLiteral("A lighthouse keeper's cat"));
    ASSERT_TRUE(waitUntil([&] { return controls->createButton()->text().endsWith(QStringLiteral("3 cr")); },
        std::chrono::seconds(20))) << controls->createButton()->text().toStdString();
    const QJsonArray asked = standIn.shown("/__pictures").value(QStringLiteral("calls")).toArray();
    ASSERT_FALSE(asked.isEmpty());
    const QJsonObject last = asked.last()[QStringLiteral("arguments")].toObject();
    EXPECT_EQ(last.value(QStringLiteral("model")), QJsonValue(QStringLiteral("dream-1")));
    EXPECT_EQ(last.value(QStringLiteral("confirm")), QJsonValue(false));
}

// On the compact Create screen, pressing the kind already shown changes nothing: a click and each of its accessible
// actions leave the page's chips, its draft, its price and its stored settings as the person left them, and the
// kind stays the chosen one.
TEST(CreatePageKeptProgramService, TheCompactScreensKindAlreadyShownChangesNothingWhenPressed)
{
    ProgramOnStandIn::Setup setup;
    setup.scenario = {{QStringLiteral("rawGenerationTools"), true}, {QStringLiteral("generationPrice"), 8}};
    setup.environment = [](AppEnvironment &environment) {
        environment.defaults->setValue(QString::fromLatin1(kCompactCreateScreenKey), true);
    };
    ProgramOnStandIn standIn(setup);
    AppModel &model = *standIn.program->model();
    useServedGenerationRouting(model, standIn.service);
    // The kinds the compact screen offers.
    TessaryRemoteConfiguration document = model.configuration();
    document.ui.enabledCreationKinds = {CreationKind::image, CreationKind::video, CreationKind::music};
    model.setConfiguration(document);
    connectWithTheStandInsKey(standIn);
    ASSERT_TRUE(standIn.showSignedIn());
    MainWindow &window = standIn.program->window();
    if (auto *consent = window.findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    GenerationRuns *runs = GenerationRuns::of(model);
    const Defaults &defaults = *model.environment().defaults;

    const struct Page {
        CreationKind kind;
        AppTool tool;
        const char *toolName;
        const char *model;
        const char *shape;
        std::optional<qint64> seconds;
    } pages[] = {{CreationKind::video, AppTool::video, "generate_video", "kling-2.6", "1:1", 5},
        {CreationKind::image, AppTool::image, "generate_image", "flux-pro", "9:16", std::nullopt}};
    for (const Page &page : pages) {
        SCOPED_TRACE(rawValue(page.kind).toStdString());
        window.root().navigator().open(page.tool);
        StudioView *studio = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            studio = qobject_cast<StudioView *>(window.root().detail());
            return studio && studio->isVisible() && model.draft().kind == page.kind;
        }, std::chrono::seconds(10)));
        ComposerView *composer = studio->composer();
        ASSERT_NE(composer, nullptr);
        // What the person left on the page: an engine, a shape and a length of their own, and words.
        runs->selectSource(model.selectedProviderID(), QString::fromLatin1(page.toolName), QString::fromLatin1(page.model));
        editModelDraft(model, [&](GenerationDraft &draft) {
            draft.aspectRatio = QString::fromLatin1(page.shape);
            if (page.seconds)
                draft.durationSeconds = *page.seconds;
            draft.prompt = QStringLiteral("Lanterns drifting over a quiet harbour");
        });
        ASSERT_EQ(model.draft().model, QString::fromLatin1(page.model));
        ASSERT_TRUE(waitUntil([&] {
            return composer->generateButton()->isEnabled() && composer->generateButton()->text().endsWith(QStringLiteral("8 cr"));
        }, std::chrono::seconds(20))) << composer->generateButton()->text().toStdString();
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *button : studio->kindButtons()) {
            if (button->property("kind").toInt() == int(page.kind))
                chosen = button;
        }
        ASSERT_NE(chosen, nullptr);
        ASSERT_TRUE(chosen->isChecked());

        const auto chipTitles = [&] {
            QStringList titles;
            for (const RailControl control : composer->railShown()) {
                if (ChipButton *chip = composer->railChip(control))
                    titles << chip->title();
            }
            return titles;
        };
        const auto stored = [&] {
            QStringList values;
            for (const char *setting : {"service", "tool", "model", "shape", "avoid"})
                values << defaults.string(QStringLiteral("create.page.") + rawValue(page.kind) + u'.' + QLatin1String(setting));
            return values;
        };
        const GenerationDraft draft = model.draft();
        const QStringList chips = chipTitles();
        const QStringList settings = stored();
        const QString price = composer->generateButton()->text();
        ASSERT_EQ(settings[2], QString::fromLatin1(page.model));

        std::vector<std::pair<QString, std::function<void()>>> presses{
            {QStringLiteral("a click"), [&] { QTest::mouseClick(chosen, Qt::LeftButton); }}};
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(chosen);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        const QStringList actions = accessible->actionInterface()->actionNames();
        ASSERT_FALSE(actions.isEmpty());
        for (const QString &action : actions)
            presses.emplace_back(action, [accessible, action] { accessible->actionInterface()->doAction(action); });
        // A press is done once the button said it was pressed (an accessible press clicks after a pause).
        int pressed = 0;
        const QMetaObject::Connection clicked = QObject::connect(chosen, &QAbstractButton::clicked, [&] { ++pressed; });
        const QMetaObject::Connection toggled = QObject::connect(chosen, &QAbstractButton::toggled, [&] { ++pressed; });
        for (const auto &[way, press] : presses) {
            SCOPED_TRACE(way.toStdString());
            const int before = pressed;
            press();
            ASSERT_TRUE(waitUntil([&] { return pressed > before; }, std::chrono::seconds(5)));
            bool settled = false;
            QTimer::singleShot(0, [&settled] { settled = true; });
            waitUntil([&] { return settled; });
            EXPECT_EQ(model.draft(), draft);
            EXPECT_EQ(chipTitles(), chips);
            EXPECT_EQ(stored(), settings);
            EXPECT_EQ(composer->generateButton()->text(), price);
            EXPECT_TRUE(chosen->isChecked()) << "the kind shown stays the chosen one";
        }
        QObject::disconnect(clicked);
        QObject::disconnect(toggled);
    }
}

// Each Create page keeps what the person left on it: the Image page's words and picture and the Video page's words
// come back, in the field and in the draft, after the other page was shown, and neither page gets the other's.
TEST(CreatePageKeptProgramService, EachCreatePageGetsItsOwnWordsAndPictureBackAfterTheOtherWasShown)
{
    QTemporaryDir pictures;
    const std::shared_ptr<ScriptedFileChooser> chooser = posterChooser(pictures);
    ASSERT_NE(chooser, nullptr);
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTimeChoosingFrom(chooser));
    standIn.service.seed();
    AppModel &model = *standIn.program->model();
    connectWithTheStandInsKey(standIn);
    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    MainWindow &window = standIn.program->window();
    window.show();
    RootNavigator &navigator = window.root().navigator();

    navigator.open(AppTool::image);
    CreateControls *image = shownCreatePage(window, CreationKind::image);
    ASSERT_NE(image, nullptr);
    const QString imageWords = QStringLiteral("My poster: a blue bicycle against a yellow wall");
    image->promptField()->setFocus();
    QTest::keyClicks(image->promptField(), imageWords);
    image->attachButton()->click();
    ASSERT_TRUE(waitUntil([&] { return image->attachmentChips().size() == 1 && !image->judgingAttachments(); },
        std::chrono::seconds(20)));
    ASSERT_EQ(model.draft().prompt, imageWords);
    ASSERT_EQ(model.draft().references.size(), 1u);

    navigator.open(AppTool::video);
    CreateControls *video = shownCreatePage(window, CreationKind::video);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->promptField()->toPlainText(), QString());
    EXPECT_EQ(model.draft().prompt, QString());
    EXPECT_TRUE(model.draft().references.empty());
    const QString videoWords = QStringLiteral("A slow pan across the harbour at dawn");
    video->promptField()->setFocus();
    QTest::keyClicks(video->promptField(), videoWords);
    ASSERT_EQ(model.draft().prompt, videoWords);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        navigator.open(AppTool::image);
        image = shownCreatePage(window, CreationKind::image);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->promptField()->toPlainText(), imageWords);
        EXPECT_EQ(model.draft().kind, CreationKind::image);
        EXPECT_EQ(model.draft().prompt, imageWords);
        EXPECT_EQ(model.draft().references.size(), 1u);
        EXPECT_EQ(image->attachmentChips().size(), 1);

        navigator.open(AppTool::video);
        video = shownCreatePage(window, CreationKind::video);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->promptField()->toPlainText(), videoWords);
        EXPECT_EQ(model.draft().kind, CreationKind::video);
        EXPECT_EQ(model.draft().prompt, videoWords);
        EXPECT_TRUE(model.draft().references.empty());
    }
}

TEST(CreatePageKeptProgramService, ASceneRenderedOnAnotherServiceLeavesTheImagePageAndTheChosenServiceAlone)
{
    QTemporaryDir pictures;
    const std::shared_ptr<ScriptedFileChooser> chooser = posterChooser(pictures);
    ASSERT_NE(chooser, nullptr);
    ProgramOnStandIn::Setup setup = ProgramOnStandIn::inRealTimeChoosingFrom(chooser);
    // A picture's start answers with the picture itself.
    setup.scenario = {{QStringLiteral("rawGenerationTools"), true}, {QStringLiteral("generationPrice"), 8},
        {QStringLiteral("generationReply"), QStringLiteral("media")}};
    ProgramOnStandIn standIn(setup);
    standIn.service.seed();
    AppModel &model = *standIn.program->model();
    useServedGenerationRouting(model, standIn.service);
    connectWithTheStandInsKey(standIn);
    const QUuid chosen = model.selectedProviderID();
    StoryChatLists *lists = StoryChatLists::of(model);
    ASSERT_NE(lists, nullptr);
    run(lists->loadStoryChatFilms(false));
    const std::size_t films = lists->storyChatFilms().size();
    ASSERT_GT(films, 0u);

    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    MainWindow &window = standIn.program->window();
    window.show();
    window.root().navigator().open(AppTool::image);
    CreateControls *controls = window.root().detail() ? window.root().detail()->findChild<CreateControls *>() : nullptr;
    ASSERT_NE(controls, nullptr);

    // The person's page: words typed, a picture attached, an engine and a shape of their own.
    const QString words = QStringLiteral("My poster: a blue bicycle against a yellow wall");
    controls->promptField()->setFocus();
    QTest::keyClicks(controls->promptField(), words);
    controls->attachButton()->click();
    ASSERT_TRUE(waitUntil([&] { return controls->attachmentChips().size() == 1 && !controls->judgingAttachments(); },
        std::chrono::seconds(20)));
    ASSERT_TRUE(chooseChipRow(controls->engineChip(), QStringLiteral("Flux Pro")));
    ASSERT_TRUE(chooseChipRow(controls->shapeChip(), QStringLiteral("1:1")));
    const GenerationDraft page = model.draft();
    ASSERT_EQ(page.prompt, words);
    ASSERT_EQ(page.references.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return controls->shapeChip()->title() == u"1:1"; })) << controls->shapeChip()->title().toStdString();
    const QString engine = controls->engineChip()->title();
    const QString shapeTitle = controls->shapeChip()->title();

    // A second service the person connected, whose picture tool renders scene 1 of the seeded film.
    const MCPProvider workbench = standIn.connectService(QStringLiteral("Workbench"), "/mcp");
    ASSERT_TRUE(model.hasClient(workbench.id));
    ASSERT_EQ(model.selectedProviderID(), chosen) << "connecting a service chooses nothing";
    auto *projects = StoryboardProjects::of(model);
    run(projects->loadStoryboardProjects());
    for (const StoryboardProject &project : projects->storyboardProjects()) {
        if (project.id == kLighthouseFilm)
            run(projects->selectStoryboard(project));
    }
    ASSERT_FALSE(projects->storyboardScenes().empty());
    const StoryboardScene scene = projects->storyboardScenes().front();
    StoryboardRendering::of(model)->generateForScene(scene, StoryboardMediaType::image,
        GenerationSourceOption{workbench.id, workbench.name, QStringLiteral("generate_image"), QString(),
            QStringLiteral("generate_image")},
        std::nullopt, {}, {}, {}, false);

    const auto pageIsAsLeft = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(controls->promptField()->toPlainText(), words);
        EXPECT_EQ(model.draft(), page);
        EXPECT_EQ(controls->attachmentChips().size(), 1);
        EXPECT_EQ(controls->engineChip()->title(), engine);
        EXPECT_EQ(controls->shapeChip()->title(), shapeTitle);
        EXPECT_EQ(model.selectedProviderID(), chosen);
        EXPECT_EQ(lists->storyChatFilms().size(), films);
    };
    ASSERT_TRUE(waitUntil([&] { return model.generationState().which == GenerationState::Case::needsConfirmation; },
        std::chrono::seconds(30)))
        << model.generationState().text.toStdString();
    pageIsAsLeft("while the render waits for its price");
    GenerationRuns::of(model)->confirmQuote();
    ASSERT_TRUE(waitUntil([&] {
        const auto state = model.generationState().which;
        return state == GenerationState::Case::completed || state == GenerationState::Case::failed;
    }, std::chrono::seconds(30)));
    ASSERT_EQ(model.generationState(), GenerationState::completed()) << model.generationState().text.toStdString();
    pageIsAsLeft("after the render");

    // The one picture made is the scene's, on its own words: none of the page's went with it.
    const std::vector<QJsonObject> made = confirmedCalls(standIn.service, "generate_image");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(made.front().value(QStringLiteral("prompt")).toString(), words);
    for (const auto &entry : standIn.service.log(0, QStringLiteral("/mcp")))
        EXPECT_FALSE(entry.body.contains("poster.png")) << "the page's picture went nowhere";
}
