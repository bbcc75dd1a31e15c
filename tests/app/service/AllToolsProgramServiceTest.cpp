// All tools and the service tool question in the program as main() puts it together, signed in to the stand-in:
// the destination shows the service's grid, and a chat model's call of the second provider's tool asks over the main
// window; allowed once, it runs there and its answer comes back to the chat. A tool of the grid opens its run sheet
// over the window: a picture chosen for it is uploaded, the price shows on Run, and the run ends with its result. A
// tool of another connected service opens its own sheet, asks before the call, and its sound can be saved.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/tools/catalogue/AllToolsView.h"
#include "Tessary/tools/catalogue/ServiceToolConsentSheet.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/tools/runs/ProviderFieldControls.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "Tessary/tools/runs/ToolRunModel.h"
#include "Tessary/tools/runs/ToolRunSheet.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestCATrustingNetwork.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QTextCursor>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

ProgramOnStandIn::Setup allToolsRealTime(std::shared_ptr<FileChooser> chooser = {})
{
    const QSslConfiguration tls = QAService().sslConfigurationTrustingTestCa();
    return ProgramOnStandIn::Setup{{}, [tls, chooser](AppEnvironment &environment) {
                                       environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
                                       environment.makeNetworkAccess = [tls](QObject *parent) {
                                           return new TestCATrustingNetwork(tls, parent);
                                       };
                                       if (chooser)
                                           environment.fileChooser = chooser;
                                   },
        {}};
}

// Starts the program past the welcome and opens All tools once its grid is filled (none when it does not show).
AllToolsView *openAllTools(ProgramOnStandIn &standIn)
{
    Program &program = *standIn.program;
    program.start();
    if (!QTest::qWaitForWindowExposed(&program.window()))
        return nullptr;
    program.model()->setRequiresWelcome(false);
    program.model()->setShowsFirstFilmIntro(false);
    program.window().root().navigator().open(AppTool::tools);
    auto *view = qobject_cast<AllToolsView *>(program.window().root().detail());
    if (!view || !waitUntil([&] { return !view->catalogueTiles().empty(); }, std::chrono::seconds(20)))
        return nullptr;
    return view;
}

// The view of the sheet of kind `View` shown over the window, if any.
template <typename View> View *shownSheetView(const RootView &root)
{
    for (SheetBinding *binding : root.sheets()) {
        if (auto *shown = binding->sheet() ? qobject_cast<View *>(binding->sheet()->view()) : nullptr)
            return shown;
    }
    return nullptr;
}

} // namespace

TEST(AllToolsProgramService, TheDestinationShowsTheGridAndAServiceToolAsksOverTheWindow)
{
    ProgramOnStandIn standIn(allToolsRealTime());
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    AllToolsView *view = openAllTools(standIn);
    ASSERT_NE(view, nullptr);
    RootView &root = program.window().root();
    EXPECT_EQ(view->objectName(), QStringLiteral("allTools"));
    EXPECT_NE(view->findChild<QWidget *>(QStringLiteral("allTools.grid")), nullptr);
    // "All" and the service's four groups.
    EXPECT_EQ(view->groupChips().size(), 5u);

    // The second provider, connected by the person.
    const MCPProvider notes = standIn.connectService(QStringLiteral("Notes"), "/notes-mcp");
    // Its tools have a section of their own on the screen.
    ASSERT_TRUE(waitUntil([&] { return !view->serviceTiles().empty(); }, std::chrono::seconds(20)));

    ServiceTools *tools = ServiceTools::of(model);
    (void)tools->serviceToolDefinitions({});
    std::optional<ServiceToolRoute> addNote;
    for (const auto &[name, route] : tools->serviceToolRoutes()) {
        if (route.providerID == notes.id && route.tool == QLatin1String("add_note"))
            addNote = route;
    }
    ASSERT_TRUE(addNote);
    std::optional<ServiceToolAnswer> answer;
    const auto calling = [](ServiceTools *serviceTools, ServiceToolRoute route, JSONValue::Object arguments,
                             std::optional<ServiceToolAnswer> &out) -> QCoro::Task<> {
        out = co_await serviceTools->runServiceTool(std::move(route), std::move(arguments));
    };
    auto call = calling(tools, *addNote, {{QStringLiteral("text"), JSONValue(QStringLiteral("buy milk"))}}, answer);

    ServiceToolConsentSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheetView<ServiceToolConsentSheet>(root)) != nullptr; }));
    EXPECT_EQ(sheet->window()->parentWidget(), &program.window());
    EXPECT_FALSE(answer);
    sheet->onceButton()->click();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(answer->isError) << answer->text.toStdString();
    EXPECT_TRUE(answer->text.contains(QStringLiteral("\"added\":true"))) << answer->text.toStdString();
    EXPECT_EQ(standIn.shown("/__notes")["items"].toArray().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return shownSheetView<ServiceToolConsentSheet>(root) == nullptr; }));
}

// The chat model's call of a connected service's tool that waited while the program was closed comes before any
// message of this run named the services' tools: it asks over the window all the same, and the refusal goes back.
TEST(AllToolsProgramService, AServiceToolCallThatWaitedForTheProgramAsksOverTheWindow)
{
    ProgramOnStandIn standIn(allToolsRealTime());
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    ASSERT_NE(openAllTools(standIn), nullptr);
    const MCPProvider notes = standIn.connectService(QStringLiteral("Notes"), "/notes-mcp");
    ASSERT_TRUE(model.hasClient(notes.id));

    // The pinned chat, the first the chat screen opens, waits for the model's call of the notes' add_note.
    const QJsonObject wait{{QStringLiteral("chat_id"), QStringLiteral("chat-1")},
        {QStringLiteral("name"), QStringLiteral("local_notes_add_note")},
        {QStringLiteral("arguments"), QJsonObject{{QStringLiteral("text"), QStringLiteral("buy milk")}}}};
    standIn.steer("/__generalchat", QJsonObject{{QStringLiteral("clientToolWait"), wait}});
    RootView &root = program.window().root();
    root.navigator().open(AppTool::chat);

    ServiceToolConsentSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheetView<ServiceToolConsentSheet>(root)) != nullptr; },
        std::chrono::seconds(30))) << [&] {
        const std::vector<QJsonObject> sent = standIn.service.toolArguments(QLatin1String("chat_tool_result"));
        return sent.empty() ? std::string("nothing sent") : QJsonDocument(sent.back()).toJson(QJsonDocument::Compact).toStdString();
    }();
    sheet->denyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return standIn.service.toolCalls(QLatin1String("chat_tool_result")) == 1; },
        std::chrono::seconds(20)));
    const QJsonObject sent = standIn.service.toolArguments(QLatin1String("chat_tool_result")).front();
    EXPECT_TRUE(sent.value(QStringLiteral("is_error")).toBool());
    EXPECT_EQ(sent.value(QStringLiteral("result")).toObject().value(QStringLiteral("text")).toString(),
        QStringLiteral("The person did not allow using Notes · add_note."));
    EXPECT_TRUE(standIn.shown("/__notes")["items"].toArray().isEmpty());
}

TEST(AllToolsProgramService, AToolOfTheGridRunsFromItsSheetWithAnUploadedPicture)
{
    QTemporaryDir files;
    const QString picture = files.filePath(QStringLiteral("harbour.png"));
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    auto chooser = std::make_shared<ScriptedFileChooser>();
    chooser->answers = {picture};
    ProgramOnStandIn standIn(allToolsRealTime(chooser));
    Program &program = *standIn.program;
    AllToolsView *view = openAllTools(standIn);
    ASSERT_NE(view, nullptr);
    RootView &root = program.window().root();
    AllToolsTile *upscale = nullptr;
    for (AllToolsTile *tile : view->catalogueTiles()) {
        if (tile->title() == u"Upscale")
            upscale = tile;
    }
    ASSERT_NE(upscale, nullptr);
    upscale->click();

    ToolRunSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheetView<ToolRunSheet>(root)) != nullptr; }));
    EXPECT_EQ(sheet->window()->parentWidget(), &program.window());
    EXPECT_EQ(sheet->runButton()->text(), QStringLiteral("Run")) << "the picture is still needed";
    run(sheet->chooseMedia(QStringLiteral("image_url")));
    const auto stored = sheet->runModel().values().find(QStringLiteral("image_url"));
    ASSERT_NE(stored, sheet->runModel().values().end());
    EXPECT_TRUE(stored->second.asString().value_or(QString()).startsWith(QStringLiteral("https://")))
        << "only the uploaded address is kept";
    ASSERT_TRUE(waitUntil([&] { return sheet->runButton()->isEnabled(); }, std::chrono::seconds(20)))
        << sheet->runButton()->text().toStdString();
    EXPECT_EQ(sheet->runButton()->text(), QStringLiteral("Run · 4 cr"));
    sheet->runButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->runModel().result().has_value() || sheet->runModel().failure().has_value(); },
        std::chrono::seconds(30)));
    EXPECT_FALSE(sheet->runModel().failure()) << sheet->runModel().failure()->message.toStdString();
    EXPECT_TRUE(sheet->resultSection()->isVisible());
}

TEST(AllToolsProgramService, AnotherServicesToolRunsAfterTheQuestionAndItsSoundIsSaved)
{
    QTemporaryDir files;
    auto chooser = std::make_shared<ScriptedFileChooser>();
    const QString saved = files.filePath(QStringLiteral("tune.wav"));
    chooser->answers = {saved};
    ProgramOnStandIn standIn(allToolsRealTime(chooser));
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    AllToolsView *view = openAllTools(standIn);
    ASSERT_NE(view, nullptr);
    RootView &root = program.window().root();

    // A service whose tools answer with a picture and a sound, connected by the person.
    standIn.connectService(QStringLiteral("Postcards"), "/postcards-mcp");
    AllToolsTile *make = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (AllToolsTile *tile : view->serviceTiles()) {
            if (tile->title() == u"Make Postcard")
                make = tile;
        }
        return make != nullptr;
    }, std::chrono::seconds(20)));
    make->click();

    ThirdPartyToolSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheetView<ThirdPartyToolSheet>(root)) != nullptr; }));
    EXPECT_EQ(sheet->window()->parentWidget(), &program.window());
    EXPECT_FALSE(sheet->runButton()->isEnabled()) << "the greeting is needed";
    auto *greeting = qobject_cast<QLineEdit *>(sheet->fieldControl(QStringLiteral("greeting")));
    ASSERT_NE(greeting, nullptr);
    greeting->setText(QStringLiteral("Hello from the harbour"));
    greeting->textEdited(greeting->text());
    sheet->runButton()->click();
    EXPECT_TRUE(sheet->question()->isVisible());
    EXPECT_TRUE(standIn.shown("/__postcards")["calls"].toArray().isEmpty()) << "nothing is called before the yes";
    sheet->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->running() && (sheet->output() || sheet->failure()); }, std::chrono::seconds(20)));
    ASSERT_FALSE(sheet->failure()) << sheet->failure()->toStdString();
    EXPECT_EQ(*sheet->output(), QStringLiteral("Postcard: Hello from the harbour"));
    const QJsonArray calls = standIn.shown("/__postcards")["calls"].toArray();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].toObject()["arguments"].toObject()["greeting"].toString(), QStringLiteral("Hello from the harbour"));
    // The answer's media are written to the sheet's folder on a worker: wait until the sound's file is there.
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<ToolResultMedia *> shown = sheet->resultMedia();
        return shown.size() == 2u && shown[1]->filePath().has_value();
    }, std::chrono::seconds(20)));
    const std::vector<ToolResultMedia *> media = sheet->resultMedia();
    EXPECT_EQ(media[1]->media().mimeType, QStringLiteral("audio/wav"));
    run(media[1]->save());
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("RIFF"));
    EXPECT_EQ(chooser->requests.back().startFolder, model.environment().downloadsFolder);
    const QString folder = sheet->mediaFolder();
    ASSERT_FALSE(folder.isEmpty());

    // Closing the sheet takes its written sound away.
    sheet->closeRequested();
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(folder); }, std::chrono::seconds(5)));
    EXPECT_FALSE(CatalogueService::of(model)->showingServiceTool());
}

// A list and an object of another service's tool, filled in the sheet: the service gets a list of texts, a list
// of numbers and an object, which its own checks take, and answers.
TEST(AllToolsProgramService, AnotherServicesListAndObjectArgumentsAreSentAsTheSchemaAsks)
{
    ProgramOnStandIn standIn(allToolsRealTime(std::make_shared<ScriptedFileChooser>()));
    Program &program = *standIn.program;
    AllToolsView *view = openAllTools(standIn);
    ASSERT_NE(view, nullptr);
    RootView &root = program.window().root();
    standIn.connectService(QStringLiteral("Postcards"), "/postcards-mcp");
    AllToolsTile *pack = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (AllToolsTile *tile : view->serviceTiles()) {
            if (tile->title() == u"Pack Postcard")
                pack = tile;
        }
        return pack != nullptr;
    }, std::chrono::seconds(20)));
    pack->click();
    ThirdPartyToolSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheetView<ThirdPartyToolSheet>(root)) != nullptr; }));

    auto *items = qobject_cast<ProviderListField *>(sheet->fieldControl(QStringLiteral("items")));
    ASSERT_NE(items, nullptr);
    items->lines()[0]->setText(QStringLiteral("rope"));
    items->addButton()->click();
    items->lines()[1]->setText(QStringLiteral("lantern"));
    auto *weights = qobject_cast<ProviderListField *>(sheet->fieldControl(QStringLiteral("weights")));
    ASSERT_NE(weights, nullptr);
    weights->lines()[0]->setText(QStringLiteral("1.5"));
    auto *address = qobject_cast<QPlainTextEdit *>(sheet->fieldControl(QStringLiteral("address")));
    ASSERT_NE(address, nullptr);
    address->setPlainText(QStringLiteral("{\"street\": \"Quay 4\", \"town\": \"Harbour\"}"));
    ASSERT_TRUE(sheet->runButton()->isEnabled()) << sheet->waitingReason().toStdString();
    sheet->runButton()->click();
    sheet->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->running() && (sheet->output() || sheet->failure()); }, std::chrono::seconds(20)));
    ASSERT_FALSE(sheet->failure()) << sheet->failure()->toStdString();
    const QJsonArray calls = standIn.shown("/__postcards")["calls"].toArray();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].toObject()["arguments"].toObject(),
        QJsonDocument::fromJson(R"({"items":["rope","lantern"],"weights":[1.5],"address":{"street":"Quay 4","town":"Harbour"}})").object());
    EXPECT_EQ(sheet->outputParts().size(), 5u) << "text, picture, embedded text, file and link";
}

// --- A paid road pressed through its widgets, counted in the stand-in's ledger

namespace {

enum class Ending { answered, lostThenCheckAgain, lostThenPressAgain, lostThenMakeAnother };

struct RoadCase {
    const char *name;
    Ending ending;
    // Charges in the stand-in's ledger at the end.
    int charges;
};

// The stand-in's catalogue ledger: operation id → credits charged.
std::map<QString, double> catalogueCharges(const ProgramOnStandIn &standIn)
{
    std::map<QString, double> charges;
    const QJsonObject ledger = standIn.shown("/__catalogue").value(QStringLiteral("charges")).toObject();
    for (auto it = ledger.begin(); it != ledger.end(); ++it)
        charges[it.key()] = it.value().toObject().value(QStringLiteral("credits")).toDouble();
    return charges;
}

// The Upscale tool's sheet from All tools, its picture uploaded and its price on Run; none when it does not come.
ToolRunSheet *pricedUpscale(ProgramOnStandIn &standIn)
{
    AllToolsView *view = openAllTools(standIn);
    if (!view)
        return nullptr;
    for (AllToolsTile *tile : view->catalogueTiles()) {
        if (tile->title() == u"Upscale")
            tile->click();
    }
    ToolRunSheet *sheet = nullptr;
    if (!waitUntil([&] { return (sheet = shownSheetView<ToolRunSheet>(standIn.program->window().root())) != nullptr; }))
        return nullptr;
    run(sheet->chooseMedia(QStringLiteral("image_url")));
    if (!waitUntil([&] { return sheet->runButton()->isEnabled(); }, std::chrono::seconds(20)))
        return nullptr;
    return sheet;
}

} // namespace

// Each way a paid run ends, pressed on the sheet reached from All tools: the price on Run is the expected cost
// sent, a lost answer turns Run into Check again (pressed twice, it still sends the lost run once more only), and
// the stand-in's ledger holds one charge under the quote's operation id; two only after "Make another".
TEST(AllToolsProgramService, APaidRunIsChargedOnceUnlessMakeAnotherIsChosen)
{
    const std::vector<RoadCase> cases{
        {"answered", Ending::answered, 1},
        {"lost, then Check again", Ending::lostThenCheckAgain, 1},
        {"lost, then the paid button pressed again", Ending::lostThenPressAgain, 1},
        {"lost, then Make another", Ending::lostThenMakeAnother, 2},
    };
    QTemporaryDir files;
    const QString picture = files.filePath(QStringLiteral("harbour.png"));
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    for (const RoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto chooser = std::make_shared<ScriptedFileChooser>();
        chooser->answers = {picture};
        ProgramOnStandIn standIn(allToolsRealTime(chooser));
        if (c.ending != Ending::answered)
            standIn.service.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
        ToolRunSheet *sheet = pricedUpscale(standIn);
        ASSERT_NE(sheet, nullptr);
        ToolRunModel &runModel = sheet->runModel();
        // The price shown is the expected cost sent.
        EXPECT_EQ(sheet->runButton()->text(), QStringLiteral("Run · 4 cr"));
        const std::optional<QString> quoted = runModel.opID();
        sheet->runButton()->click();
        if (c.ending == Ending::answered) {
            ASSERT_TRUE(waitUntil([&] { return runModel.result().has_value() || runModel.failure().has_value(); },
                std::chrono::seconds(30)));
            EXPECT_FALSE(runModel.failure());
        } else {
            ASSERT_TRUE(waitUntil([&] { return runModel.hasLostRun() && !runModel.running(); }, std::chrono::seconds(30)));
            EXPECT_EQ(sheet->runButton()->text(), QStringLiteral("Check again"));
            EXPECT_EQ(sheet->statusLabel()->text(), paidCallLostText());
            ASSERT_NE(sheet->makeAnotherButton(), nullptr);
            EXPECT_TRUE(sheet->makeAnotherButton()->isVisible());
            // The stand-in took it and charged it once, under the quote's operation id.
            EXPECT_EQ(catalogueCharges(standIn).size(), 1u);
            if (c.ending == Ending::lostThenMakeAnother) {
                sheet->makeAnotherButton()->click();
                ASSERT_TRUE(waitUntil([&] { return sheet->runButton()->isEnabled() && !runModel.hasLostRun(); },
                    std::chrono::seconds(20)));
                EXPECT_EQ(sheet->runButton()->text(), QStringLiteral("Run · 4 cr"));
                EXPECT_NE(runModel.opID(), quoted);
            } else if (c.ending == Ending::lostThenPressAgain) {
                // The paid button itself is Check again: pressing it twice sends the lost run once more only.
                sheet->runButton()->click();
                sheet->runButton()->click();
            }
            if (c.ending != Ending::lostThenPressAgain)
                sheet->runButton()->click();
            ASSERT_TRUE(waitUntil([&] { return runModel.result().has_value() || runModel.failure().has_value(); },
                std::chrono::seconds(30)));
            EXPECT_FALSE(runModel.failure());
        }
        const std::map<QString, double> charges = catalogueCharges(standIn);
        EXPECT_EQ(int(charges.size()), c.charges);
        for (const auto &[opID, credits] : charges)
            EXPECT_EQ(credits, 4.0) << opID.toStdString();
        if (quoted)
            EXPECT_TRUE(charges.count(*quoted)) << "the first charge is under the quote's operation id";
        EXPECT_TRUE(standIn.program->model()->savedWork().confirmedCallReceipts().empty() || c.ending == Ending::lostThenMakeAnother);
    }
}

// A megabyte pasted into a paid tool's text on the sheet reached from All tools, as a person pastes it: the field holds
// twice the schema's limit of it, says the paste was cut and that the text is over the limit, and nothing is priced,
// sent or charged; cut to the limit, the text is priced, run and charged as it stands.
TEST(AllToolsProgramService, APastedMegabyteIsHeldToTheToolsLimitAndNeitherPricedNorCharged)
{
    ProgramOnStandIn standIn(allToolsRealTime());
    AllToolsView *view = openAllTools(standIn);
    ASSERT_NE(view, nullptr);
    for (AllToolsTile *tile : view->catalogueTiles()) {
        if (tile->title() == u"Scene styler")
            tile->click();
    }
    ToolRunSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheetView<ToolRunSheet>(standIn.program->window().root())) != nullptr; }));
    ToolRunModel &runModel = sheet->runModel();
    QWidget *row = sheet->fieldRow(QStringLiteral("prompt"));
    ASSERT_NE(row, nullptr);
    auto *prompt = row->findChild<QPlainTextEdit *>(QStringLiteral("ToolRunSheet.text"));
    ASSERT_NE(prompt, nullptr);
    prompt->setFocus();
    QApplication::clipboard()->setText(QString(1'048'576, u'w'));
    QTest::keySequence(prompt, QKeySequence::Paste);
    EXPECT_EQ(prompt->toPlainText().size(), 4'000);
    const auto *note = row->findChild<QLabel *>(QStringLiteral("ToolRunSheet.note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(),
        QStringLiteral("Only the first 4,000 of 1,048,576 characters were pasted. Must be at most 2,000 characters long."));
    EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("ToolRunSheet.count"))->text(), QStringLiteral("4,000 / 2,000"));
    EXPECT_FALSE(sheet->runButton()->isEnabled());
    EXPECT_FALSE(runModel.quoting()) << "no price is asked for it";
    QTest::mouseClick(sheet->runButton(), Qt::LeftButton);
    EXPECT_FALSE(runModel.running());

    // Shortened to the limit: one price asked, one run confirmed at it, one charge.
    QTextCursor cursor = prompt->textCursor();
    cursor.setPosition(2'000);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    prompt->setTextCursor(cursor);
    QTest::keyClick(prompt, Qt::Key_Delete);
    EXPECT_FALSE(note->isVisible());
    ASSERT_TRUE(waitUntil([&] { return sheet->runButton()->isEnabled(); }, std::chrono::seconds(20)))
        << sheet->statusLabel()->text().toStdString();
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("run_tool")), 1) << "the price of the shortened text, and no other";
    ASSERT_TRUE(runModel.price());
    const double price = *runModel.price();
    sheet->runButton()->click();
    ASSERT_TRUE(waitUntil([&] { return runModel.result().has_value() || runModel.failure().has_value(); },
        std::chrono::seconds(30)));
    EXPECT_FALSE(runModel.failure());
    const std::vector<QJsonObject> calls = standIn.service.toolArguments(QLatin1String("run_tool"));
    ASSERT_EQ(calls.size(), 2u);
    for (const QJsonObject &call : calls)
        EXPECT_EQ(call[QStringLiteral("params")].toObject()[QStringLiteral("prompt")].toString(), QString(2'000, u'w'));
    const std::map<QString, double> charges = catalogueCharges(standIn);
    ASSERT_EQ(charges.size(), 1u);
    EXPECT_EQ(charges.begin()->second, price);
}
