#include "tests/app/paid/PaidRoads.h"

#include "Tessary/app/AppController.h"
#include "Tessary/app/CommandPalette.h"
#include "Tessary/app/CommandPaletteView.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlanPurchase.h"
#include "Tessary/billing/PlansSheet.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/settings/ActivityView.h"
#include "Tessary/storychat/workspace/StoryChatStagePane.h"
#include "Tessary/storychat/workspace/StoryChatStageRail.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/storyboard/ui/production/ReferenceStep.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/tools/connections/ConnectionsView.h"
#include "Tessary/tools/connections/ProviderViews.h"
#include "Tessary/ui/PalettePanel.h"
#include "Tessary/ui/ShellRequests.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include <set>

using namespace std::chrono_literals;

namespace tessary::test {

// The text becomes part of a test name through paidRoadCaseName, so two endings must not share
// wording. The switch has no default, which lets a compiler warn when an ending is added without a
// name.
const char *endingName(Ending ending)
{
    switch (ending) {
    case Ending::answered:
        return "answered";
    case Ending::refused:
        return "refused";
    case Ending::lostThenCheckAgain:
        return "lost, then Check again";
    case Ending::lostThenPressAgain:
        return "lost, then the paid button pressed again";
    case Ending::lostThenMakeAnother:
        return "lost, then Make another";
    case Ending::lostThenRelaunch:
        return "lost, then quit and relaunched";
    }
    return "?";
}

// A button showing only an icon has empty text, so its accessible name stands in. A null button
// gives an empty string, so a caller can compare titles without checking the pointer first.
QString shownTitle(const QAbstractButton *button)
{
    if (!button)
        return {};
    return button->text().isEmpty() ? button->accessibleName() : button->text();
}

// The last match wins: "12 cr now, 7.5 cr after" gives 7.5. The word boundary after "cr" keeps "5
// credits" from matching, and text without a price gives no value rather than zero.
std::optional<double> creditsShown(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("(\\d+(?:\\.\\d+)?) cr\\b"));
    std::optional<double> found;
    for (auto match = number.globalMatch(text); match.hasNext();)
        found = match.next().captured(1).toDouble();
    return found;
}

// The view comes back through the reference because gtest's fatal assertions need a void function.
// It is set only in the last wait, so a failure before that leaves the caller's pointer as it was.
void openFilmFromPalette(RoadProgram &program, const QString &name, StoryChatWorkspaceView *&view)
{
    ShellRequests::of(program.model())->post(AppCommand::commandPalette);
    ASSERT_TRUE(program.root().palettePanel().isShown());
    auto *palette = qobject_cast<CommandPaletteView *>(program.root().palettePanel().palette());
    ASSERT_NE(palette, nullptr);
    palette->searchField()->setText(name);
    // Rows are filled in after the text is set. Return is sent only once the front row is a film,
    // so that the key does not land on an empty list or on another kind of row.
    ASSERT_TRUE(waitUntil([&] { return !palette->rows().empty() && palette->rows().front().kind == PaletteRow::Kind::film; }));
    QTest::keyClick(palette->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        view = program.root().findChild<StoryChatWorkspaceView *>();
        return view && view->isVisible();
    }, 30s));
}

void openFramesStep(RoadProgram &program, const QString &film, StoryboardProductionView *&production)
{
    StoryChatWorkspaceView *workspace = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFilmFromPalette(program, film, workspace));
    // The stage rail is left alone until the film's messages are there and the workspace has
    // stopped working.
    ASSERT_TRUE(waitUntil([&] { return !workspace->state().messages().empty() && !workspace->state().busy(); }, 30s));
    StoryChatStageRow *frames = nullptr;
    // The rows are read afresh on each poll, and a frames row counts only once it is enabled,
    // since a click on a disabled row would do nothing.
    ASSERT_TRUE(waitUntil([&] {
        for (StoryChatStageRow *row : workspace->stageRail()->rows()) {
            if (row->stage() == StoryChatStage::frames && row->isEnabled())
                frames = row;
        }
        return frames != nullptr;
    }, 30s));
    QTest::mouseClick(frames, Qt::LeftButton);
    // Waiting as far as the primary button lets callers go through the summary bar without null
    // checks of their own.
    ASSERT_TRUE(waitUntil([&] {
        production = workspace->stagePane()->productionView();
        return production && production->isVisible() && production->summaryBar()
            && production->summaryBar()->primaryButton();
    }, 30s));
}

// Polling is shortened before the page opens: five attempts at 0.05 seconds apart come to about a
// quarter of a second, so a test that needs polling to run out need not wait long. The
// configuration is copied, changed and set back whole, which leaves its other values as they were.
CreateControls *openCreatePage(RoadProgram &program, AppTool page)
{
    TessaryRemoteConfiguration document = program.model().configuration();
    document.routing.polling.maxAttempts = 5;
    document.routing.polling.fastAttempts = 5;
    document.routing.polling.fastIntervalSeconds = 0.05;
    document.routing.polling.steadyIntervalSeconds = 0.05;
    program.model().setConfiguration(document);
    program.root().navigator().open(page);
    CreateControls *controls = nullptr;
    waitUntil([&] {
        QWidget *detail = program.root().detail();
        controls = detail ? detail->findChild<CreateControls *>() : nullptr;
        return controls && controls->isVisible();
    }, 10s);
    // The wait's own result is not used, so visibility is asked once more here. Controls that were
    // found but never shown come back as null, like controls that were not found.
    return controls && controls->isVisible() ? controls : nullptr;
}

// Gives null when credits are missing, when buying does not become available, when no sheet
// appears or when its offer does not finish loading. A sheet that is returned therefore has an
// offer to read.
PlansSheet *openPlansSheet(RoadProgram &program)
{
    Credits *credits = Credits::of(program.model());
    if (!credits || !waitUntil([&] { return credits->supportsBuySubscription(); }, 20s))
        return nullptr;
    credits->showBuyCredits();
    PlansSheet *sheet = nullptr;
    if (!waitUntil([&] { return (sheet = program.shownSheet<PlansSheet>()) != nullptr; }))
        return nullptr;
    const PlanPurchase &purchase = sheet->purchase();
    return waitUntil([&] { return purchase.offer().has_value() && !purchase.loading(); }, 20s) ? sheet : nullptr;
}

// A ledger the stand-in keeps by operation id, each entry charged once and naming its "credits".
static std::vector<Charge> chargedOnceEach(RoadProgram &program, const char *path, const char *ledger)
{
    // A ledger that is absent reads as an empty object and gives no charges. An entry without
    // "credits" counts as a charge of 0, so it still shows in the number of charges.
    std::vector<Charge> found;
    const QJsonObject entries = program.shown(path).value(QString::fromLatin1(ledger)).toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        found.push_back({it.key(), it.value().toObject().value(QStringLiteral("credits")).toDouble()});
    return found;
}

std::vector<Charge> catalogueCharges(RoadProgram &program)
{
    return chargedOnceEach(program, "/__catalogue", "charges");
}

std::vector<Charge> paidActionCharges(RoadProgram &program)
{
    return chargedOnceEach(program, "/__paid-actions", "ledger");
}

// The ledger here is an array, so two entries under one operation id stay two charges and a double
// charge shows up in the count. The caller names the field holding the amount.
std::vector<Charge> listedCharges(RoadProgram &program, const char *path, const char *list, const char *credits)
{
    std::vector<Charge> found;
    for (const QJsonValue &each : program.shown(path).value(QString::fromLatin1(list)).toArray()) {
        const QJsonObject entry = each.toObject();
        found.push_back({entry.value(QStringLiteral("op_id")).toString(), entry.value(QString::fromLatin1(credits)).toDouble()});
    }
    return found;
}

std::vector<Charge> keyedCharges(RoadProgram &program, const char *path, const char *ledger, const char *credits,
    const char *kind)
{
    // Each entry carries its own count of charges. With "charges" 2 and an amount of 3, the result
    // holds two charges of 3 under the same id; with "charges" 0 it holds none.
    std::vector<Charge> found;
    const QJsonObject entries = program.shown(path).value(QString::fromLatin1(ledger)).toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        // A null kind takes entries of every kind.
        if (kind && entry.value(QStringLiteral("kind")).toString() != QLatin1String(kind))
            continue;
        for (int each = 0; each < entry.value(QStringLiteral("charges")).toInt(); ++each)
            found.push_back({it.key(), entry.value(QString::fromLatin1(credits)).toDouble()});
    }
    return found;
}

// Only a JSON true counts as confirmed. A call without the field, or with false, is left out, so
// the counts checked against this list do not include calls that merely ask for a price.
std::vector<QJsonObject> confirmedCallsOf(RoadProgram &program, QLatin1String tool)
{
    std::vector<QJsonObject> confirmed;
    for (const QJsonObject &arguments : program.qa().toolArguments(tool)) {
        if (arguments.value(QStringLiteral("confirm")) == QJsonValue(true))
            confirmed.push_back(arguments);
    }
    return confirmed;
}

// No hub and a hub without an account both give no value, and signInAs reads that as signed out.
std::optional<QString> paidAccountScope(RoadProgram &program)
{
    const WorkspaceToolHub *hub = WorkspaceToolHub::of(program.model());
    return hub ? hub->accountScope() : std::nullopt;
}

// Expects the service to be disconnected already and waits for its row to offer a usable action
// button. It returns right after pressing connect, so the caller has to wait for the new sign-in
// itself.
void connectAgainWithTheKey(RoadProgram &program, QWidget &window, ConnectionsView &connections, const QUuid &service)
{
    ConnectionsView *tab = &connections;
    ProviderRow *disconnected = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (ProviderRow *row : tab->rows()) {
            if (row->provider().id == service && row->actionButton()->isVisible() && row->actionButton()->isEnabled())
                disconnected = row;
        }
        return disconnected != nullptr;
    }, 20s));
    disconnected->actionButton()->click();
    ProviderConnectionView *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<ProviderConnectionView *>()) != nullptr; }, 20s));
    sheet->keyField()->setText(program.qa().key());
    // QLineEdit sends textEdited only for typing, not for setText, so the signal is sent by hand
    // for listeners that follow the user's edits.
    emit sheet->keyField()->textEdited(sheet->keyField()->text());
    ASSERT_TRUE(waitUntil([&] { return sheet->connectButton()->isEnabled(); }, 10s));
    sheet->connectButton()->click();
}

void signInAs(RoadProgram &program, const char *account)
{
    const std::optional<QString> before = paidAccountScope(program);
    program.qa().controlRequest("POST", QStringLiteral("/__workspace"),
        QJsonDocument(QJsonObject{{QStringLiteral("accountID"), QString::fromLatin1(account)}}).toJson());
    AppController &controller = program.started.program->controller();
    controller.openSettingsWindow(QStringLiteral("connections"));
    SettingsWindow *window = controller.settingsWindow();
    ASSERT_NE(window, nullptr);
    auto *tab = window->findChild<ConnectionsView *>();
    ASSERT_NE(tab, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    std::optional<QUuid> service;
    for (ProviderRow *row : tab->rows()) {
        // Only the first connected service is disconnected; once its id is held, the remaining
        // rows are passed over. The id is kept because it picks out the row to connect again.
        if (!service && row->disconnectButton()->isVisible()) {
            service = row->provider().id;
            row->disconnectButton()->click();
        }
    }
    ASSERT_TRUE(service.has_value()) << "a connected service";
    // Signed out has to be seen before connecting again, or the old scope could still be in place
    // while the new sign-in starts.
    ASSERT_TRUE(waitUntil([&] { return !paidAccountScope(program); }, 20s)) << "signed out";
    ASSERT_NO_FATAL_FAILURE(connectAgainWithTheKey(program, *window, *tab, *service));
    ASSERT_TRUE(waitUntil([&] { return paidAccountScope(program) && paidAccountScope(program) != before; }, 30s))
        << "signed in as " << account;
    window->close();
}

void relaunchSignedIn(RoadProgram &program)
{
    StartedProgramOnStandIn &started = program.started;
    started.program.reset();
    *program.launchTasks = true;
    AppEnvironment environment = AppEnvironment::forTests(started.folder.path());
    environment.configurationSource = std::make_shared<StoreConfigurationSource>();
    started.prepare(environment);
    started.program = std::make_unique<Program>(environment);
    QAOverride::of(program.model())->environmentVariable = standInQAVariables(started.qa);
    started.program->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&started.window()));
    program.model().setRequiresWelcome(false);
    program.model().setShowsFirstFilmIntro(false);
    // Returns only once an account scope is there, so the caller can go straight to the held
    // calls.
    ASSERT_TRUE(waitUntil([&] { return paidAccountScope(program).has_value(); }, 30s));
}

// False means there was not exactly one kept call, or its card had no button. True says only that
// the button was clicked; the answer may still be on its way, so the caller waits for it.
bool pressActivitysCheckAgain(ActivityView &activity)
{
    const QList<QWidget *> cards = activity.cards(QStringLiteral("activity.keptCall"));
    if (cards.size() != 1)
        return false;
    auto *check = cards.front()->findChild<QToolButton *>(QStringLiteral("activity.checkAgain"));
    if (!check)
        return false;
    check->click();
    return true;
}

// The confirmed calls of a tool under one operation id, as the stand-in heard them.
size_t sentUnder(RoadProgram &program, QLatin1String tool, const QString &opID)
{
    size_t sent = 0;
    for (const QJsonObject &call : confirmedCallsOf(program, tool))
        sent += call.value(QStringLiteral("op_id")).toString() == opID ? 1 : 0;
    return sent;
}

// Null means no receipt is kept under this id, which is also how a settled call looks. The first
// match is returned.
const ConfirmedCallReceipt *receiptUnder(RoadProgram &program, const QString &opID)
{
    for (const ConfirmedCallReceipt &receipt : program.model().savedWork().confirmedCallReceipts()) {
        if (receipt.operationID == opID)
            return &receipt;
    }
    return nullptr;
}

MCPProvider connectPictureService(RoadProgram &program)
{
    AppModel &model = program.model();
    QUrl endpoint = program.qa().httpEndpoint();
    endpoint.setPath(QStringLiteral("/pictures-mcp"));
    const MCPProvider provider{QUuid::createUuid(), QStringLiteral("Pictures"), endpoint,
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
    auto providers = model.providers();
    // The provider is added to the model before connecting, because the connection is asked for by
    // the provider's id alone.
    providers.push_back(provider);
    model.setProviders(providers);
    MCPStoredCredential key;
    key.secret = program.qa().key();
    run(ProviderConnections::of(model)->connect(provider.id, key, true));
    return provider;
}

void confirmShownQuote(RoadProgram &program)
{
    QuoteConfirmationView *sheet = nullptr;
    // Hidden confirmation views can still be children of the window, so only a visible one is
    // taken. If several are visible, the last one found is confirmed.
    ASSERT_TRUE(waitUntil([&] {
        for (QuoteConfirmationView *view : program.started.window().findChildren<QuoteConfirmationView *>()) {
            if (view->isVisible())
                sheet = view;
        }
        return sheet != nullptr;
    }, 20s));
    sheet->confirm();
}

ReferenceStep *openLighthouseReferences(RoadProgram &program)
{
    // A consent box, if one is open, is dismissed through its escape button first, since a modal
    // box would keep the clicks below from reaching the stage rail.
    if (auto *consent = program.started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    program.root().openFilm(QStringLiteral("th-seed-lighthouse"));
    StoryChatWorkspaceView *workspace = nullptr;
    if (!waitUntil([&] { return (workspace = program.root().findChild<StoryChatWorkspaceView *>()) != nullptr
                             && workspace->isVisible(); }, 30s))
        return nullptr;
    StoryChatStageRow *references = nullptr;
    if (!waitUntil([&] {
            for (StoryChatStageRow *row : workspace->stageRail()->rows()) {
                if (row->stage() == StoryChatStage::references && row->isEnabled())
                    references = row;
            }
            return references != nullptr;
        }, 30s))
        return nullptr;
    QTest::mouseClick(references, Qt::LeftButton);
    ReferenceStep *step = nullptr;
    // The production view and its step are looked up again on each poll because they may not exist
    // yet just after the click. The wait's result is not used, so the caller has to check for
    // null.
    waitUntil([&] {
        StoryboardProductionView *production = workspace->stagePane()->productionView();
        step = production && production->isVisible() ? production->referenceStep() : nullptr;
        return step && step->isVisible() && !step->drawPanels().empty();
    }, 30s);
    return step;
}

// The road keeps a plain pointer to the program, so the program has to outlive the road's use of
// it. Reaching comes before filling because the fields belong to the screen that was reached.
void openRoad(Road &road, RoadProgram &program, const std::function<void(QAService &)> &steer)
{
    road.program = &program;
    ASSERT_NO_FATAL_FAILURE(program.started.start(steer));
    ASSERT_NO_FATAL_FAILURE(road.reach(program));
    ASSERT_NO_FATAL_FAILURE(road.fill(program));
}

// One road in one case, through its widgets; the figures checked from the stand-in.
void runPaidRoadCase(const RoadRow &row, Ending ending)
{
    std::unique_ptr<Road> road = row.make();
    // Asked before any program is started, so a skipped case costs nothing.
    if (ending == Ending::lostThenMakeAnother && !road->offersMakeAnother())
        GTEST_SKIP() << "the road offers no Make another";
    RoadProgram program;
    road->program = &program;
    const auto steer = [&](QAService &qa) { road->steer(qa); };
    ASSERT_NO_FATAL_FAILURE(program.started.start(steer));
    ASSERT_NO_FATAL_FAILURE(road->reach(program));
    ASSERT_NO_FATAL_FAILURE(road->fill(program));
    // The price is read before the press because it is the figure the sent cost and the charge are
    // compared with later; after the press the screen may show another. A road that sends an
    // expected cost must show one.
    const std::optional<double> price = road->priceShown();
    ASSERT_TRUE(price.has_value() || !road->sendsExpectedCost());
    // The answer is steered after filling, so the calls that open the screen are not touched. The
    // 1 covers a single confirmed call: below, a second press after a refusal is expected to be
    // answered.
    if (ending == Ending::refused)
        program.qa().setScenario(QJsonObject{{QStringLiteral("refuseConfirmedCalls"), 1}});
    else if (ending != Ending::answered)
        program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    ASSERT_NO_FATAL_FAILURE(road->press());

    const size_t perPress = road->callsPerPress();
    // Both figures start from what an undisturbed press gives; each ending changes only what it
    // alters.
    size_t expectedCharges = perPress;
    size_t expectedCalls = perPress;
    switch (ending) {
    case Ending::answered:
        EXPECT_TRUE(road->answered());
        break;
    case Ending::refused:
        EXPECT_TRUE(road->pricedAgain()) << "a refusal prices anew";
        expectedCharges = 0;
        expectedCalls = 1;
        if (road->sendsAgainAfterRefusal()) {
            ASSERT_NO_FATAL_FAILURE(road->press());
            EXPECT_TRUE(road->answered());
            expectedCharges = 1;
            expectedCalls = 2;
        }
        break;
    case Ending::lostThenCheckAgain:
    case Ending::lostThenPressAgain:
    case Ending::lostThenMakeAnother:
    case Ending::lostThenRelaunch:
        ASSERT_TRUE(road->showsLost());
        // Only the reply is dropped, so the charge exists while the program still believes the
        // call unanswered. The later checks on charges rest on this.
        EXPECT_EQ(road->charges().size(), 1u) << "the stand-in took the lost call and charged it";
        if (ending == Ending::lostThenRelaunch) {
            // Quit and started again on the same folders: the road finds its lost call again.
            const size_t keptAtQuit = program.model().savedWork().confirmedCallReceipts().size();
            // A road that reads its own result may have settled the call before the quit, so 0 or
            // 1 receipts are accepted. Other roads that keep receipts must hold exactly one; the
            // remaining roads are not checked here.
            if (road->settledByItsOwnRead())
                EXPECT_LE(keptAtQuit, 1u) << "kept before the quit, or settled by the road's own read";
            else if (road->keepsReceiptWhenLost())
                EXPECT_EQ(keptAtQuit, 1u) << "kept before the quit";
            // The first program has to be gone before the next one starts on the same folders, as
            // with a real quit.
            program.started.program.reset();
            // Started as main() starts it, launch tasks and all: the saved work is restored.
            *program.launchTasks = true;
            // The stand-in as the first launch left it, steered already.
            ASSERT_NO_FATAL_FAILURE(program.started.start({}, false));
            // Skipped for roads settled at launch, and for those whose own read left no receipt at
            // the quit: with keptAtQuit at 0 there is nothing for Activity to list.
            if (!road->settledAtLaunch() && (keptAtQuit == 1u || !road->settledByItsOwnRead())) {
                // The receipt was kept across the quit, and Activity lists it.
                EXPECT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().size() == 1u; }, 10s));
                EXPECT_EQ(ActivityView(program.model()).cards(QStringLiteral("activity.keptCall")).size(), 1);
            }
            // The road is reached again but not filled again, so the lost call has to come from
            // saved work and not from input typed anew.
            ASSERT_NO_FATAL_FAILURE(road->reach(program));
            if (!road->settledAtLaunch() && !road->settledWhenReached()) {
                ASSERT_TRUE(road->showsLost()) << "the lost call is offered again after the relaunch";
                road->checkAgain();
            }
        } else if (ending == Ending::lostThenCheckAgain)
            road->checkAgain();
        else if (ending == Ending::lostThenPressAgain)
            ASSERT_NO_FATAL_FAILURE(road->pressPaidAgain());
        else
            ASSERT_NO_FATAL_FAILURE(road->makeAnother());
        EXPECT_TRUE(road->answered());
        // With one call per press, Make another gives two calls and two charges: the lost call,
        // already charged, and the new one. Checking or pressing again may add calls, but the
        // charges stay at one press's worth.
        expectedCalls = ending == Ending::lostThenRelaunch ? road->confirmedCallsAfterRelaunch()
            : ending == Ending::lostThenMakeAnother        ? 2
                                                           : road->confirmedCallsAfterLost();
        expectedCharges = ending == Ending::lostThenMakeAnother ? perPress + 1 : perPress;
        break;
    }

    const std::vector<QJsonObject> confirmed = confirmedCallsOf(program, road->tool());
    // Fatal on a mismatch, because the comparison below takes the front of this list.
    ASSERT_EQ(confirmed.size(), expectedCalls);
    if (road->sendsExpectedCost() && perPress == 1) {
        // A missing or non-numeric cost reads as -1, so it cannot pass for a price of 0.
        EXPECT_EQ(confirmed.front().value(QStringLiteral("expected_cost")).toDouble(-1), *price)
            << "the price shown is the expected cost sent";
    } else if (road->sendsExpectedCost() && ending != Ending::refused) {
        // The first call under each of the press's operation ids: together they cost what was shown.
        std::set<QString> priced;
        double sent = 0;
        for (const QJsonObject &call : confirmed) {
            // With two calls per press, costs of 3 under A, 4 under B and 3 again under A add up
            // to 7. The repeat is not counted, and once two ids are held the new id from Make
            // another is left out too.
            if (priced.size() < perPress && priced.insert(call.value(QStringLiteral("op_id")).toString()).second)
                sent += call.value(QStringLiteral("expected_cost")).toDouble(-1);
        }
        EXPECT_EQ(sent, *price) << "the price shown is the sum of the expected costs sent";
    }
    std::set<QString> sentIDs;
    for (const QJsonObject &call : confirmed)
        sentIDs.insert(call.value(QStringLiteral("op_id")).toString());
    if (road->sendsOperationID()) {
        // A call without an operation id reads as an empty string, so finding one in the set means
        // that at least one call lacked its id.
        EXPECT_FALSE(sentIDs.count(QString())) << "every confirmed call carries an operation id";
        // A press after a refusal uses a new id, so there are as many ids as calls: two calls, two
        // ids. Checking a lost call again adds a call but no id.
        EXPECT_EQ(sentIDs.size(), ending == Ending::refused ? expectedCalls : ending == Ending::lostThenMakeAnother ? perPress + 1 : perPress)
            << "Check again sends the same operation id; Make another a new one";
    }
    const std::vector<Charge> charges = road->charges();
    EXPECT_EQ(charges.size(), expectedCharges);
    for (const Charge &charge : charges) {
        // The road turns the shown price into the amount expected for a single charge, as one
        // press may be split over several charges.
        if (price)
            EXPECT_EQ(charge.credits, road->charged(*price)) << charge.opID.toStdString();
        if (road->sendsOperationID())
            EXPECT_TRUE(sentIDs.count(charge.opID)) << "charged under an operation id sent: " << charge.opID.toStdString();
    }
    if (road->checksKeptReceipts()) {
        // Receipts may be cleared a little after the answer shows, hence the wait. Make another
        // leaves one behind, because the lost call itself was never checked; the other endings
        // leave none.
        EXPECT_TRUE(waitUntil([&] {
            return program.model().savedWork().confirmedCallReceipts().size() == (ending == Ending::lostThenMakeAnother ? 1u : 0u);
        }, 10s)) << program.model().savedWork().confirmedCallReceipts().size() << " receipts kept";
    }
}

// The size is written out, so it has to change together with the list when an ending is added.
const Ending kPaidRoadEndings[6] = {Ending::answered, Ending::refused, Ending::lostThenCheckAgain,
    Ending::lostThenPressAgain, Ending::lostThenMakeAnother, Ending::lostThenRelaunch};

// Test names in gtest may hold only letters, digits and underscores. Each run of other characters
// becomes one underscore, so "lost, then Check again" ends as "lost_then_Check_again". Rows whose
// names differ only in punctuation would collide.
std::string paidRoadCaseName(const RoadRow &row, Ending ending)
{
    QString name = QString::fromLatin1(row.name) + QStringLiteral(" ") + QString::fromLatin1(endingName(ending));
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    return name.toStdString();
}

} // namespace tessary::test
