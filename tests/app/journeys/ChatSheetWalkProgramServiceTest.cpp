// The chat's cards and questions, each reached the way a person meets them in the program on the seeded stand-in, in
// real time: the chat model's call of a tool on this computer shows its row in the thread and asks over the window
// (a folder of the person's to list, a site to open in the model's own tab), and a message that offers to connect a
// service carries its card. The stand-in's knobs make the model ask; the person opens the chats and answers with the
// keyboard.
#include "Tessary/browser/BrowserConsentSheets.h"
#include "Tessary/browser/BrowserTab.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/ChatBrowserPanel.h"
#include "Tessary/browser/ChatBrowsers.h"
#include "Tessary/browser/ClientToolRow.h"
#include "Tessary/browser/PrivateNetwork.h"
#include "Tessary/browser/WebTabFactory.h"
#include "Tessary/ui/ToolbarGlyphButton.h"
#include "Tessary/chat/ui/FileConsentSheet.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/tools/connections/ConnectionHandoffCard.h"
#include "tests/app/journeys/SheetWalk.h"
#include "tests/browser/FakeTabs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

using namespace sheet_walk;

namespace chat_sheet_walk {

// The stand-in's chat `chat` waits for the model's call of `tool` with `arguments` on the person's computer.
void waitForCall(QAService &qa, const char *chat, const char *tool, const QJsonObject &arguments)
{
    const QJsonObject wait{{QStringLiteral("chat_id"), QString::fromLatin1(chat)}, {QStringLiteral("name"), QString::fromLatin1(tool)},
        {QStringLiteral("arguments"), arguments}};
    const QByteArray answer = qa.controlRequest("POST", QStringLiteral("/__generalchat"),
        QJsonDocument(QJsonObject{{QStringLiteral("clientToolWait"), wait}}).toJson(QJsonDocument::Compact));
    EXPECT_TRUE(answer.contains("\"ok\":true")) << answer.toStdString();
}

// The model's answer in "Storm palette" offers to connect the stand-in's notes service.
void offerTheNotesService(QAService &qa)
{
    QUrl notes = qa.httpEndpoint();
    notes.setPath(QStringLiteral("/notes-mcp"));
    const QJsonObject handoff{{QStringLiteral("name"), QStringLiteral("Notes")}, {QStringLiteral("source"), QStringLiteral("url")},
        {QStringLiteral("url"), notes.toString()}, {QStringLiteral("what_for"), QStringLiteral("Keeps the shot list")}};
    const QJsonObject offer{{QStringLiteral("chat_id"), QStringLiteral("chat-2")}, {QStringLiteral("message_id"), QStringLiteral("c2-m2")},
        {QStringLiteral("handoff"), handoff}};
    const QByteArray answer = qa.controlRequest("POST", QStringLiteral("/__generalchat"),
        QJsonDocument(QJsonObject{{QStringLiteral("connectionHandoff"), offer}}).toJson(QJsonDocument::Compact));
    EXPECT_TRUE(answer.contains("\"ok\":true")) << answer.toStdString();
}

// The chat browsers' tabs judge the stand-in's plain listener on this computer as a site on the web, as a page the
// person opens would be; every other address of this computer stays closed to the model.
void treatTheStandInAsAWebSite(Walk &walk)
{
    ChatBrowsers *browsers = ChatBrowsers::of(walk.started.model());
    ASSERT_NE(browsers, nullptr);
    auto web = std::dynamic_pointer_cast<WebTabFactory>(browsers->tabFactory());
    ASSERT_NE(web, nullptr);
    WebTabFactory::Settings settings = web->settings();
    auto policy = std::make_shared<PrivateNetworkPolicy>(std::make_shared<SystemHostResolver>());
    policy->setPublicLoopbackPortForTesting(quint16(walk.started.qa.httpBase().port()));
    settings.networkPolicy = policy;
    browsers->setTabFactory(std::make_shared<WebTabFactory>(settings));
}

// The question over the window is its own view with `seeded` and no failure; Escape refuses it.
void expectQuestionRefusedByEscape(Walk &walk, const char *className, const QString &seeded)
{
    SheetDialog *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet(walk.root())) != nullptr; }, std::chrono::seconds(20)))
        << className << "; the calls' results sent: " << [&] {
               QStringList sent;
               for (const QJsonObject &result : walk.started.qa.toolArguments(QLatin1String("chat_tool_result")))
                   sent << QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact));
               return sent.join(QStringLiteral(" | ")).toStdString();
           }();
    ASSERT_NO_FATAL_FAILURE(expectOwnView(sheet->view(), className, seeded));
    ASSERT_NO_FATAL_FAILURE(closeSheet(walk.root(), sheet, nullptr));
    ASSERT_NO_FATAL_FAILURE(walk.refocus());
}

} // namespace chat_sheet_walk

using namespace chat_sheet_walk;

TEST(SheetWalk, TheChatModelsToolCallsAskOverTheWindowAndAnOfferToConnectCarriesItsCard)
{
    SchemeGuard guard;
    // One program for both appearances: the end of the first pass's answers leaves the model's browsing on, so the
    // light pass's call, with no message of the person before it, asks again.
    Walk walk(offerTheNotesService);
    QAService &qa = walk.started.qa;
    const QString downloads = walk.started.model().environment().downloadsFolder;
    ASSERT_FALSE(downloads.isEmpty());
    ASSERT_TRUE(QDir().mkpath(downloads));
    ASSERT_NO_FATAL_FAILURE(walk.go("chat"));
    int results = 0;
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");

        // "New Chat": the model opens a site in its own tab, which asks first.
        ASSERT_NO_FATAL_FAILURE(
            waitForCall(qa, "chat-3", "local_browser_open", {{QStringLiteral("url"), QStringLiteral("https://203.0.113.5/tides")}}));
        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("chat.sidebar.row.chat-3")));
        ASSERT_NO_FATAL_FAILURE(expectQuestionRefusedByEscape(walk, "tessary::HostApprovalSheet", QStringLiteral("203.0.113.5")));

        // "Storm palette": the answer that offers the notes service carries the card that connects it.
        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("chat.sidebar.row.chat-2")));
        auto *card = walk.shownView<ConnectionHandoffCard>(std::chrono::seconds(20));
        ASSERT_NE(card, nullptr) << "the card of the offer to connect";
        ASSERT_NO_FATAL_FAILURE(expectOwnView(card, "tessary::ConnectionHandoffCard", QStringLiteral("Notes")));

        // "Harbour ideas": the model lists the person's Downloads folder; its row shows in the thread while the
        // question waits over the window.
        ASSERT_NO_FATAL_FAILURE(waitForCall(qa, "chat-1", "local_files_list", {{QStringLiteral("path"), downloads}}));
        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("chat.sidebar.row.chat-1")));
        ClientToolRow *row = walk.shownView<ClientToolRow>(std::chrono::seconds(20));
        ASSERT_NE(row, nullptr) << "the row of the model's call";
        ASSERT_NO_FATAL_FAILURE(expectOwnView(row, "tessary::ClientToolRow", QStringLiteral("Waiting for your permission")));
        ASSERT_NO_FATAL_FAILURE(
            expectQuestionRefusedByEscape(walk, "tessary::GeneralChat::FileConsentSheet", QStringLiteral("Allow")));

        // Each question refused sent its refusal back once.
        results += 2;
        EXPECT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("chat_tool_result")) == results; }, std::chrono::seconds(10)))
            << qa.toolCalls(QLatin1String("chat_tool_result"));
    }
}

// The chat model's read of the page the person has open: the person opens the browser beside the chat by its globe
// and types a page of the stand-in's site into the address field; the model's call, waiting in "New Chat" (dark) and
// in "Storm palette" (light), asks whether it may read that page, and Escape refuses it. Each refusal is sent back
// once.
TEST(SheetWalk, TheChatModelsReadOfThePersonsPageAsksOverTheWindow)
{
    SchemeGuard guard;
    Walk walk;
    QAService &qa = walk.started.qa;
    ASSERT_NO_FATAL_FAILURE(treatTheStandInAsAWebSite(walk));
    ASSERT_NO_FATAL_FAILURE(walk.go("chat"));

    BrowserToggle *toggle = walk.shownView<BrowserToggle>(std::chrono::seconds(20));
    ASSERT_NE(toggle, nullptr) << "the chat's globe";
    QTest::mouseClick(toggle->button(), Qt::LeftButton);
    ChatBrowserPanel *panel = walk.shownView<ChatBrowserPanel>(std::chrono::seconds(10));
    ASSERT_NE(panel, nullptr) << "the browser beside the chat";
    ASSERT_TRUE(waitUntil([&] { return panel->addressField()->hasFocus(); }, std::chrono::seconds(10)));
    // The seeded film's page on the stand-in's site, by its address on this computer.
    const QString page = QStringLiteral("127.0.0.1:%1/storyboards/6789a1c0f1e2d3c4b5a69788").arg(qa.httpBase().port());
    QTest::keyClicks(panel->addressField(), page);
    QTest::keyClick(panel->addressField(), Qt::Key_Return);
    ChatBrowser *browser = panel->browser();
    ASSERT_TRUE(waitUntil([&] {
        return browser->selectedTab() && browser->selectedTab()->title() == QStringLiteral("The Lighthouse Keeper");
    }, std::chrono::seconds(60))) << (browser->selectedTab() ? browser->selectedTab()->url().toString().toStdString() : "no tab");
    EXPECT_FALSE(browser->selectedTab()->forModel());

    // The page stays open beside the chats; each appearance's call waits in a chat of its own.
    const std::pair<ColorScheme, const char *> passes[] = {{ColorScheme::dark, "chat-3"}, {ColorScheme::light, "chat-2"}};
    std::size_t results = 0;
    for (const auto &[scheme, chat] : passes) {
        Appearance::instance().setColorScheme(scheme);
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        ASSERT_NO_FATAL_FAILURE(waitForCall(qa, chat, "local_browser_read_current", {}));
        ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("chat.sidebar.row.") + QString::fromLatin1(chat)));
        ASSERT_NO_FATAL_FAILURE(expectQuestionRefusedByEscape(walk, "tessary::PageConsentSheet", QStringLiteral("127.0.0.1")));

        ++results;
        EXPECT_TRUE(waitUntil([&] { return std::size_t(qa.toolCalls(QLatin1String("chat_tool_result"))) == results; },
            std::chrono::seconds(10))) << qa.toolCalls(QLatin1String("chat_tool_result"));
        const std::vector<QJsonObject> sent = qa.toolArguments(QLatin1String("chat_tool_result"));
        ASSERT_EQ(sent.size(), results);
        EXPECT_TRUE(sent.back().value(QStringLiteral("is_error")).toBool());
        EXPECT_EQ(sent.back().value(QStringLiteral("result")).toObject().value(QStringLiteral("text")).toString(),
            QStringLiteral("The person did not let the model read their page."));
    }
}

// The person's page whose name cannot be looked up: the model's read of the current tab is refused with its own text,
// no question is put over the window, and the page's text never goes to the service.
TEST(SheetWalk, ThePersonsPageWhoseNameCannotBeCheckedIsNotReadForTheModel)
{
    Walk walk;
    QAService &qa = walk.started.qa;
    ChatBrowsers *browsers = ChatBrowsers::of(walk.started.model());
    ASSERT_NE(browsers, nullptr);
    // Tabs without a web engine, whose host lookups find nothing for any name, as a resolver does for a name that
    // is not there or with the network down.
    auto resolver = std::make_shared<FakeResolver>();
    auto tabs = std::make_shared<FakeTabFactory>();
    tabs->policy = std::make_shared<PrivateNetworkPolicy>(resolver);
    browsers->setTabFactory(tabs);
    ASSERT_NO_FATAL_FAILURE(walk.go("chat"));

    BrowserToggle *toggle = walk.shownView<BrowserToggle>(std::chrono::seconds(20));
    ASSERT_NE(toggle, nullptr) << "the chat's globe";
    QTest::mouseClick(toggle->button(), Qt::LeftButton);
    ChatBrowserPanel *panel = walk.shownView<ChatBrowserPanel>(std::chrono::seconds(10));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitUntil([&] { return panel->addressField()->hasFocus(); }, std::chrono::seconds(10)));
    QTest::keyClicks(panel->addressField(), QStringLiteral("https://harbour-notes.invalid/today"));
    QTest::keyClick(panel->addressField(), Qt::Key_Return);
    ChatBrowser *browser = panel->browser();
    ASSERT_TRUE(waitUntil([&] { return browser->selectedTab() && !browser->selectedTab()->url().isEmpty(); },
        std::chrono::seconds(30)));

    ASSERT_NO_FATAL_FAILURE(waitForCall(qa, "chat-3", "local_browser_read_current", {}));
    ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("chat.sidebar.row.chat-3")));
    ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("chat_tool_result")) == 1; }, std::chrono::seconds(20)))
        << qa.toolCalls(QLatin1String("chat_tool_result"));
    const std::vector<QJsonObject> sent = qa.toolArguments(QLatin1String("chat_tool_result"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent.back().value(QStringLiteral("is_error")).toBool());
    EXPECT_EQ(sent.back().value(QStringLiteral("result")).toObject().value(QStringLiteral("text")).toString(),
        QStringLiteral("The model may not read this page: its address could not be checked."));
    EXPECT_EQ(shownSheet(walk.root()), nullptr) << "no question over the window";
    EXPECT_TRUE(resolver->asked.contains(QStringLiteral("harbour-notes.invalid")));
}
