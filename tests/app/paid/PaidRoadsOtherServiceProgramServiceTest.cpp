// A picture made with another service's engine goes the one paid road: the program as main() starts it on the seeded
// stand-in, with a second service the person connects (the stand-in's /pictures-mcp, whose generate_image lists
// confirm, expected_cost and op_id, quotes 3 cr and takes a call naming no confirm for a yes). Its engine picked on
// Create › Image, the price is asked with confirm false and the picture goes only as a confirmed call (confirm true,
// the price asked, an op id), charged once. Nothing the program knows of the first service's account lets that price
// go without a question: not a balance beside which 3 cr is small, not a spend rule of that account, and not a
// balance the other service names in its quote after the button promised a question.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/billing/SpendRuleViews.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/TessaryButton.h"

#include <QJsonArray>
#include <QPlainTextEdit>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

struct OtherServiceCase {
    const char *name;
    // What the other service's quotes name as its balance (none: nothing).
    std::optional<double> namedBalance;
    // A spend rule of the first service's account: pictures up to this many credits without asking.
    std::optional<double> firstAccountRule;
};

const OtherServiceCase kCases[] = {
    {"no balance known for the other service", std::nullopt, std::nullopt},
    {"a spend rule of the first account", std::nullopt, 10},
    {"a balance the other service names in its quote", 1000, std::nullopt},
};

// The calls the other service heard, in order.
QJsonArray picturesCalls(RoadProgram &program)
{
    return program.shown("/__pictures").value(QStringLiteral("calls")).toArray();
}

// The quote confirmation shown over the window with its price; none otherwise.
QuoteConfirmationView *quoteShown(RoadProgram &program)
{
    for (QuoteConfirmationView *view : program.started.window().findChildren<QuoteConfirmationView *>()) {
        if (view->isVisible() && view->quotedCredits())
            return view;
    }
    return nullptr;
}

class OtherServicePaidRoad : public testing::TestWithParam<size_t> {};

} // namespace

TEST_P(OtherServicePaidRoad, ItsEngineIsAskedAboutAndSentConfirmedAtThePriceAskedChargedOnce)
{
    const OtherServiceCase &testCase = kCases[GetParam()];
    SCOPED_TRACE(testCase.name);
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(program.started.start([&](QAService &qa) {
        // 3 cr is small beside the first service's balance.
        (void)qa.controlRequest("POST", QStringLiteral("/__billing"), R"({"balance":1987.6})");
        QJsonObject pictures{{QStringLiteral("price"), 3}};
        pictures.insert(QStringLiteral("balance"), testCase.namedBalance ? QJsonValue(*testCase.namedBalance) : QJsonValue());
        qa.steer("/__pictures", pictures);
    }));
    AppModel &model = program.model();
    const QUuid first = model.selectedProviderID();
    if (testCase.firstAccountRule) {
        Credits *credits = Credits::of(model);
        ASSERT_NE(credits, nullptr);
        ASSERT_TRUE(waitUntil([&] { return paidAccountScope(program).has_value(); }, 30s));
        credits->spendRules().setLimit(*testCase.firstAccountRule, SpendKind::image);
    }
    const MCPProvider pictures = connectPictureService(program);
    ASSERT_TRUE(model.hasClient(pictures.id));
    ASSERT_EQ(model.selectedProviderID(), first) << "connecting a service chooses nothing";

    CreateControls *controls = openCreatePage(program, AppTool::image);
    ASSERT_NE(controls, nullptr);
    ASSERT_TRUE(chooseChipRow(controls->engineChip(), QStringLiteral("Dream 1"))
        || chooseChipRow(controls->engineChip(), QStringLiteral("dream-1")))
        << "the other service's engine is offered";
    ASSERT_EQ(model.selectedProviderID(), pictures.id) << "the person chose the other service's engine";
    controls->promptField()->setPlainText(QStringLiteral("A lighthouse keeper's cat on the stairs"));
    ASSERT_TRUE(waitUntil([&] { return controls->createButton()->isEnabled()
                                   && creditsShown(controls->createButton()->text()) == 3.0; }, 30s))
        << controls->createButton()->text().toStdString();
    EXPECT_EQ(controls->createButton()->toolTip(), QStringLiteral("Nothing is spent until you confirm this price"))
        << "nothing known of the other service lets the press spend";

    controls->createButton()->click();
    QuoteConfirmationView *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = quoteShown(program)) != nullptr; }, 40s))
        << "went on without a question: " << QJsonDocument(program.shown("/__pictures")).toJson().toStdString();
    EXPECT_EQ(question->quotedCredits(), 3.0);
    // Judged by what the other service names alone: a share of its own balance where it names one, never of the
    // first account's, and no rule of the first account offered for it (such a rule lets nothing of it go).
    const QuoteConfirmationContent &content = question->content();
    if (testCase.namedBalance) {
        EXPECT_EQ(content.statusText, QStringLiteral("0.3% of your balance"));
        EXPECT_EQ(content.balanceText, QStringLiteral("Balance: 1,000 credits"));
    } else {
        EXPECT_EQ(content.statusText, QString());
        EXPECT_EQ(content.balanceText, QString());
    }
    EXPECT_FALSE(question->ruleToggle()->isVisible());
    // While the question waits, nothing went that could be charged.
    for (const QJsonValue &call : picturesCalls(program))
        EXPECT_EQ(call[QStringLiteral("arguments")][QStringLiteral("confirm")], QJsonValue(false))
            << QJsonDocument(call.toObject()).toJson().toStdString();

    question->confirm();
    ASSERT_TRUE(waitUntil([&] {
        const QJsonObject shown = program.shown("/__pictures");
        return !shown.value(QStringLiteral("charges")).toObject().isEmpty();
    }, 40s)) << model.generationState().text.toStdString() << " / " << model.activityText().toStdString();
    ASSERT_TRUE(waitUntil([&] {
        const auto state = model.generationState().which;
        return state == GenerationState::Case::completed || state == GenerationState::Case::failed;
    }, 40s));
    EXPECT_EQ(model.generationState(), GenerationState::completed()) << model.generationState().text.toStdString();

    // At the wire: every call carries its confirmation; the one confirmed carries the price asked and an op id,
    // and is charged once; nothing was taken for a yes.
    const QJsonObject shown = program.shown("/__pictures");
    std::vector<QJsonObject> confirmed;
    for (const QJsonValue &call : shown.value(QStringLiteral("calls")).toArray()) {
        const QJsonObject arguments = call[QStringLiteral("arguments")].toObject();
        EXPECT_TRUE(arguments.value(QStringLiteral("confirm")).isBool()) << QJsonDocument(arguments).toJson().toStdString();
        if (arguments.value(QStringLiteral("confirm")) == QJsonValue(true))
            confirmed.push_back(arguments);
    }
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed.front().value(QStringLiteral("expected_cost")), QJsonValue(3));
    const QString opID = confirmed.front().value(QStringLiteral("op_id")).toString();
    EXPECT_FALSE(opID.isEmpty());
    EXPECT_EQ(confirmed.front().value(QStringLiteral("prompt")), QStringLiteral("A lighthouse keeper's cat on the stairs"));
    const QJsonObject charges = shown.value(QStringLiteral("charges")).toObject();
    ASSERT_EQ(charges.size(), 1);
    EXPECT_EQ(charges.value(opID)[QStringLiteral("charges")], QJsonValue(1));
    EXPECT_EQ(shown.value(QStringLiteral("unconfirmed"))[QStringLiteral("charges")], QJsonValue(0));
    // The first service charged nothing, and is not the one the person works with now.
    EXPECT_TRUE(program.shown("/__generation").value(QStringLiteral("charges")).toObject().isEmpty());
    EXPECT_EQ(model.selectedProviderID(), pictures.id);
}

INSTANTIATE_TEST_SUITE_P(Roads, OtherServicePaidRoad, testing::Range<size_t>(0, std::size(kCases)),
    [](const testing::TestParamInfo<size_t> &info) {
        QString name = QString::fromLatin1(kCases[info.param].name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return name.toStdString();
    });
