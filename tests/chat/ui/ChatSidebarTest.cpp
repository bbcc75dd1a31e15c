// The general chat's sidebar over a controller and a small fake of the chat tools: the sections in order, the row
// menu, the rename form, the failure row, and a deletion offered in the window's Edit menu for its 6 s.
#include "Tessary/chat/ui/ChatSidebar.h"
#include "Tessary/chat/ui/ChatScreenSheets.h"

#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/WindowUndo.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QUndoStack>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessary;
using namespace tessary::GeneralChat;

namespace {

// Runs the event loop a fixed number of times, because handling one event may queue the next step
// of a coroutine. It waits for no time to pass; timed steps are moved by the sleeper.
void turns(int count = 20)
{
    for (int i = 0; i < count; ++i)
        QCoreApplication::processEvents();
}

// Noon, so that a few hours either way stay on the same day in any time zone.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// One entry of the chat_list answer. The date travels as ISO text, which for a UTC time ends in Z,
// so no local time zone enters into it.
JSONValue sidebarChat(const char *id, const char *title, bool pinned, const QDateTime &last)
{
    JSONValue::Object chat;
    chat.emplace(QStringLiteral("chat_id"), JSONValue(QString::fromLatin1(id)));
    chat.emplace(QStringLiteral("title"), JSONValue(QString::fromUtf8(title)));
    chat.emplace(QStringLiteral("pinned"), JSONValue(pinned));
    chat.emplace(QStringLiteral("last_message_at"), JSONValue(last.toString(Qt::ISODate)));
    chat.emplace(QStringLiteral("messages"), JSONValue(2.0));
    return JSONValue(std::move(chat));
}

// Holds the controller, the sidebar in its window and the fake service they talk to. The service
// lambda keeps a pointer to the fixture, so the fixture must stay where it was built.
struct SidebarFixture {
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>(kNow);
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    // Each call in the order it arrived, with its arguments. Tests count calls by name and read
    // the last ones from the end.
    std::vector<std::pair<QString, JSONValue::Object>> calls;
    // Read anew at each chat_list call, so a test can let the first load fail and then clear it
    // for the retry.
    bool listFails = false;
    std::unique_ptr<GeneralChatController> controller;
    QWidget window;
    ChatSidebar *sidebar = nullptr;

    // The flag is a constructor argument because the body already loads the list; setting it
    // afterwards would be too late for that first load.
    explicit SidebarFixture(bool listFailsFirst = false) : listFails(listFailsFirst)
    {
        installApplicationUi(false);
        GeneralChatController::Services services;
        services.callTool = [this](QString name, JSONValue::Object arguments, double) -> QCoro::Task<JSONValue::Object> {
            // Recorded before the answer is chosen, so a call that then fails is counted too.
            calls.emplace_back(name, arguments);
            if (name == QLatin1String("chat_list")) {
                if (listFails)
                    throw std::runtime_error("offline");
                // One chat for each section, measured from noon on 10 March: an hour ago is today,
                // three days ago falls in the previous seven, thirty days ago is older. The pinned
                // chat is the oldest of all at forty days, which shows that a pin outranks the
                // date.
                JSONValue::Array chats{sidebarChat("p", "Harbour ideas", true, kNow.addDays(-40)),
                    sidebarChat("t", "Lighthouse keeper", false, kNow.addSecs(-3600)),
                    sidebarChat("w", "Night market sounds", false, kNow.addDays(-3)),
                    sidebarChat("o", "Storm palette", false, kNow.addDays(-30))};
                JSONValue::Object page;
                page.emplace(QStringLiteral("chats"), JSONValue(chats));
                // Says that the next page begins after these four, which is what makes the sidebar
                // offer Show more.
                page.emplace(QStringLiteral("next_offset"), JSONValue(4.0));
                co_return page;
            }
            // Without confirm this tool only quotes. The confirmed call falls through to the empty
            // answer below, as do pin, rename and delete.
            if (name == QLatin1String("chat_run_proposal") && !arguments.contains(QStringLiteral("confirm"))) {
                JSONValue::Object quote;
                quote.emplace(QStringLiteral("cost_credits"), JSONValue(12.0));
                quote.emplace(QStringLiteral("op_id"), JSONValue(QStringLiteral("op-9")));
                co_return quote;
            }
            co_return JSONValue::Object();
        };
        services.accountScope = [] { return std::optional<QString>(QStringLiteral("account")); };
        // Held in memory and made afresh for each fixture, so no setting carries over from one
        // test to another.
        services.defaults = std::make_shared<MemoryDefaults>();
        services.sleeper = sleeper;
        services.clock = clock;
        controller = std::make_unique<GeneralChatController>(std::move(services));
        auto *layout = new QVBoxLayout(&window);
        sidebar = new ChatSidebar(controller.get(), nullptr, &window);
        sidebar->setFixedWidth(260);
        layout->addWidget(sidebar);
        window.resize(260, 520);
        window.show();
        controller->appear();
        // Lets the first load finish, so a test starts with the rows, or the failure, already in
        // place.
        turns();
    }

    // This body runs before the members are destroyed. Left to the window, the sidebar would go
    // after the controller was reset, although it works on a plain pointer to it, so it is deleted
    // first.
    ~SidebarFixture()
    {
        // The deletion still waiting ends with the controller.
        delete sidebar;
        controller.reset();
        // Lets whatever the controller's end set going run out while the call log it may write to
        // still exists.
        turns();
    }

    [[nodiscard]] QStringList rowTitles() const
    {
        QStringList titles;
        for (const ChatSidebarRow *row : sidebar->rows())
            titles.append(row->chat().title);
        return titles;
    }

    [[nodiscard]] std::size_t callsOf(const char *tool) const
    {
        // Counts over the whole life of the fixture, including calls made while it was being
        // built.
        return std::size_t(std::count_if(calls.begin(), calls.end(),
            [tool](const auto &call) { return call.first == QLatin1String(tool); }));
    }

    // The shown widget of that name (those of an earlier build are hidden until they go).
    template<typename Widget>
    [[nodiscard]] Widget *find(const char *name) const
    {
        for (Widget *widget : sidebar->findChildren<Widget *>(QString::fromLatin1(name))) {
            if (!widget->isHidden())
                return widget;
        }
        return nullptr;
    }
};

QStringList menuTexts(QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    // A divider has no text of its own; the dash makes its place in the order part of the
    // comparison.
    return texts;
}

// Looks up an action by object name rather than by text, since the text of the pin entry changes
// with the chat.
QAction *menuAction(QMenu &menu, const char *name)
{
    for (QAction *action : menu.actions()) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    return nullptr;
}

} // namespace

TEST(ChatSidebar, ListsTheChatsInTheirSectionsWithShowMoreAndTheRowMenu)
{
    SidebarFixture f;
    EXPECT_EQ(f.sidebar->sectionTitles(), (QStringList{"Pinned", "Today", "Previous 7 days", "Older"}));
    EXPECT_EQ(f.rowTitles(), (QStringList{"Harbour ideas", "Lighthouse keeper", "Night market sounds", "Storm palette"}));
    ASSERT_NE(f.find<QAbstractButton>("chat.sidebar.showMore"), nullptr);
    test::saveUiScreenshot(f.window, QStringLiteral("ChatSidebar-sections"));

    // The menu: Unpin for a pinned chat, Pin for another; Rename…, a divider, Delete.
    QMenu pinned;
    f.sidebar->fillMenu(pinned, f.sidebar->rows().at(0)->chat());
    EXPECT_EQ(menuTexts(pinned), (QStringList{"Unpin", "Rename…", "—", "Delete"}));
    QMenu plain;
    f.sidebar->fillMenu(plain, f.sidebar->rows().at(1)->chat());
    EXPECT_EQ(menuTexts(plain), (QStringList{"Pin", "Rename…", "—", "Delete"}));
    // popup returns at once, where exec would hold the test until the menu closed.
    plain.popup(f.sidebar->rows().at(1)->mapToGlobal(QPoint(0, 0)));
    turns(2);
    test::saveUiScreenshot(plain, QStringLiteral("ChatSidebar-rowMenu"));
    plain.close();
    menuAction(plain, "chat.menu.pin")->trigger();
    turns();
    EXPECT_EQ(f.callsOf("chat_pin"), 1u);

    // Clicking a row opens its chat, whose row is then drawn open with its menu button.
    QTest::mouseClick(f.sidebar->rows().at(2), Qt::LeftButton);
    turns();
    // An ASSERT, because the next line reads through the selection.
    ASSERT_TRUE(f.controller->selected());
    EXPECT_EQ(f.controller->selected()->id, QStringLiteral("w"));
    // The rows are asked for again rather than kept from before the click, as the sidebar may have
    // built new ones.
    EXPECT_TRUE(f.sidebar->rows().at(2)->moreButton()->isVisible());

    // A search narrows the loaded chats at once, before the service is asked.
    QTest::keyClicks(f.sidebar->searchField(), QStringLiteral("STORM"));
    turns(2);
    // Typed in capitals and still found: the search ignores case.
    EXPECT_EQ(f.rowTitles(), (QStringList{"Storm palette"}));
}

TEST(ChatSidebar, ADeletionIsOfferedInTheWindowsUndoForSixSecondsThenSentOnce)
{
    SidebarFixture f;
    QUndoStack *stack = windowUndoStack(f.sidebar);
    ASSERT_NE(stack, nullptr);
    QMenu menu;
    f.sidebar->fillMenu(menu, f.sidebar->rows().at(1)->chat());
    menuAction(menu, "chat.menu.delete")->trigger();
    turns();
    // The row leaves the list at once, although nothing has been sent yet.
    EXPECT_FALSE(f.rowTitles().contains(QStringLiteral("Lighthouse keeper")));
    auto *pendingRow = f.find<QWidget>("chat.sidebar.pendingDelete");
    ASSERT_TRUE(pendingRow && pendingRow->isVisible());
    EXPECT_TRUE(pendingRow->findChild<QLabel *>()->text().contains(QStringLiteral("Deleted “Lighthouse keeper”")));
    EXPECT_TRUE(stack->canUndo());
    EXPECT_EQ(stack->undoText(), QStringLiteral("Delete Chat"));

    // The window's undo takes it back: listed again, nothing sent, no redo.
    stack->undo();
    turns();
    EXPECT_TRUE(f.rowTitles().contains(QStringLiteral("Lighthouse keeper")));
    EXPECT_FALSE(pendingRow->isVisible());
    EXPECT_FALSE(stack->canUndo());
    EXPECT_FALSE(stack->canRedo());
    // Passes the six seconds with one to spare. No call follows, so undo cancelled the waiting
    // deletion and did not just bring the row back.
    f.sleeper->advance(std::chrono::seconds(7));
    turns();
    EXPECT_EQ(f.callsOf("chat_delete"), 0u);

    // Deleted again and left: at 6 s one call, and the undo is withdrawn.
    f.sidebar->fillMenu(menu, f.sidebar->rows().at(1)->chat());
    menuAction(menu, "chat.menu.delete")->trigger();
    turns();
    EXPECT_TRUE(stack->canUndo());
    // Exactly six seconds is enough for the deletion to be sent. From then on it can no longer be
    // taken back, so the undo entry has to go with it.
    f.sleeper->advance(std::chrono::seconds(6));
    turns();
    EXPECT_EQ(f.callsOf("chat_delete"), 1u);
    EXPECT_FALSE(stack->canUndo()) << "undo after the call is not offered";
}

TEST(ChatSidebar, TheRenameFormSavesOnlyATitleThatCanBeSentAndAFailedListOffersRetry)
{
    SidebarFixture f;
    // Comes before the form is made, because the form takes its chat, and so the text of its
    // field, from the controller.
    f.controller->beginRename(f.sidebar->rows().at(3)->chat());
    std::unique_ptr<QWidget> form(makeRenameChatForm(*f.controller, nullptr));
    auto *field = form->findChild<QLineEdit *>(QStringLiteral("chat.rename.title"));
    auto *save = form->findChild<QAbstractButton *>(QStringLiteral("chat.rename.save"));
    ASSERT_TRUE(field && save);
    EXPECT_EQ(field->text(), QStringLiteral("Storm palette"));
    test::saveUiScreenshot(*form, QStringLiteral("ChatSidebar-renameSheet"));
    EXPECT_TRUE(save->isEnabled());
    field->clear();
    QTest::keyClicks(field, QStringLiteral("   "));
    // Three spaces are no title, though the field is not empty.
    EXPECT_FALSE(save->isEnabled());
    // Return is a second way to save beside the button, so the disabled button alone would not
    // stop it; nothing may be sent here either.
    QTest::keyClick(field, Qt::Key_Return);
    turns();
    EXPECT_EQ(f.callsOf("chat_rename"), 0u);
    // Typed after the three spaces still in the field, so spaces in front do not keep a title from
    // being saved.
    QTest::keyClicks(field, QStringLiteral("Squall"));
    EXPECT_TRUE(save->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    turns();
    ASSERT_EQ(f.callsOf("chat_rename"), 1u);
    EXPECT_EQ(f.calls.back().first, QStringLiteral("chat_list")) << "the list is loaded again after the rename";
    EXPECT_FALSE(f.controller->renaming());

}

TEST(ChatSidebar, AListThatCannotBeLoadedShowsItsFailureRowAndRetry)
{
    SidebarFixture f(true);
    EXPECT_TRUE(f.rowTitles().isEmpty());
    auto *retry = f.find<QAbstractButton>("chat.sidebar.listRetry");
    ASSERT_NE(retry, nullptr);
    // Cleared before the click, since the retry asks the same fake again and would otherwise fail
    // once more.
    f.listFails = false;
    retry->click();
    turns();
    EXPECT_EQ(f.rowTitles().size(), 4);
}

TEST(ChatSidebar, TheRepeatQuestionNamesThePriceAndCreatesOnlyWhenAsked)
{
    SidebarFixture f;
    // Without a priced run the question names no price and cannot create.
    std::unique_ptr<QWidget> none(makeRepeatQuestion(*f.controller, nullptr));
    // The controller has no quote yet, so the title reads as it does for an unreadable price.
    EXPECT_EQ(none->findChild<QLabel *>(QStringLiteral("chat.repeat.title"))->text(), QStringLiteral("Price unknown"));
    EXPECT_FALSE(none->findChild<QAbstractButton *>(QStringLiteral("chat.repeat.create"))->isEnabled());

    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("chat_id"), JSONValue(QStringLiteral("t")));
    // Asks for the price without confirm, so the fake answers 12 credits and op-9. The question is
    // made after the turns, once that answer is in the controller.
    f.controller->requestRetryQuote(QStringLiteral("m-gen"), arguments);
    turns();
    ASSERT_TRUE(f.controller->retrying());
    std::unique_ptr<QWidget> question(makeRepeatQuestion(*f.controller, nullptr));
    EXPECT_EQ(question->findChild<QLabel *>(QStringLiteral("chat.repeat.title"))->text(),
        QStringLiteral("Create again for 12 cr?"));
    test::saveUiScreenshot(*question, QStringLiteral("ChatSidebar-repeatQuestion"));
    // Counted after the quote, so the check below sees only what the click adds: one call.
    const std::size_t quotes = f.callsOf("chat_run_proposal");
    question->findChild<QAbstractButton *>(QStringLiteral("chat.repeat.create"))->click();
    turns();
    EXPECT_FALSE(f.controller->retrying());
    ASSERT_EQ(f.callsOf("chat_run_proposal"), quotes + 1);
    // Searched from the end, because the quote was a call to the same tool and comes first in the
    // log. The reference points into the log, so it holds only until another call is added.
    const JSONValue::Object &sent = std::find_if(f.calls.rbegin(), f.calls.rend(), [](const auto &call) {
        return call.first == QLatin1String("chat_run_proposal");
    })->second;
    // The confirmed call carries the id from the quote, not a new one, and below it the price that
    // the question showed.
    EXPECT_EQ(sent.at(QStringLiteral("op_id")), JSONValue(QStringLiteral("op-9")));
    EXPECT_EQ(sent.at(QStringLiteral("confirm")), JSONValue(true));
    EXPECT_EQ(sent.at(QStringLiteral("expected_cost")), JSONValue(12.0));
}
