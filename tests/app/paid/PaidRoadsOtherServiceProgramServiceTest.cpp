// Another service's tools that declare a confirmation go the one paid road, the program as main() starts it on the
// seeded stand-in, with a second service the person connects (the stand-in's /pictures-mcp, whose generate_image
// lists confirm, expected_cost and op_id, quotes 3 cr and takes a call naming no confirm for a yes).
// Its engine picked on Create › Image, the price is asked with confirm false and the picture goes only as a confirmed
// call (confirm true, the price asked, an op id), charged once. Nothing the program knows of the first service's
// account lets that price go without a question: not a balance beside which 3 cr is small, not a spend rule of that
// account, and not a balance the other service names in its quote after the button promised a question.
// Its tool run from its sheet in All tools, or called by the chat model, goes the same road, and a lost answer is
// held under its op id.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/billing/SpendRuleViews.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/settings/ActivityView.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/tools/catalogue/ServiceToolConsentSheet.h"
#include "Tessary/tools/catalogue/AllToolsView.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/TessaryButton.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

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

// The arguments of the confirmed calls the other service heard, in order.
std::vector<QJsonObject> confirmedPictureCalls(RoadProgram &program)
{
    std::vector<QJsonObject> confirmed;
    for (const QJsonValue &call : picturesCalls(program)) {
        const QJsonObject arguments = call[QStringLiteral("arguments")].toObject();
        if (arguments.value(QStringLiteral("confirm")) == QJsonValue(true))
            confirmed.push_back(arguments);
    }
    return confirmed;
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
    // Never judged by the first account's balance (1,987.6 credits): no share of it and no balance line, and no rule
    // of the first account offered for it (such a rule lets nothing of it go).
    const QuoteConfirmationContent &content = question->content();
    EXPECT_EQ(content.statusText, QString());
    EXPECT_EQ(content.balanceText, QString());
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

// Another service's tool that declares a confirmation, run from its sheet in All tools, goes the one paid road: the
// sheet offers none of the members the program fills, asks the price with confirm false and names it on Run and in
// the question; the run goes once, confirmed at that price under an op id. Its answer lost on the way back, the
// sheet and Activity hold it as what may have been charged, the sheet opened again still does, and Check again
// asks for it under the same op id: one charge, and the picture on the sheet.
TEST(OtherServiceToolSheet, ItsConfirmedToolIsPricedSentOnceAndALostAnswerIsCheckedAgainUnderItsOperationID)
{
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(program.started.start([](QAService &qa) {
        qa.steer("/__pictures", QJsonObject{{QStringLiteral("price"), 12.5}});
    }));
    AppModel &model = program.model();
    const MCPProvider pictures = connectPictureService(program);
    ASSERT_TRUE(model.hasClient(pictures.id));
    program.root().navigator().open(AppTool::tools);
    // The tool's tile in All tools, pressed (the view lays its tiles out anew as services come).
    const auto openSheet = [&]() -> ThirdPartyToolSheet * {
        AllToolsTile *tile = nullptr;
        waitUntil([&] {
            auto *view = qobject_cast<AllToolsView *>(program.root().detail());
            for (AllToolsTile *each : view ? view->serviceTiles() : std::vector<AllToolsTile *>()) {
                if (each->title() == u"Generate Image")
                    tile = each;
            }
            return tile != nullptr;
        }, 30s);
        if (!tile)
            return nullptr;
        tile->click();
        ThirdPartyToolSheet *sheet = nullptr;
        waitUntil([&] { return (sheet = program.shownSheet<ThirdPartyToolSheet>()) != nullptr; }, 10s);
        return sheet;
    };
    ThirdPartyToolSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->paidCall(), nullptr);
    for (const char *filled : {"confirm", "expected_cost", "op_id"})
        EXPECT_EQ(sheet->fieldControl(QString::fromLatin1(filled)), nullptr) << filled << " is the program's to fill";
    auto *prompt = qobject_cast<QLineEdit *>(sheet->fieldControl(QStringLiteral("prompt")));
    ASSERT_NE(prompt, nullptr);
    prompt->setText(QStringLiteral("A lighthouse keeper's cat on the stairs"));
    prompt->textEdited(prompt->text());
    ASSERT_TRUE(waitUntil([&] { return sheet->runButton()->isEnabled() && sheet->runButton()->text() == u"Run · 12.5 cr"; }, 30s))
        << sheet->runButton()->text().toStdString();
    const QJsonArray priced = picturesCalls(program);
    ASSERT_FALSE(priced.isEmpty());
    for (const QJsonValue &call : priced)
        EXPECT_EQ(call[QStringLiteral("arguments")][QStringLiteral("confirm")], QJsonValue(false));

    sheet->runButton()->click();
    ASSERT_TRUE(sheet->question()->isVisible());
    EXPECT_EQ(sheet->questionPrice()->text(), QStringLiteral("It costs 12.5 cr, charged by Pictures once it runs."));
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Run · 12.5 cr"));
    EXPECT_EQ(picturesCalls(program).size(), priced.size()) << "nothing is sent before the yes";
    // Carried out and charged, its answer dropped on the way back.
    program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    sheet->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->running() && sheet->paidCall()->isLost(); }, 60s))
        << (sheet->failure() ? sheet->failure()->toStdString() : std::string());
    ASSERT_NE(sheet->heldLabel(), nullptr);
    EXPECT_EQ(sheet->heldLabel()->text(), paidCallLostText());
    EXPECT_EQ(sheet->runButton()->text(), QStringLiteral("Check again"));
    EXPECT_FALSE(sheet->output());

    // At the wire: one confirmed call, at the price asked, under an op id, charged once.
    const std::vector<QJsonObject> confirmed = confirmedPictureCalls(program);
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed.front().value(QStringLiteral("expected_cost")), QJsonValue(12.5));
    EXPECT_EQ(confirmed.front().value(QStringLiteral("prompt")), QStringLiteral("A lighthouse keeper's cat on the stairs"));
    const QString opID = confirmed.front().value(QStringLiteral("op_id")).toString();
    ASSERT_FALSE(opID.isEmpty());

    // Activity lists it with Check again; the sheet opened again holds it too.
    ActivityView activity(model);
    const QList<QWidget *> cards = activity.cards(QStringLiteral("activity.keptCall"));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_NE(cards.front()->findChild<QToolButton *>(QStringLiteral("activity.checkAgain")), nullptr);
    sheet->closeRequested();
    ASSERT_TRUE(waitUntil([&] { return program.shownSheet<ThirdPartyToolSheet>() == nullptr; }, 10s));
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->paidCall()->isLost());
    EXPECT_EQ(sheet->runButton()->text(), QStringLiteral("Check again"));
    EXPECT_TRUE(sheet->runButton()->isEnabled());

    // Check again: the same call under the same op id, answered with the picture; nothing charged twice.
    sheet->runButton()->click();
    EXPECT_FALSE(sheet->question()->isVisible()) << "a check charges nothing new, so it asks nothing";
    ASSERT_TRUE(waitUntil([&] { return !sheet->running() && !sheet->paidCall()->isLost() && (sheet->output() || sheet->failure()); }, 60s));
    EXPECT_FALSE(sheet->failure()) << sheet->failure()->toStdString();
    ASSERT_TRUE(sheet->output());
    EXPECT_TRUE(sheet->output()->contains(QStringLiteral("picture-"))) << sheet->output()->toStdString();
    const std::vector<QJsonObject> sent = confirmedPictureCalls(program);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent.back(), confirmed.front()) << "asked again exactly as it was sent";
    const QJsonObject charges = program.shown("/__pictures").value(QStringLiteral("charges")).toObject();
    ASSERT_EQ(charges.size(), 1);
    EXPECT_EQ(charges.value(opID)[QStringLiteral("charges")], QJsonValue(1));
    EXPECT_EQ(program.shown("/__pictures").value(QStringLiteral("unconfirmed"))[QStringLiteral("charges")], QJsonValue(0));
    EXPECT_TRUE(model.savedWork().confirmedCallReceipts().empty());
    EXPECT_TRUE(activity.cards(QStringLiteral("activity.keptCall")).isEmpty()
        || waitUntil([&] { return ActivityView(model).cards(QStringLiteral("activity.keptCall")).isEmpty(); }));
    // The next run is new work at its own price.
    prompt = qobject_cast<QLineEdit *>(sheet->fieldControl(QStringLiteral("prompt")));
    ASSERT_NE(prompt, nullptr);
    prompt->setText(QStringLiteral("The cat again, at the window"));
    prompt->textEdited(prompt->text());
    EXPECT_TRUE(waitUntil([&] { return sheet->runButton()->text() == u"Run · 12.5 cr"; }, 30s)) << sheet->runButton()->text().toStdString();
}

// The chat model's call of that tool goes the same road: whatever confirmation the model wrote is not sent, the
// price is asked with confirm false and named in the question over the window, and only the person's yes sends the
// work, confirmed at that price under an op id. Its answer lost, the chat is told it may have been charged, Activity
// holds it, and the model's next call of the tool sends nothing beside it.
TEST(OtherServiceToolSheet, TheChatModelsCallOfItIsAskedAboutWithItsPriceAndAHeldCallHoldsTheTool)
{
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(program.started.start([](QAService &qa) {
        qa.steer("/__pictures", QJsonObject{{QStringLiteral("price"), 12.5}});
    }));
    AppModel &model = program.model();
    const MCPProvider pictures = connectPictureService(program);
    ServiceTools *tools = ServiceTools::of(model);
    ASSERT_NE(tools, nullptr);
    std::optional<ServiceToolRoute> generate;
    ASSERT_TRUE(waitUntil([&] {
        (void)tools->serviceToolDefinitions({});
        for (const auto &[name, route] : tools->serviceToolRoutes()) {
            if (route.providerID == pictures.id && route.tool == QLatin1String("generate_image"))
                generate = route;
        }
        return generate.has_value();
    }, 30s));
    const auto calling = [](ServiceTools *serviceTools, ServiceToolRoute route, JSONValue::Object arguments,
                             std::optional<ServiceToolAnswer> &out) -> QCoro::Task<> {
        out = co_await serviceTools->runServiceTool(std::move(route), std::move(arguments));
    };
    // The model writes a confirmation and a price of its own.
    const JSONValue::Object asked{{QStringLiteral("prompt"), JSONValue(QStringLiteral("A harbour cat"))},
        {QStringLiteral("confirm"), JSONValue(true)}, {QStringLiteral("expected_cost"), JSONValue(1.0)}};
    std::optional<ServiceToolAnswer> answer;
    auto call = calling(tools, *generate, asked, answer);
    ServiceToolConsentSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = program.shownSheet<ServiceToolConsentSheet>()) != nullptr; }, 30s));
    ASSERT_TRUE(tools->serviceToolConsent());
    EXPECT_EQ(tools->serviceToolConsent()->price, QStringLiteral("12.5 cr"));
    EXPECT_TRUE(sheet->detailLabel()->text().startsWith(QStringLiteral("It costs 12.5 cr, charged by Pictures once it runs.")))
        << sheet->detailLabel()->text().toStdString();
    QJsonArray calls = picturesCalls(program);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0][QStringLiteral("arguments")].toObject(),
        (QJsonObject{{QStringLiteral("prompt"), QStringLiteral("A harbour cat")}, {QStringLiteral("confirm"), false}}));

    program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    sheet->onceButton()->click();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 60s));
    EXPECT_TRUE(answer->isError);
    EXPECT_TRUE(answer->text.contains(paidCallLostText())) << answer->text.toStdString();
    calls = picturesCalls(program);
    ASSERT_EQ(calls.size(), 2);
    const QJsonObject confirmed = calls[1][QStringLiteral("arguments")].toObject();
    EXPECT_EQ(confirmed.value(QStringLiteral("confirm")), QJsonValue(true));
    EXPECT_EQ(confirmed.value(QStringLiteral("expected_cost")), QJsonValue(12.5));
    const QString opID = confirmed.value(QStringLiteral("op_id")).toString();
    EXPECT_FALSE(opID.isEmpty());
    EXPECT_EQ(ActivityView(model).cards(QStringLiteral("activity.keptCall")).size(), 1);

    // The model calls it again: nothing is sent while the first may have been charged.
    std::optional<ServiceToolAnswer> again;
    auto second = calling(tools, *generate, asked, again);
    ASSERT_TRUE(waitUntil([&] { return again.has_value(); }, 30s));
    EXPECT_TRUE(again->isError);
    EXPECT_EQ(picturesCalls(program).size(), 2) << "nothing sent beside the held call";
    const QJsonObject charges = program.shown("/__pictures").value(QStringLiteral("charges")).toObject();
    ASSERT_EQ(charges.size(), 1);
    EXPECT_EQ(charges.value(opID)[QStringLiteral("charges")], QJsonValue(1));
}

// A price that moved between the question and the yes is refused by the service and charged nothing: the sheet says
// the service's words, keeps no receipt, and Run names the new price the service asks.
TEST(OtherServiceToolSheet, APriceThatMovedBeforeTheYesIsRefusedAndRunNamesTheNewOne)
{
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(program.started.start([](QAService &qa) {
        qa.steer("/__pictures", QJsonObject{{QStringLiteral("price"), 12.5}});
    }));
    AppModel &model = program.model();
    ASSERT_TRUE(model.hasClient(connectPictureService(program).id));
    program.root().navigator().open(AppTool::tools);
    AllToolsTile *tile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto *view = qobject_cast<AllToolsView *>(program.root().detail());
        for (AllToolsTile *each : view ? view->serviceTiles() : std::vector<AllToolsTile *>()) {
            if (each->title() == u"Generate Image")
                tile = each;
        }
        return tile != nullptr;
    }, 30s));
    tile->click();
    ThirdPartyToolSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = program.shownSheet<ThirdPartyToolSheet>()) != nullptr; }, 10s));
    auto *prompt = qobject_cast<QLineEdit *>(sheet->fieldControl(QStringLiteral("prompt")));
    ASSERT_NE(prompt, nullptr);
    prompt->setText(QStringLiteral("A lighthouse keeper's cat on the stairs"));
    prompt->textEdited(prompt->text());
    ASSERT_TRUE(waitUntil([&] { return sheet->runButton()->isEnabled() && sheet->runButton()->text() == u"Run · 12.5 cr"; }, 30s));
    sheet->runButton()->click();
    ASSERT_TRUE(sheet->question()->isVisible());
    program.qa().steer("/__pictures", QJsonObject{{QStringLiteral("price"), 15}});
    sheet->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->running() && sheet->failure().has_value(); }, 60s));
    EXPECT_EQ(*sheet->failure(), QStringLiteral("The price is 15 credits now."));
    EXPECT_FALSE(sheet->paidCall()->isLost());
    EXPECT_TRUE(model.savedWork().confirmedCallReceipts().empty());
    EXPECT_TRUE(program.shown("/__pictures").value(QStringLiteral("charges")).toObject().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return sheet->runButton()->isEnabled() && sheet->runButton()->text() == u"Run · 15 cr"; }, 30s))
        << sheet->runButton()->text().toStdString();
}
