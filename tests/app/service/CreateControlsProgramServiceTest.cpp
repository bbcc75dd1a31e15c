// The Create page's controls in the program, signed in to the stand-in with its priced generation tools: choosing
// an engine and a shape shows the quoted price on the button, a press opens the quote confirmation over the main
// window and the confirmed run carries that price; a press short of credits goes to the credit purchase first and
// comes back to a fresh price without starting anything.
#include "tests/app/MenuBarAction.h"
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/create/studio/ComposerView.h"
#include "Tessary/create/studio/ModelPickerPopover.h"
#include "Tessary/create/studio/StudioView.h"
#include "Tessary/create/studio/VideoInputsPanel.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/SettingsKeys.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"

#include "tests/support/ScriptedFileChooser.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The program on the stand-in's raw generation tools at `price` credits, with the routing they need, the main
// window showing the image page.
struct CreateOnStandIn {
    explicit CreateOnStandIn(int price, QJsonObject knobs = {}, std::function<void(AppEnvironment &)> environment = {})
        : standIn(ProgramOnStandIn::Setup{withPrice(std::move(knobs), price), std::move(environment), {}})
        , model(*standIn.program->model())
    {
        useServedGenerationRouting(model, standIn.service);
        MCPStoredCredential key;
        key.secret = standIn.service.key();
        run(ProviderConnections::of(model)->connect(model.selectedProviderID(), key, true, true));
        credits = Credits::of(model);
        // With the balance known before the page opens, the button can weigh a price against it:
        // 42 fits in 120, while 150 leaves it 30 short.
        run(credits->refreshBalance());

        // Both introductions are switched off before the window is shown and the image page
        // opened.
        model.setRequiresWelcome(false);
        model.setShowsFirstFilmIntro(false);
        MainWindow &window = standIn.program->window();
        window.show();
        window.root().navigator().open(AppTool::image);
        // Stays null when there is no page or the page holds no such controls. A fatal gtest
        // assertion cannot be used in a constructor, so the check is left to the tests. The
        // pointer belongs to the page that was open here; a test that moves to another page has to
        // look the controls up again.
        controls = window.root().detail() ? window.root().detail()->findChild<CreateControls *>() : nullptr;
    }

    // Static because it runs in the initialiser list, before any member exists. The inserts
    // replace keys of the same name, so `price` wins over a generationPrice already in `knobs`.
    static QJsonObject withPrice(QJsonObject knobs, int price)
    {
        knobs.insert(QStringLiteral("rawGenerationTools"), true);
        knobs.insert(QStringLiteral("generationPrice"), price);
        return knobs;
    }

    // The calls of generate_image the stand-in received: asking a price (no confirm) or confirmed.
    [[nodiscard]] std::vector<QJsonObject> imageCalls(bool confirmed) const { return toolCalls(QStringLiteral("generate_image"), confirmed); }
    // Reads the log from its start at each call, so the result grows through a test. Tests
    // therefore take a size as a baseline and compare later sizes with it.
    [[nodiscard]] std::vector<QJsonObject> toolCalls(const QString &tool, bool confirmed) const
    {
        std::vector<QJsonObject> calls;
        for (const auto &entry : standIn.service.log(0, QStringLiteral("/mcp"))) {
            // A body that is not JSON becomes an empty object here, fails the method check below
            // and is skipped.
            const auto body = QJsonDocument::fromJson(entry.body).object();
            const auto params = body.value(QStringLiteral("params")).toObject();
            if (body.value(QStringLiteral("method")).toString() != QLatin1String("tools/call")
                || params.value(QStringLiteral("name")).toString() != tool)
                continue;
            const QJsonObject arguments = params.value(QStringLiteral("arguments")).toObject();
            // Just the JSON value true counts as confirmed. A call with confirm absent or false is
            // a price question, so each call of the tool falls into exactly one of the two groups.
            if ((arguments.value(QStringLiteral("confirm")) == QJsonValue(true)) == confirmed)
                calls.push_back(arguments);
        }
        return calls;
    }
    [[nodiscard]] int totalCharges() const
    {
        // Counts charges, not credits: one confirmed run at 42 credits gives 1. A missing field
        // gives -1, so a check for 0 fails instead of passing by accident.
        return standIn.shown("/__generation").value(QStringLiteral("totalCharges")).toInt(-1);
    }

    // The first quote's and every confirmed call's arguments.
    [[nodiscard]] QJsonObject lastConfirmed() const
    {
        // Looks at generate_image alone. With nothing confirmed yet the result is an empty object,
        // whose fields then fail the comparisons of the test.
        const std::vector<QJsonObject> confirmed = imageCalls(true);
        return confirmed.empty() ? QJsonObject() : confirmed.back();
    }
    // The quote confirmation sheet while it is over the main window.
    [[nodiscard]] QuoteConfirmationView *confirmationSheet() const
    {
        // The search goes through all descendants of the window, and a hidden sheet can still be
        // among them, hence the visibility check.
        for (QuoteConfirmationView *view : standIn.program->window().findChildren<QuoteConfirmationView *>()) {
            if (view->isVisible())
                return view;
        }
        return nullptr;
    }


    // Text and enabled state must hold in the same poll, since a label can be right while the
    // button is still disabled. Gives false after 20 seconds, and needs `controls` to be non-null.
    bool buttonReads(const QString &title) const
    {
        return waitUntil([&] { return controls->createButton()->text() == title && controls->createButton()->isEnabled(); },
            std::chrono::seconds(20));
    }

    // Declared first because `model` is bound through it in the initialiser list, and members are
    // initialised in the order of their declaration. It also goes last, after the pointers into
    // its program.
    ProgramOnStandIn standIn;
    AppModel &model;
    Credits *credits = nullptr;
    CreateControls *controls = nullptr;
};

} // namespace

// Follows the count of price questions through one run. With n asked when the button shows its
// price, the press makes it n + 1 and the balance read after the charge makes it n + 2. The
// confirmed calls go from 0 to 1 and stay there.
TEST(CreateControlsProgramService, ChosenEngineAndShapeShowThePriceAndTheConfirmedRunCarriesIt)
{
    CreateOnStandIn create(42);
    ASSERT_NE(create.controls, nullptr) << "the image page shows the making controls";
    create.controls->promptField()->setPlainText(QStringLiteral("A lighthouse at dusk"));
    ASSERT_TRUE(chooseChipRow(create.controls->engineChip(), QStringLiteral("Flux Pro")));
    ASSERT_TRUE(chooseChipRow(create.controls->shapeChip(), QStringLiteral("16:9")));
    // Choosing the row by its shown name sets both the tool and the model id in the draft: "Flux
    // Pro" becomes flux-pro on generate_image.
    EXPECT_EQ(create.model.draft().toolName, QStringLiteral("generate_image"));
    EXPECT_EQ(create.model.draft().model, QStringLiteral("flux-pro"));
    // Prices arrive asynchronously, so the baseline below is taken once the button shows the price
    // of the chosen settings.
    ASSERT_TRUE(create.buttonReads(QStringLiteral("Create · 42 cr")));
    EXPECT_EQ(create.controls->engineChip()->title(), QStringLiteral("Flux Pro"));

    // The last question is the one to inspect, as earlier ones may have been asked for the
    // settings in force before both choices were made.
    const std::vector<QJsonObject> asked = create.imageCalls(false);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().value(QStringLiteral("model")), QJsonValue(QStringLiteral("flux-pro")));
    EXPECT_EQ(asked.back().value(QStringLiteral("aspect_ratio")), QJsonValue(QStringLiteral("16:9")));
    EXPECT_EQ(create.totalCharges(), 0) << "asking a price charges nothing";

    // The press: the run asks its own quote, which needs a yes here (42 of a balance of 120).
    create.controls->createButton()->click();
    // Waits for the model's state first and for the visible sheet second, so a failure tells which
    // of the two did not come.
    ASSERT_TRUE(waitUntil([&] { return create.model.showingQuote(); }, std::chrono::seconds(20)));
    QuoteConfirmationView *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QuoteConfirmationView *view : create.standIn.program->window().findChildren<QuoteConfirmationView *>()) {
            if (view->isVisible())
                sheet = view;
        }
        return sheet != nullptr;
    }, std::chrono::seconds(10))) << "the confirmation sheet is over the main window";
    // The sheet has the run's own quote, which must equal the 42 the button showed.
    EXPECT_EQ(sheet->quotedCredits(), std::optional<double>(42));
    EXPECT_EQ(create.imageCalls(false).size(), asked.size() + 1) << "one quote of the run itself";
    EXPECT_TRUE(create.imageCalls(true).empty());
    EXPECT_EQ(create.totalCharges(), 0);

    sheet->confirm();
    ASSERT_TRUE(waitUntil([&] { return create.imageCalls(true).size() == 1; }, std::chrono::seconds(20)));
    const QJsonObject confirmed = create.imageCalls(true).front();
    // The agreed price travels with the confirmed call as a number, not as the button's text.
    EXPECT_EQ(confirmed.value(QStringLiteral("expected_cost")), QJsonValue(42));
    EXPECT_EQ(confirmed.value(QStringLiteral("model")), QJsonValue(QStringLiteral("flux-pro")));
    ASSERT_TRUE(waitUntil([&] { return create.totalCharges() == 1; }, std::chrono::seconds(10)));
    // The charge is followed by a read of the balance, and a balance that moved prices the page once more.
    ASSERT_TRUE(waitUntil([&] { return create.imageCalls(false).size() == asked.size() + 2; }, std::chrono::seconds(10)))
        << create.imageCalls(false).size() - asked.size() << " asked after the first";
    // The wait above ends the moment the count reaches n + 2. Letting events run a little longer
    // gives a surplus question time to show up in the log.
    QTest::qWait(300);
    EXPECT_EQ(create.imageCalls(false).size(), asked.size() + 2) << "one price, not a stream of them";
    EXPECT_EQ(create.imageCalls(true).size(), 1u);
}

// The price of 150 against a balance of 120 turns the button into a purchase. The price questions
// are counted from the press on: none for the press itself, one for the new shape and one after
// the purchase, with no confirmed call at any point.
TEST(CreateControlsProgramService, ShortOfCreditsBuysFirstAndComesBackToAFreshPriceWithoutStarting)
{
    CreateOnStandIn create(150);
    ASSERT_NE(create.controls, nullptr);
    std::vector<QUrl> opened;
    // Both hooks are replaced before the press, so the address comes from the test and an opened
    // page is recorded in `opened` instead of reaching a browser.
    create.credits->pricingPageURL = [] { return std::optional(QUrl(QStringLiteral("https://pricing.example/pricing"))); };
    create.credits->openURL = [&opened](const QUrl &url) {
        opened.push_back(url);
        return true;
    };
    // Pins the number the next label rests on: 150 - 120 = 30 cr short.
    ASSERT_EQ(create.credits->storyChatBalance(), std::optional<double>(120));
    create.controls->promptField()->setPlainText(QStringLiteral("A lighthouse at dusk"));
    ASSERT_TRUE(create.buttonReads(QStringLiteral("Buy credits · 30 cr short")));
    const std::size_t asked = create.imageCalls(false).size();

    create.controls->createButton()->click();
    EXPECT_EQ(create.credits->purchaseNeed(), std::optional<double>(150)) << "the whole price, not the shortfall";
    EXPECT_TRUE(create.credits->hasAfterPurchase());
    // Either way to buy is accepted: the purchase shown inside the program, or exactly one page
    // handed to `openURL`.
    EXPECT_TRUE(create.credits->showingWebCredits() || opened.size() == 1u);
    // Lets queued work run first; otherwise a run started through the event loop would be missed
    // by the two checks that follow.
    QCoreApplication::processEvents();
    EXPECT_EQ(create.model.generationState().which, GenerationState::Case::idle);
    EXPECT_EQ(create.imageCalls(false).size(), asked) << "nothing is asked for a run";

    // While the purchase runs the person picks another shape: a new price is asked for it.
    ASSERT_TRUE(chooseChipRow(create.controls->shapeChip(), QStringLiteral("16:9")));
    ASSERT_TRUE(waitUntil([&] { return create.imageCalls(false).size() == asked + 1; }, std::chrono::seconds(20)));

    // The purchase lands: the balance covers the price. The button shows the new shape's price asked afresh;
    // nothing starts, on the old price or the new.
    create.standIn.steer("/__billing", QJsonObject{{QStringLiteral("balance"), 500}});
    // Reading the balance brings the 500 into the program. It covers 150, so the label can change
    // from buying to creating.
    EXPECT_EQ(run(create.credits->refreshBalance()), std::optional<double>(500));
    // The step kept for after the purchase has to be used up before the label and the counts are
    // judged.
    ASSERT_TRUE(waitUntil([&] { return !create.credits->hasAfterPurchase(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(create.buttonReads(QStringLiteral("Create · 150 cr")));
    // One question for the shape picked during the purchase plus one after it, so asked + 2.
    EXPECT_EQ(create.imageCalls(false).size(), asked + 2) << "the price of the settings in force, asked again once";
    EXPECT_EQ(create.imageCalls(false).back().value(QStringLiteral("aspect_ratio")), QJsonValue(QStringLiteral("16:9")));
    EXPECT_TRUE(create.imageCalls(true).empty());
    EXPECT_EQ(create.totalCharges(), 0);
    EXPECT_EQ(create.model.generationState().which, GenerationState::Case::idle);
    // The generation state being idle is not enough: a create still waiting its turn would also be
    // a start.
    EXPECT_FALSE(GenerationRuns::of(create.model)->createAwaiting());
}

// Covers the failure and the way back from it: no price and a disabled button first, then one new
// question and the normal label after the retry.
TEST(CreateControlsProgramService, AFailedQuoteLeavesThePriceUnknownUntilTryAgain)
{
    // The failure is merged with the price by `withPrice`, so 42 is already set for when quotes
    // work again.
    CreateOnStandIn create(42, QJsonObject{{QStringLiteral("generationQuoteFails"), true}});
    ASSERT_NE(create.controls, nullptr);
    create.controls->promptField()->setPlainText(QStringLiteral("A lighthouse at dusk"));
    // The notice marks that the failed answer has arrived, which is why the button is checked
    // below without a further wait.
    ASSERT_TRUE(waitUntil([&] { return create.controls->priceNotice()->isVisible(); }, std::chrono::seconds(20)));
    EXPECT_EQ(create.controls->createButton()->text(), QStringLiteral("Create"));
    EXPECT_FALSE(create.controls->createButton()->isEnabled()) << "a price that could not be read is never 0";
    const std::size_t asked = create.imageCalls(false).size();

    create.standIn.service.setScenario(QJsonObject{{QStringLiteral("generationQuoteFails"), false}});
    create.controls->retryButton()->click();
    ASSERT_TRUE(create.buttonReads(QStringLiteral("Create · 42 cr")));
    EXPECT_FALSE(create.controls->priceNotice()->isVisible());
    EXPECT_EQ(create.imageCalls(false).size(), asked + 1);
    EXPECT_EQ(create.totalCharges(), 0);
}

// Runs the composer beside the Create screen on one model, so prompt, engine and price must agree
// in both. The picture and the chosen engine are then followed into the confirmed call.
TEST(CreateControlsProgramService, TheComposerChoosesAVariantAttachesAPictureAndGeneratesAtTheCreateScreensPrice)
{
    // Declared before the program so that it is destroyed after it: the picture file exists as
    // long as the program may read it.
    QTemporaryDir folder;
    const QString picture = folder.path() + QStringLiteral("/harbour.png");
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    // Shared between the test and the program's environment, so the requests can be read back
    // after the panel was used. One answer is queued for the one time it opens.
    auto chooser = std::make_shared<ScriptedFileChooser>();
    chooser->fileListAnswers.push_back(QStringList{picture});
    CreateOnStandIn create(42, {}, [chooser](AppEnvironment &environment) { environment.fileChooser = chooser; });
    ASSERT_NE(create.controls, nullptr);
    // The service's configuration offers reference pictures to the composer's attach menu.
    TessaryRemoteConfiguration document = create.model.configuration();
    // `document` is a copy, so the change counts once the whole configuration is set again.
    document.features.referenceImages = true;
    create.model.setConfiguration(document);
    // A window of its own, declared after `create` so that it goes before the model it refers to.
    ComposerView composer(create.model);
    composer.resize(900, 260);
    composer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&composer));

    // The composer's prompt is the Create screen's draft.
    composer.promptEditor()->setPlainText(QStringLiteral("A harbour at dawn"));
    // The draft must change at once, while the Create screen's field is given time to follow.
    EXPECT_EQ(create.model.draft().prompt, QStringLiteral("A harbour at dawn"));
    EXPECT_TRUE(waitUntil([&] { return create.controls->promptField()->toPlainText() == u"A harbour at dawn"; }));

    // The model picker: the search finds the variant, a click selects it.
    ChipButton *model = composer.railChip(RailControl::modelButton);
    ASSERT_NE(model, nullptr);
    model->click();
    ModelPickerPopover *picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = composer.modelPicker()) != nullptr; }));
    QTest::keyClicks(picker->searchField(), QStringLiteral("flux"));
    QAbstractButton *flux = nullptr;
    // The rows are fetched anew at each poll because the search changes them, and the row found is
    // clicked straight after.
    ASSERT_TRUE(waitUntil([&] {
        for (QAbstractButton *row : picker->rows()) {
            if (row->text() == u"Flux Pro")
                flux = row;
        }
        return flux != nullptr;
    }));
    flux->click();
    ASSERT_TRUE(waitUntil([&] { return create.model.draft().model == u"flux-pro"; }));
    EXPECT_TRUE(waitUntil([&] { return composer.railChip(RailControl::modelButton)->title() == u"Flux Pro"; }));

    // One price for both buttons, asked once for the settings they share.
    ASSERT_TRUE(waitUntil([&] { return composer.generateButton()->text() == u"Generate · 42 cr"; }, std::chrono::seconds(20)))
        << composer.generateButton()->text().toStdString();
    ASSERT_TRUE(create.buttonReads(QStringLiteral("Create · 42 cr")));
    const std::vector<QJsonObject> asked = create.imageCalls(false);
    // Questions asked for the engine in force before the choice are in the log too, so just those
    // for flux-pro are counted. Two buttons asking separately would give 2.
    const auto fluxQuotes = std::count_if(asked.begin(), asked.end(), [](const QJsonObject &arguments) {
        return arguments.value(QStringLiteral("model")) == QJsonValue(QStringLiteral("flux-pro"));
    });
    EXPECT_EQ(fluxQuotes, 1) << "the composer and the Create screen share the quote of one draft";

    // A picture through the attach menu and the desktop's panel.
    ChipButton *attach = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (attach = composer.railChip(RailControl::attachMenu)) != nullptr; }));
    ASSERT_TRUE(chooseChipRow(attach, QStringLiteral("Reference image")));
    // The picture reaches the draft after the panel has answered, and its chip in the composer is
    // awaited separately.
    ASSERT_TRUE(waitUntil([&] { return create.model.draft().references.size() == 1; }));
    EXPECT_EQ(chooser->requests.front().fileTypes, pictureFileTypes());
    EXPECT_EQ(create.model.draft().references.front().url, QUrl::fromLocalFile(picture));
    ASSERT_TRUE(waitUntil([&] { return composer.referenceChips().size() == 1; }));

    // Generate: the run asks its quote, the confirmation shows it, and the confirmed call carries the chosen model
    // and the picture.
    ASSERT_TRUE(waitUntil([&] { return composer.generateButton()->isEnabled() && composer.generateButton()->text().endsWith(u"cr"); },
        std::chrono::seconds(20)));
    composer.generateButton()->click();
    QuoteConfirmationView *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = create.confirmationSheet()) != nullptr; }, std::chrono::seconds(20)));
    EXPECT_EQ(sheet->quotedCredits(), std::optional<double>(42));
    EXPECT_EQ(create.totalCharges(), 0);
    sheet->confirm();
    ASSERT_TRUE(waitUntil([&] { return create.imageCalls(true).size() == 1; }, std::chrono::seconds(20)));
    const QJsonObject confirmed = create.lastConfirmed();
    EXPECT_EQ(confirmed.value(QStringLiteral("model")), QJsonValue(QStringLiteral("flux-pro")));
    EXPECT_EQ(confirmed.value(QStringLiteral("prompt")), QJsonValue(QStringLiteral("A harbour at dawn")));
    EXPECT_EQ(confirmed.value(QStringLiteral("expected_cost")), QJsonValue(42));
    const QJsonArray references = confirmed.value(QStringLiteral("reference_image_urls")).toArray();
    ASSERT_EQ(references.size(), 1);
    // Accepts a picture embedded in the call or one at a web address; a local file path fails. The
    // message is cut to 40 characters because an embedded picture would fill the log.
    EXPECT_TRUE(references.first().toString().startsWith(QStringLiteral("data:image/png")) || references.first().toString().startsWith(QStringLiteral("https://")))
        << references.first().toString().left(40).toStdString();
    ASSERT_TRUE(waitUntil([&] { return create.totalCharges() == 1; }, std::chrono::seconds(10)));
}

// Switches the page in front to the studio and back through the menu item, with one whole run
// between. The new asset must reach the library first and the studio's first frame second.
TEST(CreateControlsProgramService, TheCompactCreateScreenShowsTheStudioWhoseComposerMakesTheNextHero)
{
    // The service answers the confirmed call with the finished picture.
    CreateOnStandIn create(42, QJsonObject{{QStringLiteral("generationReply"), QStringLiteral("media")}}, [](AppEnvironment &environment) {
        // `systemSleeper()` gives a reference to an object owned elsewhere, so the shared pointer
        // has an empty deleter and does not destroy it.
        environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
    });
    AppModel &model = create.model;
    RootView &root = create.standIn.program->window().root();
    // The View menu's item turns the compact screen on; the destination in front is shown again as the studio.
    QAction *compact = menuBarAction(create.standIn.program->window(), QStringLiteral("view.compactCreate"));
    ASSERT_NE(compact, nullptr);
    compact->trigger();
    // The fallback is false, so the check passes only if the menu item really stored the setting.
    EXPECT_TRUE(model.environment().defaults->boolean(QString::fromLatin1(kCompactCreateScreenKey), false));
    StudioView *studio = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (studio = qobject_cast<StudioView *>(root.detail())) != nullptr; }))
        << (root.detail() ? root.detail()->metaObject()->className() : "none");
    ASSERT_NE(studio->composer(), nullptr);
    ComposerView &composer = *studio->composer();
    composer.promptEditor()->setPlainText(QStringLiteral("A lighthouse at dusk"));
    ASSERT_TRUE(waitUntil([&] { return composer.generateButton()->isEnabled() && composer.generateButton()->text() == u"Generate · 42 cr"; },
        std::chrono::seconds(20)))
        << composer.generateButton()->text().toStdString();
    // The library may hold pieces already, so the finished run is recognised by growth and not by
    // a fixed size.
    const std::size_t before = GenerationRuns::of(model)->libraryAssets().size();
    composer.generateButton()->click();
    QuoteConfirmationView *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = create.confirmationSheet()) != nullptr; }, std::chrono::seconds(20)));
    sheet->confirm();
    ASSERT_TRUE(waitUntil([&] { return create.imageCalls(true).size() == 1; }, std::chrono::seconds(20)));
    // The finished piece heads the library and takes the large tile.
    ASSERT_TRUE(waitUntil([&] { return GenerationRuns::of(model)->libraryAssets().size() > before; }, std::chrono::seconds(40)));
    // A copy, so its id stays usable if the library list changes during the wait below.
    const GeneratedAsset newest = GenerationRuns::of(model)->libraryAssets().front();
    // The order of the conditions matters: the list must have a frame before `front()`, and the
    // frame an asset before its id is read. The absence of a rendering frame shows that the tile
    // is no longer in progress.
    ASSERT_TRUE(waitUntil([&] {
        return !studio->heroFrames().isEmpty() && studio->renderingFrame() == nullptr && studio->heroFrames().front()->asset()
            && studio->heroFrames().front()->asset()->id == newest.id;
    }, std::chrono::seconds(20)));
    EXPECT_EQ(studio->stateWordLabel()->text(), QStringLiteral("Saved"));
    // The same item toggles, so this second trigger undoes the first.
    compact->trigger();
    EXPECT_TRUE(waitUntil([&] { return qobject_cast<StudioView *>(root.detail()) == nullptr; })) << "off again: the Create screen";
}

// Selects an engine directly, checks the inputs the page offers for it, then turns the sound over
// and looks for the new value in the next price question.
TEST(CreateControlsProgramService, TheClipPageShowsTheEnginesInputsInItsOwnWordsAndItsSoundSwitchGoesIntoThePrice)
{
    CreateOnStandIn create(42);
    AppModel &model = create.model;
    RootView &root = create.standIn.program->window().root();
    root.navigator().open(AppTool::video);
    GenerationRuns *runs = GenerationRuns::of(model);
    runs->selectSource(model.selectedProviderID(), QStringLiteral("generate_video"), QStringLiteral("veo-3"));
    VideoInputsPanel *panel = nullptr;
    VideoSoundChip *sound = nullptr;
    // The page is looked up at each poll, as opening the clip page may take a while. The slots and
    // the visible sound switch must be there together before either is used.
    ASSERT_TRUE(waitUntil([&] {
        QWidget *page = root.detail();
        panel = page ? page->findChild<VideoInputsPanel *>() : nullptr;
        sound = page ? page->findChild<VideoSoundChip *>() : nullptr;
        return panel && sound && !panel->inputSlots().isEmpty() && sound->isVisible();
    }, std::chrono::seconds(20)));
    QStringList shown;
    for (VideoInputSlot *slot : panel->inputSlots())
        shown << slot->text() + QStringLiteral(" / ") + slot->detail();
    // Text and order of the slots both count. A slot reading "Reference" with the detail "0/3" is
    // joined to "Reference / 0/3".
    EXPECT_EQ(shown, (QStringList{"Reference / 0/3", "Reference pictures / 0/3", "First frame / The clip starts here"})) << shown.join(u',').toStdString();

    // The switch turns the clip's sound over; the price is asked again with it.
    create.controls = root.detail()->findChild<CreateControls *>();
    // The controls found at the start belonged to the image page; from here on the fixture points
    // at those of the clip page.
    ASSERT_NE(create.controls, nullptr);
    create.controls->promptField()->setPlainText(QStringLiteral("Waves on a harbour wall"));
    // The starting value is read instead of assumed, so the test holds whichever way the sound is
    // set at first.
    const bool before = model.draft().videoGenerateAudio;
    // The first price question must be in the log before the baseline is taken, or it could pass
    // for the one caused by the switch.
    ASSERT_TRUE(waitUntil([&] { return !create.toolCalls(QStringLiteral("generate_video"), false).empty(); }, std::chrono::seconds(20)));
    const std::size_t asked = create.toolCalls(QStringLiteral("generate_video"), false).size();
    sound->click();
    EXPECT_EQ(model.draft().videoGenerateAudio, !before);
    // The draft notes that the person chose the sound, apart from the value itself.
    EXPECT_TRUE(model.draft().videoSoundChosen);
    ASSERT_TRUE(waitUntil([&] { return create.toolCalls(QStringLiteral("generate_video"), false).size() > asked; }, std::chrono::seconds(20)));
    const QJsonObject quoted = create.toolCalls(QStringLiteral("generate_video"), false).back();
    // An absent field reads as false here, and a failure prints the whole question.
    EXPECT_EQ(quoted.value(QStringLiteral("generate_audio")).toBool(false), !before) << QJsonDocument(quoted).toJson().toStdString();
    EXPECT_EQ(create.totalCharges(), 0);
    // The clip page's showcase pictures finish loading before the program goes (a load left under way at exit is
    // reported as a leak), however slow the machine.
    (void)waitUntil([] { return ImagePipeline::shared().inFlightCount() == 0; }, std::chrono::seconds(90));
}
