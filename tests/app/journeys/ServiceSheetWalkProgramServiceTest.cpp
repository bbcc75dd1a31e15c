// Another service's tools, reached the way a person reaches them in the program on the seeded stand-in, in real time:
// the service added through the services sheet's Add service form as it is typed, signed in with its key; its tool
// opened from All tools asks before anything is called; and the chat model's call of it, once the person's message
// offered it, asks over the window. Each refusal calls nothing, and the chat's is sent back once.
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/GeneralChatComposer.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/tools/catalogue/ServiceToolConsentSheet.h"
#include "Tessary/tools/connections/ProviderViews.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "tests/app/journeys/SheetWalk.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace sheet_walk;
using namespace tessary::GeneralChat;

namespace service_sheet_walk {

// A service of the stand-in's, the tool of it the person runs, and the text field that tool needs.
struct OtherService {
    const char *name;
    const char *path;
    const char *tool;
    // The tool's title on its tile and sheet.
    const char *title;
    const char *field;
    const char *typed;
};

QJsonObject shownState(const QAService &qa, const char *path)
{
    return QJsonDocument::fromJson(qa.controlRequest("GET", QString::fromLatin1(path))).object();
}

// The services sheet's Add service form, filled in as a person types it: the name, the address after the field's
// own "https://" (a pasted address keeps only its own scheme), the key sign-in picked with the arrow keys, the key;
// then "Test and add". The sheet lists the service connected.
void addServiceByItsForm(Walk &walk, const OtherService &service)
{
    ASSERT_NO_FATAL_FAILURE(walk.openServicesSheet());
    SheetDialog *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet(walk.root())) != nullptr; }, std::chrono::seconds(10)));
    auto *manager = qobject_cast<ProviderManagerView *>(sheet->view());
    ASSERT_NE(manager, nullptr) << sheet->view()->metaObject()->className();
    ASSERT_TRUE(waitUntil([&] { return manager->addButton()->isVisible(); }, std::chrono::seconds(10)));
    QTest::mouseClick(manager->addButton(), Qt::LeftButton);
    AddProviderView *form = walk.shownView<AddProviderView>(std::chrono::seconds(10));
    ASSERT_NE(form, nullptr) << "the add form";
    ASSERT_NO_FATAL_FAILURE(expectOwnView(form, "tessary::AddProviderView", QStringLiteral("Test and add")));
    EXPECT_EQ(form->addressField()->text(), QStringLiteral("https://"));

    QTest::mouseClick(form->nameField(), Qt::LeftButton);
    QTest::keyClicks(form->nameField(), QString::fromLatin1(service.name));
    QUrl address = walk.started.qa.httpEndpoint();
    address.setPath(QString::fromLatin1(service.path));
    QTest::mouseClick(form->addressField(), Qt::LeftButton);
    QTest::keyClick(form->addressField(), Qt::Key_End);
    QTest::keyClicks(form->addressField(), address.toString());
    // Tab to the sign-in picker; Down moves from the browser sign-in to the key.
    QTest::keyClick(form->addressField(), Qt::Key_Tab);
    // (The sheet's own focus: the offscreen desktop keeps the main window active under a sheet.)
    ASSERT_EQ(form->window()->focusWidget(), form->kindPicker());
    QTest::keyClick(form->kindPicker(), Qt::Key_Down);
    ASSERT_EQ(form->kindPicker()->currentText(), QStringLiteral("With a key"));
    ASSERT_TRUE(waitUntil([&] { return form->keyField()->isVisible(); }, std::chrono::seconds(5)));
    QTest::mouseClick(form->keyField(), Qt::LeftButton);
    QTest::keyClicks(form->keyField(), walk.started.qa.key());
    ASSERT_TRUE(form->addButton()->isEnabled());
    const QPointer<AddProviderView> held(form);
    QTest::mouseClick(form->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !held || !held->isVisible(); }, std::chrono::seconds(30)))
        << (held ? held->errorLabel()->text().toStdString() : std::string());

    ProviderRow *added = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        added = nullptr;
        for (ProviderRow *row : manager->rows()) {
            if (row->provider().name == QLatin1String(service.name))
                added = row;
        }
        return added && added->disconnectButton()->isVisible();
    }, std::chrono::seconds(20))) << service.name;
    EXPECT_EQ(added->provider().endpoint, address);
    ASSERT_NO_FATAL_FAILURE(closeSheet(walk.root(), sheet, nullptr));
    walk.putBackCreateScreen();
    ASSERT_NO_FATAL_FAILURE(walk.refocus());
}

// All tools' tile of the service's tool opens its own sheet; Run asks first and Cancel calls nothing.
void runTheToolFromAllTools(Walk &walk, const OtherService &service)
{
    ASSERT_NO_FATAL_FAILURE(walk.go("tools"));
    ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("allTools.serviceTool.") + QString::fromLatin1(service.tool)));
    SheetDialog *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet(walk.root())) != nullptr; }, std::chrono::seconds(10)));
    ASSERT_NO_FATAL_FAILURE(expectOwnView(sheet->view(), "tessary::ThirdPartyToolSheet", QString::fromLatin1(service.title)));
    auto *tool = qobject_cast<ThirdPartyToolSheet *>(sheet->view());
    ASSERT_NE(tool, nullptr);
    EXPECT_FALSE(tool->runButton()->isEnabled()) << "the field is needed";
    auto *field = qobject_cast<QLineEdit *>(tool->fieldControl(QString::fromLatin1(service.field)));
    ASSERT_NE(field, nullptr) << service.field;
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, QString::fromLatin1(service.typed));
    ASSERT_TRUE(tool->runButton()->isEnabled());
    QTest::mouseClick(tool->runButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tool->question()->isVisible(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(tool->questionTitle()->text().contains(QString::fromLatin1(service.name)))
        << tool->questionTitle()->text().toStdString();
    EXPECT_TRUE(tool->questionArguments()->toPlainText().contains(QString::fromLatin1(service.typed)))
        << tool->questionArguments()->toPlainText().toStdString();
    EXPECT_TRUE(failures(*tool).isEmpty()) << failures(*tool).join(QStringLiteral(" | ")).toStdString();
    QTest::mouseClick(tool->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !tool->question()->isVisible(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(tool->running());
    EXPECT_FALSE(tool->output().has_value());
    ASSERT_NO_FATAL_FAILURE(closeSheet(walk.root(), sheet, nullptr));
    ASSERT_NO_FATAL_FAILURE(walk.refocus());
}

// The person's message in `chat`, on the free model chosen from the composer's menu, sent with Return; its answer
// has come once the turn ends. Sending offers the model the tools of the connected services.
void sendAFreeMessage(Walk &walk, const char *chat, const QString &text)
{
    GeneralChatController *controller = GeneralChatController::of(walk.started.model());
    ASSERT_NE(controller, nullptr);
    ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("chat.sidebar.row.") + QString::fromLatin1(chat)));
    ASSERT_TRUE(waitUntil([&] {
        return controller->selected() && controller->selected()->id == QLatin1String(chat) && !controller->loadingThread()
            && !controller->models().empty();
    }, std::chrono::seconds(20)));
    GeneralChatView *view = walk.shownView<GeneralChatView>();
    ASSERT_NE(view, nullptr);
    GeneralChatComposer *composer = view->composer();
    if (controller->modelID() != QStringLiteral("open")) {
        ASSERT_NO_FATAL_FAILURE(chooseFromChipMenu(*composer->modelMenu(), QStringLiteral("Open ")));
        ASSERT_TRUE(waitUntil([&] { return controller->modelID() == QStringLiteral("open"); }, std::chrono::seconds(5)));
        ASSERT_NO_FATAL_FAILURE(walk.refocus());
    }
    const qsizetype sent = shownState(walk.started.qa, "/__generalchat").value(QStringLiteral("sends")).toArray().size();
    QTest::mouseClick(composer->field()->viewport(), Qt::LeftButton);
    QTest::keyClicks(composer->field(), text);
    QTest::keyClick(composer->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return shownState(walk.started.qa, "/__generalchat").value(QStringLiteral("sends")).toArray().size() == sent + 1;
    }, std::chrono::seconds(30)));
    ASSERT_TRUE(waitUntil([&] { return !controller->turn() || !controller->turn()->isInProgress(); }, std::chrono::seconds(30)));
}

// The stand-in's chat `chat` waits for the model's call of `tool` with `arguments` on the person's computer.
void waitForCall(QAService &qa, const char *chat, const QString &tool, const QJsonObject &arguments)
{
    const QJsonObject wait{{QStringLiteral("chat_id"), QString::fromLatin1(chat)}, {QStringLiteral("name"), tool},
        {QStringLiteral("arguments"), arguments}};
    const QByteArray answer = qa.controlRequest("POST", QStringLiteral("/__generalchat"),
        QJsonDocument(QJsonObject{{QStringLiteral("clientToolWait"), wait}}).toJson(QJsonDocument::Compact));
    EXPECT_TRUE(answer.contains("\"ok\":true")) << answer.toStdString();
}

} // namespace service_sheet_walk

using namespace service_sheet_walk;

TEST(SheetWalk, AnotherServiceAddedByItsFormRunsItsToolFromAllToolsAndAsksBeforeTheChatModelUsesIt)
{
    SchemeGuard guard;
    Walk walk;
    QAService &qa = walk.started.qa;
    // A service of its own for each appearance, each added as a person types it.
    const OtherService services[] = {
        {"Postcards", "/postcards-mcp", "make_postcard", "Make Postcard", "greeting", "Hello from the harbour"},
        {"Notes", "/notes-mcp", "add_note", "Add Note", "text", "Buy rope"},
    };
    const ColorScheme schemes[] = {ColorScheme::dark, ColorScheme::light};
    for (int pass = 0; pass < 2; ++pass) {
        const OtherService &service = services[pass];
        Appearance::instance().setColorScheme(schemes[pass]);
        SCOPED_TRACE(std::string(service.name) + (pass == 0 ? " dark" : " light"));

        ASSERT_NO_FATAL_FAILURE(addServiceByItsForm(walk, service));
        ASSERT_NO_FATAL_FAILURE(runTheToolFromAllTools(walk, service));

        // A message offers the model the service's tools; its call of one, waiting in "Harbour ideas", asks over
        // the window, and Escape refuses it.
        ASSERT_NO_FATAL_FAILURE(walk.go("chat"));
        ASSERT_NO_FATAL_FAILURE(sendAFreeMessage(walk, "chat-2", QStringLiteral("Anything new from my services?")));
        const QString local = ServiceToolRoute::localName(QString::fromLatin1(service.name), QString::fromLatin1(service.tool), {});
        const int results = qa.toolCalls(QLatin1String("chat_tool_result"));
        ASSERT_NO_FATAL_FAILURE(waitForCall(qa, "chat-1", local,
            {{QString::fromLatin1(service.field), QString::fromLatin1(service.typed)}}));
        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("chat.sidebar.row.chat-1")));
        SheetDialog *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet(walk.root())) != nullptr; }, std::chrono::seconds(20)))
            << "the question before the model's call of " << local.toStdString();
        ASSERT_NO_FATAL_FAILURE(expectOwnView(sheet->view(), "tessary::ServiceToolConsentSheet", QString::fromLatin1(service.name)));
        // The call's arguments are there to read.
        auto *arguments = sheet->view()->findChild<QPlainTextEdit *>(QStringLiteral("serviceToolConsent.arguments"));
        ASSERT_NE(arguments, nullptr);
        EXPECT_TRUE(arguments->isVisible());
        EXPECT_TRUE(arguments->toPlainText().contains(QString::fromLatin1(service.typed))) << arguments->toPlainText().toStdString();
        ASSERT_NO_FATAL_FAILURE(closeSheet(walk.root(), sheet, nullptr));
        ASSERT_NO_FATAL_FAILURE(walk.refocus());

        // The refusal went back once, and the service was never called.
        EXPECT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("chat_tool_result")) == results + 1; },
            std::chrono::seconds(10))) << qa.toolCalls(QLatin1String("chat_tool_result"));
        const std::vector<QJsonObject> sent = qa.toolArguments(QLatin1String("chat_tool_result"));
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(sent.back().value(QStringLiteral("is_error")).toBool());
        EXPECT_TRUE(sent.back().value(QStringLiteral("result")).toObject().value(QStringLiteral("text")).toString()
                        .startsWith(QStringLiteral("The person did not allow using ") + QString::fromLatin1(service.name)))
            << QJsonDocument(sent.back()).toJson(QJsonDocument::Compact).toStdString();
    }
    EXPECT_TRUE(shownState(qa, "/__postcards").value(QStringLiteral("calls")).toArray().isEmpty());
    EXPECT_TRUE(shownState(qa, "/__notes").value(QStringLiteral("items")).toArray().isEmpty());
}
