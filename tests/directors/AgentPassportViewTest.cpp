// The passport sheet offscreen: cards bound by id, Teach agent and Save enabling, the discard confirmation, the
// unconfirmed-save lock and the shared director's notices.
#include "Tessary/directors/AgentPassportEditor.h"
#include "Tessary/directors/AgentPassportView.h"
#include "Tessary/directors/DirectorAvatarView.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/QuitAsked.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

#include <deque>
#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

// The view under test runs over a real editor whose tool calls are answered from the scripted
// table below. The callbacks hold the fixture's address, so a fixture has to stay where it was
// built; moving it would leave them pointing at the old place.
struct PassportViewFixture {
    explicit PassportViewFixture(bool locked = false)
    {
        // The name here differs from the "Noir" that the passport answer carries, so the tests can
        // tell which of the two a part of the view uses.
        AccountDirector agent;
        agent.id = QStringLiteral("a-1");
        agent.name = QStringLiteral("Noir Director");
        agent.locked = locked;
        // The fixture keeps no pointer of its own to the editor; tests reach it through
        // view->editor().
        auto *editor = new AgentPassportEditor(
            agent, [] { return std::optional<QString>(QStringLiteral("scope-a")); },
            [this](QString name, JSONValue::Object arguments, QString) { return reply(this, name, arguments); },
            QStringLiteral("en"), [this] { ++revisions; });
        // Returning no dialog lets a click on Teach agent be observed by the recorded id alone.
        view = std::make_unique<AgentPassportView>(editor, [this](const QString &agentID, const QString &) -> QDialog * {
            trainings.push_back(agentID);
            return nullptr;
        });
    }

    // A static coroutine taking the fixture as a parameter: parameters are copied into the
    // coroutine frame, whereas the captures of a coroutine lambda would live in the closure and
    // could be gone when it resumes.
    static QCoro::Task<JSONValue::Object> reply(PassportViewFixture *fixture, QString name, JSONValue::Object)
    {
        // A tool nobody scripted gets an empty queue here, which the next check treats as a lost
        // connection.
        auto &queue = fixture->answers[name];
        // The empty test has to come first, since front() on an empty queue is undefined. A "lost"
        // entry is used up, so an answer queued behind it serves the next call.
        if (queue.empty() || queue.front() == "lost") {
            if (!queue.empty())
                queue.pop_front();
            throw MCPClientError::connectionLost(QStringLiteral("gone"));
        }
        // Copied, not referenced, because the pop below would destroy the entry.
        const QByteArray json = queue.front();
        // The last answer stays and serves every later call. With two entries the first call gets
        // the first and all others the second; with one, a Reload reads the same passport again.
        if (queue.size() > 1)
            queue.pop_front();
        // The result is dereferenced unchecked, so a scripted text has to be a JSON object.
        co_return *JSONValue::parse(json).asObject();
    }

    // Searched anew at each call because removing or adding a rule changes the set of editors. Use
    // the result at once instead of keeping it across a change.
    [[nodiscard]] QList<QPlainTextEdit *> cardEditors() const
    {
        return view->sectionContent()->findChildren<QPlainTextEdit *>();
    }

    // Keyed by tool name, each queue in the order the calls are to be answered.
    std::map<QString, std::deque<QByteArray>> answers;
    std::vector<QString> trainings;
    // Counts the calls of the editor's last callback: a lost save leaves it at 0, a confirmed one
    // brings it to 1.
    int revisions = 0;
    // Declared last so that it is destroyed first, while the members its callbacks write to still
    // exist.
    std::unique_ptr<AgentPassportView> view;
};

// Two rules, the second with a scope, and no lessons. The tests rely on this order: index 0 is
// "Hook", index 1 is "Logo".
constexpr char kPassportAnswer[] = R"({"id": "a-1", "name": "Noir", "rules": [{"id": "r1", "text": "Hook"}, {"id": "r2", "text": "Logo", "scope": "sound"}],
    "lessons": [], "budget_credits": 100})";

} // namespace

TEST(AgentPassportView, EditingTeachingAndClosing)
{
    PassportViewFixture fixture;
    fixture.answers[QStringLiteral("read_agent")] = {kPassportAnswer};
    fixture.view->show();
    // Both conditions are needed: the draft is dereferenced below, and the button states are
    // checked for an editor at rest.
    ASSERT_TRUE(waitUntil([&] { return fixture.view->editor().draft().has_value() && !fixture.view->editor().busy(); }));
    // The initials come from the name the view was opened with; "Noir" from the answer would not
    // give two words.
    EXPECT_EQ(fixture.view->findChild<DirectorAvatarView *>()->initials(), QStringLiteral("ND"));
    // An ASSERT, because the lines below index into this list.
    ASSERT_EQ(fixture.cardEditors().size(), 2);
    // A screen reader tells the rules' switches apart: each is named by the rule it turns on.
    QStringList switches;
    for (const QCheckBox *box : fixture.view->sectionContent()->findChildren<QCheckBox *>())
        switches << box->accessibleName();
    EXPECT_EQ(switches, (QStringList{QStringLiteral("Use rule 1"), QStringLiteral("Use rule 2")}));
    // So are their buttons, which all read "Remove", and the one that takes a removal back.
    const auto removalButtons = [&] {
        // Filtering by the visible text leaves out other buttons such as "Add rule", so index 1 is
        // the button of rule 2 before and after its text changes.
        QList<QPushButton *> buttons;
        for (QPushButton *button : fixture.view->sectionContent()->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Remove") || button->text() == QStringLiteral("Undo removal"))
                buttons << button;
        }
        return buttons;
    };
    const auto removals = [&] {
        QStringList names;
        for (const QPushButton *button : removalButtons())
            names << button->text() + QStringLiteral(": ") + button->accessibleName();
        return names;
    };
    EXPECT_EQ(removals(), (QStringList{QStringLiteral("Remove: Remove rule 1"), QStringLiteral("Remove: Remove rule 2")}));
    removalButtons().at(1)->click();
    // A removed rule stays in the draft with its flag set, so rules[1] remains valid while its
    // text editor leaves the section.
    ASSERT_TRUE(waitUntil([&] { return fixture.view->editor().draft()->rules[1].removed && fixture.cardEditors().size() == 1; }));
    EXPECT_EQ(removals(), (QStringList{QStringLiteral("Remove: Remove rule 1"), QStringLiteral("Undo removal: Undo removal of rule 2")}));
    removalButtons().at(1)->click();
    ASSERT_TRUE(waitUntil([&] { return !fixture.view->editor().draft()->rules[1].removed && fixture.cardEditors().size() == 2; }));
    // Taking the removal back leaves nothing to save, so the buttons stand as they do for a
    // passport just read.
    EXPECT_TRUE(fixture.view->teachButton()->isEnabled());
    EXPECT_FALSE(fixture.view->saveButton()->isEnabled());

    fixture.cardEditors()[0]->setPlainText(QStringLiteral("Hook harder"));
    // Checked without waiting: typing reaches the draft within the setPlainText call.
    EXPECT_EQ(fixture.view->editor().draft()->rules[0].text, QStringLiteral("Hook harder"));
    EXPECT_FALSE(fixture.view->teachButton()->isEnabled());
    EXPECT_TRUE(fixture.view->saveButton()->isEnabled());

    // Close asks first while there are changes; undoing them lets it close.
    fixture.view->closeButton()->click();
    EXPECT_TRUE(fixture.view->isVisible());
    EXPECT_FALSE(fixture.view->discardConfirmation()->isHidden());
    // Typing the old text back counts as no change, so the state follows the content and not the
    // fact that a card was touched.
    fixture.cardEditors()[0]->setPlainText(QStringLiteral("Hook"));
    EXPECT_TRUE(fixture.view->teachButton()->isEnabled());
    fixture.view->teachButton()->click();
    EXPECT_EQ(fixture.trainings, std::vector<QString>{QStringLiteral("a-1")});
    fixture.view->closeButton()->click();
    EXPECT_FALSE(fixture.view->isVisible());
}

TEST(AgentPassportView, AnUnconfirmedSaveLocksTheCardsUntilReload)
{
    PassportViewFixture fixture;
    fixture.answers[QStringLiteral("read_agent")] = {kPassportAnswer};
    // The save goes out but its reply never comes, so the editor cannot tell whether the server
    // applied it.
    fixture.answers[QStringLiteral("edit_agent")] = {"lost"};
    fixture.view->show();
    ASSERT_TRUE(waitUntil([&] { return fixture.view->editor().draft().has_value() && !fixture.view->editor().busy(); }));
    fixture.cardEditors()[1]->setPlainText(QStringLiteral("Logo at the end"));
    fixture.view->saveButton()->click();
    ASSERT_FALSE(fixture.view->saveConfirmation()->isHidden());
    // The last button in child order is the confirming one; a button added after it would break
    // this lookup.
    fixture.view->saveConfirmation()->findChildren<QPushButton *>().back()->click(); // "Save changes"
    ASSERT_TRUE(waitUntil([&] { return fixture.view->editor().mustReload() && !fixture.view->editor().busy(); }));
    EXPECT_FALSE(fixture.view->sectionContent()->isEnabled());
    EXPECT_FALSE(fixture.view->saveButton()->isEnabled());
    EXPECT_FALSE(fixture.view->teachButton()->isEnabled());
    EXPECT_TRUE(fixture.view->reloadButton()->isEnabled());

    fixture.view->reloadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !fixture.view->editor().mustReload() && !fixture.view->editor().busy(); }));
    EXPECT_TRUE(fixture.view->sectionContent()->isEnabled());
    EXPECT_EQ(fixture.cardEditors()[1]->toPlainText(), QStringLiteral("Logo")); // the passport as read
    // Neither the lost save nor the reload may report a revision.
    EXPECT_EQ(fixture.revisions, 0);
}

TEST(AgentPassportView, ASharedDirectorShowsItsNoticesAndMovesToTheCopy)
{
    PassportViewFixture fixture(true);
    // The first answer serves the opening read, the second the read after the save, now under the
    // copy's id and unlocked.
    fixture.answers[QStringLiteral("read_agent")] = {
        R"({"id": "a-1", "locked": true, "rules": [{"id": "r1", "text": "Hook"}]})",
        R"({"id": "copy", "locked": false, "rules": [{"id": "r1", "text": "Hook"}, {"id": "n1", "text": "More light"}]})"};
    fixture.answers[QStringLiteral("edit_agent")] = {R"({"agent": {"id": "copy", "name": "Noir"}, "forked_from": "a-1"})"};
    fixture.view->show();
    ASSERT_TRUE(waitUntil([&] { return fixture.view->editor().draft().has_value() && !fixture.view->editor().busy(); }));
    EXPECT_FALSE(fixture.view->lockedNotice()->isHidden());
    EXPECT_TRUE(fixture.view->copyNotice()->isHidden());
    // Relies on "Add rule" being the last button in the section, after those of the cards.
    fixture.view->sectionContent()->findChildren<QPushButton *>().back()->click(); // "Add rule"
    ASSERT_EQ(fixture.cardEditors().size(), 2);
    fixture.cardEditors()[1]->setPlainText(QStringLiteral("More light"));
    fixture.view->saveButton()->click();
    fixture.view->saveConfirmation()->findChildren<QPushButton *>().back()->click();
    // The id alone is not enough: waiting for the editor to be idle as well lets the reading that
    // follows the save finish before the notices are checked.
    ASSERT_TRUE(waitUntil([&] { return fixture.view->editor().currentID() == QStringLiteral("copy") && !fixture.view->editor().busy(); }));
    EXPECT_TRUE(fixture.view->lockedNotice()->isHidden());
    EXPECT_FALSE(fixture.view->copyNotice()->isHidden());
    EXPECT_EQ(fixture.revisions, 1);

    // The Lessons section of a draft without lessons says so.
    fixture.view->sections()->setCurrentIndex(1);
    // An empty section has no text editors, which also shows that the rule cards left with the tab
    // change.
    EXPECT_TRUE(fixture.cardEditors().isEmpty());
    EXPECT_EQ(fixture.view->sectionContent()->findChildren<QLabel *>().front()->text(), QStringLiteral("No lessons from footage yet."));
}

// Closed with unsaved changes by a quit (the program asks its windows to close), the editor holds the quit and asks;
// Discard closes it and carries the quit on, through the window's Quit as Ctrl+Q asks it, once. Closed so by anything
// else (the account changed), Discard only closes it.
TEST(AgentPassportView, DiscardDuringAQuitCarriesTheQuitOn)
{
    // The same steps run twice with a fresh fixture and window, differing only in the flag, so a
    // quit that is triggered regardless would fail the second pass.
    for (const bool quitting : {true, false}) {
        SCOPED_TRACE(quitting ? "a quit" : "another close");
        PassportViewFixture fixture;
        fixture.answers[QStringLiteral("read_agent")] = {kPassportAnswer};
        QWidget window;
        auto *quit = new QAction(QStringLiteral("Quit"), &window);
        // The fixture is never handed this window or action, so the Quit action has to be found
        // from outside, by its object name.
        quit->setObjectName(QStringLiteral("quitAction"));
        window.addAction(quit);
        int quits = 0;
        QObject::connect(quit, &QAction::triggered, [&quits] { ++quits; });
        window.show();
        fixture.view->show();
        ASSERT_TRUE(waitUntil([&] { return fixture.view->editor().draft().has_value() && !fixture.view->editor().busy(); }));
        fixture.cardEditors()[0]->setPlainText(QStringLiteral("Hook harder"));

        // Set only around the close and cleared before Discard is clicked, so the view has to
        // remember from the close itself that a quit was asked. Left set, the flag would also
        // reach the next pass.
        setQuitAskedOfWindows(quitting);
        EXPECT_FALSE(fixture.view->close()) << "the changes hold the close";
        setQuitAskedOfWindows(false);
        ASSERT_FALSE(fixture.view->discardConfirmation()->isHidden());
        QPushButton *discard = nullptr;
        for (QPushButton *button : fixture.view->discardConfirmation()->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Discard"))
                discard = button;
        }
        // Stops here if the button's text changed, before the null pointer is used.
        ASSERT_NE(discard, nullptr);
        discard->click();
        EXPECT_FALSE(fixture.view->isVisible());
        // Gives a quit triggered on a later turn of the event loop the chance to be counted, and
        // likewise one that should not come.
        QCoreApplication::processEvents();
        EXPECT_EQ(quits, quitting ? 1 : 0);
    }
}
