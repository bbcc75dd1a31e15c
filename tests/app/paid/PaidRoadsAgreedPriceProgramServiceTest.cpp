// A price above the figure the person agreed to is asked about, never confirmed in silence: the program as main()
// starts it on the seeded stand-in, with fractional prices. Every road on which a quote may go on without a question
// under an agreed figure, in one table: the Create page's start button ("Create · 12.4 cr", small beside the
// balance), a spend rule of pictures up to 12.4 cr, and the approval of a frames batch ("Draw 2 missing frames ·
// 8 cr"). On each the service names a dearer price when the button is pressed (12.9; 4.2 a frame, so that the
// second frame is 0.4 above what is left of the approval): the question names that price, nothing is sent at it or
// charged before it is confirmed, and the confirmation sends it and is charged it.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storychat/workspace/StoryChatStagePane.h"
#include "Tessary/storychat/workspace/StoryChatStageRail.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/storyboard/ui/production/ProductionConfirmations.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/ui/TessaryButton.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

struct AgreedPriceRoad {
    const char *name;
    QLatin1String tool;
    // The figure on the paid button the person presses, and the price the service names at the press.
    double agreed;
    double requoted;
    // The calls the agreement covered, made and charged before the question (a batch's items within its approval).
    size_t chargedBefore;
    // Starts the program (with `requote` set as the service's price once the button shows the agreed figure),
    // reaches the paid button and presses it (fatal failures: call in ASSERT_NO_FATAL_FAILURE).
    std::function<void(RoadProgram &, const AgreedPriceRoad &)> press;
    // The road's ledger on the stand-in.
    std::function<std::vector<Charge>(RoadProgram &)> charges;
};

std::vector<Charge> pictureCharges(RoadProgram &program)
{
    return keyedCharges(program, "/__generation", "charges", "cost");
}

std::vector<Charge> sceneStartCharges(RoadProgram &program)
{
    return listedCharges(program, "/__scene-starts", "starts", "charged");
}

double billingBalance(RoadProgram &program)
{
    return program.shown("/__billing").value(QStringLiteral("balance")).toDouble();
}

// The Image page priced at `agreed` (its Create button reads it); then the service's price is the dearer one and
// Create is pressed while the button still shows the agreed figure.
void pressCreateAt(RoadProgram &program, const AgreedPriceRoad &road, double balance,
    const std::function<void(RoadProgram &)> &before = {})
{
    ASSERT_NO_FATAL_FAILURE(program.started.start([&](QAService &qa) {
        qa.setScenario(QJsonObject{{QStringLiteral("generationPrice"), road.agreed}});
        (void)qa.controlRequest("POST", QStringLiteral("/__billing"),
            QJsonDocument(QJsonObject{{QStringLiteral("balance"), balance}}).toJson());
    }));
    if (before)
        ASSERT_NO_FATAL_FAILURE(before(program));
    CreateControls *controls = openCreatePage(program, AppTool::image);
    ASSERT_NE(controls, nullptr);
    controls->promptField()->setPlainText(QStringLiteral("A red tram in the snow"));
    ASSERT_TRUE(waitUntil([&] { return controls->createButton()->isEnabled()
                                   && creditsShown(controls->createButton()->text()) == road.agreed; }, 20s))
        << controls->createButton()->text().toStdString();
    program.qa().setScenario(QJsonObject{{QStringLiteral("generationPrice"), road.requoted}});
    ASSERT_EQ(creditsShown(controls->createButton()->text()), road.agreed);
    controls->createButton()->click();
}

// The seeded Orchard in Winter on the film screen, its Frames step's "Draw 2 missing frames" at the storyboard's
// 4 credits a frame, "Confirm this estimate?" answered with Continue; the engine's start then prices a frame dearer.
void pressFramesBatch(RoadProgram &program, const AgreedPriceRoad &road)
{
    ASSERT_NO_FATAL_FAILURE(program.started.start({}));
    StoryboardProductionView *production = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFramesStep(program, QStringLiteral("The Orchard in Winter"), production));
    StepSummaryActionButton *button = production->summaryBar()->primaryButton();
    const auto label = [&] { return QString(button->action().label + button->action().price.value_or(QString())); };
    ASSERT_TRUE(waitUntil([&] { return !button->action().disabled && creditsShown(label()) == road.agreed; }, 30s))
        << label().toStdString();
    (void)program.qa().controlRequest("POST", QStringLiteral("/__scene-starts"),
        QJsonDocument(QJsonObject{{QStringLiteral("prices"),
            QJsonObject{{QStringLiteral("image"), road.requoted}, {QStringLiteral("video"), 12.5}, {QStringLiteral("audio"), 2}}}})
            .toJson());
    button->click();
    QMessageBox *estimate = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (estimate = production->confirmations().box(ProductionConfirmation::estimate)) != nullptr; }, 30s));
    EXPECT_TRUE(estimate->informativeText().contains(QStringLiteral("8 credits"))) << estimate->informativeText().toStdString();
    QAbstractButton *go = nullptr;
    for (QAbstractButton *each : estimate->buttons()) {
        if (each->text() == QLatin1String("Continue with this estimate"))
            go = each;
    }
    ASSERT_NE(go, nullptr);
    go->click();
}

const std::vector<AgreedPriceRoad> &agreedPriceRoads()
{
    static const std::vector<AgreedPriceRoad> roads{
        {"the Create page's start button", QLatin1String("generate_image"), 12.4, 12.9, 0,
            // 12.9 is small beside this balance: only the price on the button could let it go unasked.
            [](RoadProgram &program, const AgreedPriceRoad &road) { pressCreateAt(program, road, 1987.6); },
            pictureCharges},
        {"a spend rule of pictures up to 12.4 cr", QLatin1String("generate_image"), 12.4, 12.9, 0,
            // A balance beside which neither price is small: only the rule could let it go unasked.
            [](RoadProgram &program, const AgreedPriceRoad &road) {
                pressCreateAt(program, road, 200, [](RoadProgram &started) {
                    Credits *credits = Credits::of(started.model());
                    ASSERT_NE(credits, nullptr);
                    ASSERT_TRUE(waitUntil([&] { return paidAccountScope(started).has_value(); }, 30s));
                    credits->spendRules().setLimit(12.4, SpendKind::image);
                });
            },
            pictureCharges},
        {"a frames batch's approval", QLatin1String("start_scene_generation"), 8, 4.2, 1,
            [](RoadProgram &program, const AgreedPriceRoad &road) { pressFramesBatch(program, road); }, sceneStartCharges},
    };
    return roads;
}

// The quote confirmation shown over the window once it has its price; none otherwise.
QuoteConfirmationView *quoteShown(RoadProgram &program)
{
    for (QuoteConfirmationView *view : program.started.window().findChildren<QuoteConfirmationView *>()) {
        if (view->isVisible() && view->quotedCredits())
            return view;
    }
    return nullptr;
}

class AgreedPriceRoads : public testing::TestWithParam<size_t> {};

} // namespace

TEST_P(AgreedPriceRoads, APriceAboveTheAgreedFigureIsAskedAboutAndChargedOnlyOnceConfirmed)
{
    const AgreedPriceRoad &road = agreedPriceRoads()[GetParam()];
    SCOPED_TRACE(road.name);
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(road.press(program, road));
    const auto sentAt = [&](double credits) {
        size_t sent = 0;
        for (const QJsonObject &call : confirmedCallsOf(program, road.tool))
            sent += call.value(QStringLiteral("expected_cost")).toDouble() == credits ? 1 : 0;
        return sent;
    };

    QuoteConfirmationView *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = quoteShown(program)) != nullptr; }, 40s))
        << "the dearer price went on without a question: " << road.charges(program).size() << " charged";
    EXPECT_EQ(question->quotedCredits(), road.requoted);
    const QString figure = QString::number(road.requoted);
    EXPECT_TRUE(question->content().costAmount.contains(figure)) << question->content().costAmount.toStdString();

    // Nothing sent at the dearer price or charged for it while the question waits.
    const double balance = billingBalance(program);
    EXPECT_EQ(road.charges(program).size(), road.chargedBefore);
    EXPECT_EQ(confirmedCallsOf(program, road.tool).size(), road.chargedBefore);
    EXPECT_EQ(sentAt(road.requoted), road.chargedBefore);

    question->confirm();
    ASSERT_TRUE(waitUntil([&] { return road.charges(program).size() == road.chargedBefore + 1; }, 40s));
    const std::vector<Charge> charges = road.charges(program);
    for (const Charge &charge : charges)
        EXPECT_DOUBLE_EQ(charge.credits, road.requoted) << charge.opID.toStdString();
    EXPECT_EQ(sentAt(road.requoted), road.chargedBefore + 1) << "the confirmed call carries the price asked about";
    EXPECT_EQ(confirmedCallsOf(program, road.tool).size(), road.chargedBefore + 1) << "sent once";
    if (road.tool == QLatin1String("generate_image"))
        EXPECT_NEAR(balance - billingBalance(program), road.requoted, 1e-9) << "charged the price asked about";
}

INSTANTIATE_TEST_SUITE_P(Roads, AgreedPriceRoads, testing::Range<size_t>(0, agreedPriceRoads().size()),
    [](const testing::TestParamInfo<size_t> &info) {
        QString name = QString::fromLatin1(agreedPriceRoads()[info.param].name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return name.toStdString();
    });
