// What every row of the paid roads' table shares: the program on the seeded stand-in, a paid road driven through
// its widgets, and the run of one road in one case with the figures checked from the stand-in's ledgers. Each table
// file lists its roads and instantiates the cases with TESSARY_PAID_ROADS_TABLE.
#pragma once

#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/tools/runs/ToolRunModel.h"
#include "Tessary/tools/runs/ToolRunSheet.h"
#include "Tessary/ui/SheetDialog.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestCATrustingNetwork.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "Tessary/ui/ShellRequests.h"

namespace tessary {
class ActivityView;
class ConnectionsView;
class CreateControls;
class ReferenceStep;
class PlansSheet;
class StoryChatWorkspaceView;
class StoryboardProductionView;
}

namespace tessary::test {

// How a confirmed call ends, and what the person does then.
enum class Ending { answered, refused, lostThenCheckAgain, lostThenPressAgain, lostThenMakeAnother, lostThenRelaunch };

const char *endingName(Ending ending);

// One charge in a road's ledger on the stand-in.
struct Charge {
    QString opID;
    double credits = 0;
};

// The credits a price text shows: its last "N cr".
std::optional<double> creditsShown(const QString &text);

// The program as main() starts it, on the seeded stand-in, in real time, its uploads answered from a picture.
struct RoadProgram {
    RoadProgram()
    {
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        picture = files.filePath(QStringLiteral("harbour.png"));
        EXPECT_TRUE(image.save(picture));
        chooser->standing = picture;
        const QSslConfiguration tls = QAService().sslConfigurationTrustingTestCa();
        // One application folder for both launches of a case that quits and starts again.
        const QString bundle = QStringLiteral("com.vemaris.tessary.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        started.prepare = [tls, chooser = chooser, bundle, launch = launchTasks](AppEnvironment &environment) {
            environment.appInfo.bundleId = bundle;
            environment.doNotStartLaunchTasks = !*launch;
            environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
            environment.makeNetworkAccess = [tls](QObject *parent) { return new TestCATrustingNetwork(tls, parent); };
            environment.fileChooser = chooser;
        };
    }

    [[nodiscard]] AppModel &model() const { return started.model(); }
    [[nodiscard]] RootView &root() const { return started.window().root(); }
    [[nodiscard]] QAService &qa() { return started.qa; }
    [[nodiscard]] QJsonObject shown(const char *path) const
    {
        return QJsonDocument::fromJson(started.qa.controlRequest("GET", QString::fromLatin1(path))).object();
    }
    // The sheet of type View shown over the window, or none.
    template<typename View>
    [[nodiscard]] View *shownSheet() const
    {
        for (SheetBinding *binding : root().sheets()) {
            if (auto *view = binding->sheet() ? qobject_cast<View *>(binding->sheet()->view()) : nullptr) {
                if (view->isVisible())
                    return view;
            }
        }
        return nullptr;
    }

    QTemporaryDir files;
    QString picture;
    std::shared_ptr<ScriptedFileChooser> chooser = std::make_shared<ScriptedFileChooser>();
    // The test environment leaves out the launch tasks (the restore of saved work); a relaunch runs them.
    std::shared_ptr<bool> launchTasks = std::make_shared<bool>(false);
    StartedProgramOnStandIn started;
};

// One paid road, driven through its widgets. open() reaches the priced paid button; the runner sets the stand-in's
// knob for the case, presses, and reads the ledger.
class Road {
public:
    virtual ~Road() = default;
    // The tool the confirmed call goes to.
    [[nodiscard]] virtual QLatin1String tool() const = 0;
    // The stand-in's knobs the road needs, set before the program starts.
    virtual void steer(QAService &) {}
    // Reaches the road's view from the root view of the started program (fatal failures: call in
    // ASSERT_NO_FATAL_FAILURE); after a relaunch, its view as it opens with nothing filled in.
    virtual void reach(RoadProgram &program) = 0;
    // Leaves the road's view as a person closes it (a sheet closed), so that reach() opens it anew, where
    // leavesItsView() says so (fatal failures: call in ASSERT_NO_FATAL_FAILURE).
    virtual void leave(RoadProgram &) {}
    [[nodiscard]] virtual bool leavesItsView() const { return false; }
    // Fills in what the road needs once reached and waits for the price on its paid button.
    virtual void fill(RoadProgram &program) = 0;
    // The price the paid button (or its question) shows now.
    [[nodiscard]] virtual std::optional<double> priceShown() = 0;
    // Presses the paid button and confirms whatever it asks.
    virtual void press() = 0;
    // The road took the answer in.
    [[nodiscard]] virtual bool answered() = 0;
    // The road shows the lost text and offers Check again in place of its paid button.
    [[nodiscard]] virtual bool showsLost() = 0;
    // After a refusal: the paid button is priced anew, nothing held.
    [[nodiscard]] virtual bool pricedAgain() = 0;
    virtual void checkAgain() = 0;
    // The paid button as it shows now (Check again where it became that), pressed twice over.
    virtual void pressPaidAgain() = 0;
    // "Make another": the lost call let go, a new one priced and confirmed.
    virtual void makeAnother() = 0;
    // The road's ledger on the stand-in.
    [[nodiscard]] virtual std::vector<Charge> charges() = 0;
    // The kept receipts after the case: one (set aside, in Activity) after Make another, none otherwise.
    [[nodiscard]] virtual bool checksKeptReceipts() const { return true; }
    // Whether the confirmed call carries the price shown as its expected cost.
    [[nodiscard]] virtual bool sendsExpectedCost() const { return true; }
    // Whether a lost call's receipt stays until Check again (not when a read settles it at once).
    [[nodiscard]] virtual bool keepsReceiptWhenLost() const { return true; }
    // The confirmed calls sent in all after a lost answer and Check again or the paid button pressed again.
    [[nodiscard]] virtual size_t confirmedCallsAfterLost() const { return 2; }
    // Whether the confirmed call carries an operation id.
    [[nodiscard]] virtual bool sendsOperationID() const { return true; }
    // After a quit and a relaunch the road settles the kept call by itself (it is sent again at launch, or a read
    // shows what came of it); otherwise the road, reached again, shows it lost with Check again.
    [[nodiscard]] virtual bool settledAtLaunch() const { return false; }
    // After a relaunch the kept call is settled once the road is reached: what the road reads there (a chat's
    // thread) shows the call delivered, so nothing offers it again.
    [[nodiscard]] virtual bool settledWhenReached() const { return false; }
    // A lost call is settled by a read the road makes by itself (a chat's thread read again as its answer streams in
    // or its window comes forward) once that read shows the work: it may come before what the person does next or the
    // quit, or after. The road then shows the call lost or settled, and the case asserts what holds either way.
    [[nodiscard]] virtual bool settledByItsOwnRead() const { return false; }
    // The confirmed calls sent in all after a relaunch.
    [[nodiscard]] virtual size_t confirmedCallsAfterRelaunch() const { return 2; }
    // What the stand-in charges for a call confirmed at `shown` credits.
    [[nodiscard]] virtual double charged(double shown) const { return shown; }
    // Whether the road offers "Make another" after a lost answer.
    [[nodiscard]] virtual bool offersMakeAnother() const { return true; }
    // After a refusal and the price asked anew, the road's own paid button is pressed once more: the call goes under
    // a new operation id and is charged once.
    [[nodiscard]] virtual bool sendsAgainAfterRefusal() const { return false; }
    // The paid calls one press makes, each under its own operation id (a batch: one per item, the price shown their
    // total). The first call's answer is the one lost or refused; a refused call stops the rest.
    [[nodiscard]] virtual size_t callsPerPress() const { return 1; }

    // --- A held call's button (the table of held calls' buttons, for roads whose tool may take no op_id)
    // Steers the stand-in, before the program starts, so that the road's tool takes no op_id and its quote names
    // none: its confirmed call carries none.
    virtual void steerWithoutOperationID(QAService &) {}
    // The button that stands for the road's held call as it shows now (the paid button where it becomes that call's);
    // none while the road shows none.
    [[nodiscard]] virtual QAbstractButton *heldCallButton() const { return nullptr; }
    // "Put away" beside it while it is shown; none where the road leaves putting away to Activity.
    [[nodiscard]] virtual QAbstractButton *putAwayButton() const { return nullptr; }
    // The road says that its call is held (the lost line, or the text of a call that is not sent again).
    [[nodiscard]] virtual bool showsHeldLine() const { return false; }

    // --- Make another over a held call, for roads that offer it
    // "Make another" pressed over the held call, and nothing more: no new price is confirmed here (fatal failures:
    // call in ASSERT_NO_FATAL_FAILURE).
    virtual void pressMakeAnother() {}
    // The line the road shows over its call now (empty where it shows none).
    [[nodiscard]] virtual QString heldLineText() const { return {}; }

    RoadProgram *program = nullptr;
};


// The account the workspace calls under now; none while signed out.
std::optional<QString> paidAccountScope(RoadProgram &program);
// Another account of the stand-in signed in as a person does it: Settings › Connections, Disconnect on the connected
// service, then Connect with its key, the stand-in answering for `account` from then on (fatal failures: call in
// ASSERT_NO_FATAL_FAILURE).
// In Settings › Connections, shown in `window`: the disconnected `service`'s Connect, the stand-in's key typed in its
// sheet and Connect pressed.
void connectAgainWithTheKey(RoadProgram &program, QWidget &window, ConnectionsView &connections, const QUuid &service);
void signInAs(RoadProgram &program, const char *account);
// The program started again on the same folders, as main() starts it (launch tasks and all), once the account
// signed in is known (fatal failures: call in ASSERT_NO_FATAL_FAILURE).
void relaunchSignedIn(RoadProgram &program);
// The stand-in's picture service (/pictures-mcp: another service than the one signed in) added and connected as the
// person does it, with the stand-in's key.
MCPProvider connectPictureService(RoadProgram &program);
// Confirms the quote confirmation once it is shown over the window (fatal failures: call in ASSERT_NO_FATAL_FAILURE).
void confirmShownQuote(RoadProgram &program);
// The seeded lighthouse film's references step on the film screen (opened as its side panel opens it), its stage
// rail's References row pressed; none when it did not show with its draw panels.
ReferenceStep *openLighthouseReferences(RoadProgram &program);

// The palette, a seeded film's name, Return: the film screen on that film (fatal failures: call in
// ASSERT_NO_FATAL_FAILURE); its view in `view`.
void openFilmFromPalette(RoadProgram &program, const QString &name, StoryChatWorkspaceView *&view);
// That film screen's Frames row pressed once it can be: the production view with its summary bar's primary button in
// `production` (fatal failures: call in ASSERT_NO_FATAL_FAILURE).
void openFramesStep(RoadProgram &program, const QString &film, StoryboardProductionView *&production);

// The Create screen's page of `page`, its polls of a started job made quick; its controls once shown, else none.
CreateControls *openCreatePage(RoadProgram &program, AppTool page);

// "Plans and credits" opened as the balance's button opens it, once the service lists buy_subscription; the sheet
// once it read the offer, else none.
PlansSheet *openPlansSheet(RoadProgram &program);

// Activity's one kept call's Check again, pressed; false when Activity lists no such card.
bool pressActivitysCheckAgain(ActivityView &activity);

// The confirmed calls of a tool (confirm: true), in the order they reached the stand-in.
std::vector<QJsonObject> confirmedCallsOf(RoadProgram &program, QLatin1String tool);

// The confirmed calls of a tool under one operation id, as the stand-in heard them.
size_t sentUnder(RoadProgram &program, QLatin1String tool, const QString &opID);
// The kept receipt of the call sent under an operation id, or none.
const ConfirmedCallReceipt *receiptUnder(RoadProgram &program, const QString &opID);

// The catalogue's ledger (tools, effects and trends): each operation id charged once.
std::vector<Charge> catalogueCharges(RoadProgram &program);
// The ledger of story-chat paid actions (a scene's paid tools, reference draws): each operation id charged once.
std::vector<Charge> paidActionCharges(RoadProgram &program);
// A ledger the stand-in lists as an array (`list` of what `path` shows), each entry naming its operation id under
// "op_id" and its credits under `credits`.
std::vector<Charge> listedCharges(RoadProgram &program, const char *path, const char *list, const char *credits);
// A ledger the stand-in keeps by operation id (`ledger` of what `path` shows), each entry counting its "charges" and
// naming its credits under `credits`; with `kind`, only the entries of that kind.
std::vector<Charge> keyedCharges(RoadProgram &program, const char *path, const char *ledger, const char *credits,
    const char *kind = nullptr);

// A tool's or an effect's run sheet (ToolRunSheet), however it was reached: its Run button, its lost text, Check
// again in place of Run and Make another beside it; charged in the catalogue's ledger.
class ToolSheetRoad : public Road {
public:
    bool answered() override
    {
        using namespace std::chrono_literals;
        return waitUntil([&] { return (m_sheet->runModel().result().has_value() || m_sheet->runModel().failure().has_value())
                                   && !m_sheet->runModel().running(); }, 40s)
            && !m_sheet->runModel().failure();
    }
    std::optional<double> priceShown() override { return creditsShown(m_sheet->runButton()->text()); }
    void press() override { m_sheet->runButton()->click(); }
    bool showsLost() override
    {
        using namespace std::chrono_literals;
        return waitUntil([&] { return m_sheet->runModel().hasLostRun() && !m_sheet->runModel().running(); }, 30s)
            && m_sheet->runButton()->text() == QStringLiteral("Check again")
            && m_sheet->statusLabel()->text() == paidCallLostText() && m_sheet->makeAnotherButton()->isVisible();
    }
    bool pricedAgain() override
    {
        using namespace std::chrono_literals;
        return waitUntil([&] { return m_sheet->runButton()->isEnabled() && creditsShown(m_sheet->runButton()->text())
                                   && !m_sheet->runModel().hasLostRun(); }, 20s);
    }
    void checkAgain() override { m_sheet->runButton()->click(); }
    void pressPaidAgain() override
    {
        m_sheet->runButton()->click();
        m_sheet->runButton()->click();
    }
    void makeAnother() override
    {
        m_sheet->makeAnotherButton()->click();
        ASSERT_TRUE(pricedAgain());
        m_sheet->runButton()->click();
    }
    std::vector<Charge> charges() override { return catalogueCharges(*program); }
    void leave(RoadProgram &program) override
    {
        using namespace std::chrono_literals;
        if (!m_sheet)
            return;
        emit m_sheet->closeRequested();
        ASSERT_TRUE(waitUntil([&] { return program.shownSheet<ToolRunSheet>() == nullptr; }, 10s));
    }
    bool leavesItsView() const override { return true; }
    [[nodiscard]] ToolRunSheet *sheet() const { return m_sheet; }
    void steerWithoutOperationID(QAService &qa) override
    {
        (void)qa.controlRequest("POST", QStringLiteral("/__catalogue"), R"({"opIDInSchema":false,"quoteOpID":false})");
    }
    QAbstractButton *heldCallButton() const override
    {
        return m_sheet && m_sheet->runModel().hasLostRun() ? m_sheet->runButton() : nullptr;
    }
    QAbstractButton *putAwayButton() const override
    {
        return m_sheet && m_sheet->putAwayButton()->isVisible() ? m_sheet->putAwayButton() : nullptr;
    }
    bool showsHeldLine() const override
    {
        return m_sheet && m_sheet->runModel().hasLostRun() && m_sheet->statusLabel()->isVisible()
            && m_sheet->statusLabel()->text().contains(QStringLiteral("lost on the way"));
    }
    void pressMakeAnother() override { m_sheet->makeAnotherButton()->click(); }
    QString heldLineText() const override { return m_sheet ? m_sheet->statusLabel()->text() : QString(); }

protected:
    QPointer<ToolRunSheet> m_sheet;
};

struct RoadRow {
    const char *name;
    std::function<std::unique_ptr<Road>()> make;
};

// The title a button shows (its accessible name where it shows only a symbol).
QString shownTitle(const QAbstractButton *button);

// The roads whose tool may take no op_id, for the table of held calls' buttons: each table file's own.
// PaidRoadsProgramServiceTest.cpp: Create's image page, a tool's and an effect's sheet, a trend, a music action and
// lyrics.
const std::vector<RoadRow> &heldButtonRoadsOfTheFirstTable();
// PaidRoadsMoreProgramServiceTest.cpp: a voice creation.
const std::vector<RoadRow> &heldButtonRoadsOfTheMoreTable();
// PaidRoadsStoryboardProgramServiceTest.cpp: a cast card's portrait.
const std::vector<RoadRow> &heldButtonRoadsOfTheStoryboardTable();
// PaidRoadsStoryboardProgramServiceTest.cpp: a film's production action on its paid button (a scene's clip tool), the
// button and road of every production action (the film's assembly, a reference draw).
const RoadRow &productionActionRoadOfTheStoryboardTable();
// PaidRoadsStoryboardProgramServiceTest.cpp: a scene's starts and preparation, for the table of answers read from
// Activity: the inspector's clip ("Animate", a scene start) and a scene's preparation.
const std::vector<RoadRow> &sceneRoadsOfTheStoryboardTable();
// PaidRoadsProgramServiceTest.cpp: the scene shoot sheet ("Shoot anyway"), for the same table.
const RoadRow &sceneShootRoadOfTheFirstTable();
// PaidRoadsStoryChatProgramServiceTest.cpp: a message to a film's director in the film screen's story chat.
const RoadRow &storyChatMessageRoadOfItsTable();

// The driver of a road of the table of answers (model/PaidAnswers), named by the road: the followers' table walks
// every road of that table through the driver a table file gives it.
struct FollowedRoad {
    const char *road;
    RoadRow row;
};
// PaidRoadsProgramServiceTest.cpp: a tool run, a trend, a music action, lyrics, the scene shoot sheet, a general
// chat's proposal, a plan change.
const std::vector<FollowedRoad> &followedRoadsOfTheFirstTable();
// PaidRoadsMoreProgramServiceTest.cpp: a voice creation, Shoot all, a general chat message, a prompt improvement.
const std::vector<FollowedRoad> &followedRoadsOfTheMoreTable();
// PaidRoadsStoryboardProgramServiceTest.cpp: a film's production action, the inspector's clip, a scene's
// preparation, a new film.
const std::vector<FollowedRoad> &followedRoadsOfTheStoryboardTable();
// PaidRoadsBatchProgramServiceTest.cpp: a director's decision.
const std::vector<FollowedRoad> &followedRoadsOfTheBatchTable();

// The program started on the seeded stand-in (`steer` run before it starts) and `road` reached and filled in, its
// price on its paid button (fatal failures: call in ASSERT_NO_FATAL_FAILURE).
void openRoad(Road &road, RoadProgram &program, const std::function<void(QAService &)> &steer = {});

// One road in one case, through its widgets; the figures checked from the stand-in.
void runPaidRoadCase(const RoadRow &row, Ending ending);

// The endings every road is run through.
extern const Ending kPaidRoadEndings[6];

// The test name of a road's row in one ending, for the table's parameters.
std::string paidRoadCaseName(const RoadRow &row, Ending ending);

} // namespace tessary::test

// The table of `rows()` (a function returning the file's roads) in every ending, as the test suite `Suite`.
#define TESSARY_PAID_ROADS_TABLE(Suite, rows)                                                                          \
    class Suite : public testing::TestWithParam<std::tuple<size_t, ::tessary::test::Ending>> {};                       \
    TEST_P(Suite, ChargesOncePerConfirmedCallAndSendsTheShownPrice)                                                    \
    {                                                                                                                  \
        const auto [index, ending] = GetParam();                                                                       \
        const ::tessary::test::RoadRow &row = rows()[index];                                                           \
        SCOPED_TRACE(std::string(row.name) + ", " + ::tessary::test::endingName(ending));                              \
        ::tessary::test::runPaidRoadCase(row, ending);                                                                 \
    }                                                                                                                  \
    INSTANTIATE_TEST_SUITE_P(Roads, Suite,                                                                             \
        testing::Combine(testing::Range<size_t>(0, rows().size()), testing::ValuesIn(::tessary::test::kPaidRoadEndings)), \
        [](const testing::TestParamInfo<std::tuple<size_t, ::tessary::test::Ending>> &info) {                         \
            return ::tessary::test::paidRoadCaseName(rows()[std::get<0>(info.param)], std::get<1>(info.param));         \
        })
