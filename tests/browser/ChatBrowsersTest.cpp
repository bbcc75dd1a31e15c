// The chat screens' browsers: one per screen, found by the chat through the model, gone with the screen.
#include "Tessary/browser/BrowserKeys.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/ChatBrowsers.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "tests/browser/FakeTabs.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

TEST(ChatBrowsers, OneBrowserPerScreenFoundThroughTheModelAndGoneWithTheScreen)
{
    ModelFixture fixture;
    const std::unique_ptr<AppModel> model = fixture.makeModel();
    ChatBrowsers *browsers = ChatBrowsers::attach(*model);
    EXPECT_EQ(ChatBrowsers::attach(*model), browsers);
    ShellRequests &shell = *ShellRequests::attach(*model);
    // The chat, which builds before the browser, reaches it through the model.
    EXPECT_EQ(ModelBrowsers::of(*model), browsers);

    auto first = std::make_unique<QObject>();
    QObject second;
    ChatBrowser *firstBrowser = browsers->browserFor(first.get());
    EXPECT_EQ(browsers->browserFor(first.get()), firstBrowser);
    EXPECT_EQ(ModelBrowsers::of(*model)->browsingFor(first.get()), firstBrowser);
    ChatBrowser *secondBrowser = browsers->browserFor(&second);
    EXPECT_NE(secondBrowser, firstBrowser);
    EXPECT_EQ(browsers->browsers(), (std::vector<ChatBrowser *>{firstBrowser, secondBrowser}));

    // The program's standard defaults hold the browser's settings.
    firstBrowser->setPanelWidth(640);
    EXPECT_EQ(fixture.environment.standardDefaults->value(QString::fromLatin1(kChatBrowserWidthKey)).toDouble(), 640);

    // A factory given later makes the tabs of the browsers there are.
    firstBrowser->toggle();
    EXPECT_TRUE(firstBrowser->tabs().empty());
    auto tabs = std::make_shared<FakeTabFactory>();
    browsers->setTabFactory(tabs);
    firstBrowser->openTab(QUrl(QStringLiteral("https://a.example/")), true);
    secondBrowser->openTab(std::nullopt, true);
    EXPECT_EQ(tabs->made.size(), 2U);
    EXPECT_EQ(shell.chatBrowser(), static_cast<ChatBrowserHistory *>(secondBrowser));

    // A screen goes: its browser goes at once (not on a later turn) and leaves the shell's place it held.
    auto third = std::make_unique<QObject>();
    const QPointer<ChatBrowser> thirdBrowser(browsers->browserFor(third.get()));
    third.reset();
    EXPECT_TRUE(thirdBrowser.isNull());
    EXPECT_EQ(browsers->browsers(), (std::vector<ChatBrowser *>{firstBrowser, secondBrowser}));
    const QPointer<ChatBrowser> watched(firstBrowser);
    firstBrowser->setOnScreen(true);
    EXPECT_EQ(shell.chatBrowser(), static_cast<ChatBrowserHistory *>(firstBrowser));
    first.reset();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(shell.chatBrowser(), nullptr);
    EXPECT_EQ(browsers->browsers(), std::vector<ChatBrowser *>{secondBrowser});
}
