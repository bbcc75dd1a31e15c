// The general chat's thread over a controller and a small fake of the chat tools: a thread of every kind with its
// rows and actions, the streamed answer touching only its own row, the follow throttle, Ask again and the starters
// filling the composer, a picture opening its piece or failing in the error banner, and the earlier page.
#include "Tessary/chat/ui/ChatThreadView.h"
#include "Tessary/chat/ui/ChatCards.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/chat/ui/ChatSidebar.h"
#include "Tessary/chat/ui/GeneralChatView.h"

#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/MarkdownView.h"
#include "Tessary/chat/ui/PendingChatBubble.h"
#include "Tessary/chat/ui/TypingDots.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessary;
using namespace tessary::GeneralChat;
using tessary::test::waitUntil;

namespace {

// processEvents returns once nothing is pending, so this drains work already queued and does not
// wait for time to pass. Results that come from a load or a failed fetch are awaited with
// waitUntil instead.
void turns(int count = 20)
{
    for (int i = 0; i < count; ++i)
        QCoreApplication::processEvents();
}

// The fixed "now" of the fixture's clock. message() stamps its messages 11:00 on the same day, so
// each is one hour old.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// Loopback addresses on a port nothing listens on: every fetch is refused at once.
QString media(const char *file)
{
    return QStringLiteral("http://127.0.0.1:9/media/") + QString::fromLatin1(file);
}

// Builds one message as the server would send it. The kind-specific parts come in through extra,
// which is taken by value and moved so that the common keys can be added to it.
JSONValue message(const char *id, const char *role, const char *content, JSONValue::Object extra = {})
{
    // No caller passes an extra part under one of the four common keys, so each emplace below adds
    // a new key.
    JSONValue::Object object = std::move(extra);
    object.emplace(QStringLiteral("id"), JSONValue(QString::fromLatin1(id)));
    object.emplace(QStringLiteral("role"), JSONValue(QString::fromLatin1(role)));
    object.emplace(QStringLiteral("content"), JSONValue(QString::fromUtf8(content)));
    // The time is the same for each message, so the row order the tests expect cannot come from
    // it, only from the order in the array.
    object.emplace(QStringLiteral("created_at"), JSONValue(QStringLiteral("2026-03-10T11:00:00Z")));
    return JSONValue(std::move(object));
}

// A thread of every kind: the person's text with two attached pictures, an answer in Markdown with a picture grid,
// a clip and a sound, a proposal, the generation it made, a script, a film hand-off, and a tool call.
JSONValue::Array everyKind()
{
    // Anything that is not a JSON object turns into an empty one. A slip in a literal below
    // therefore gives a plain message, and shows up later as a part the test cannot find in its
    // row.
    const auto parse = [](const QByteArray &json) {
        const JSONValue value = JSONValue::parse(json);
        return value.asObject() ? *value.asObject() : JSONValue::Object();
    };
    JSONValue::Array messages;
    // The uploads sit under their own key, uploaded_images, while an answer's pictures use images.
    // Only the latter count among the thread's pieces, which the picture test relies on.
    messages.push_back(message("m1", "user", "Make the harbour at dawn",
        parse(QStringLiteral(R"({"uploaded_images": ["%1", "%2"]})").arg(media("mine-1.png"), media("mine-2.png")).toUtf8())));
    messages.push_back(message("m2", "assistant", "Here is the **harbour**:\n\n- fog\n- gulls",
        parse(QStringLiteral(R"({"images": ["%1", "%2"], "videos": ["%3"], "music_url": "%4"})")
                  .arg(media("still-1.png"), media("still-2.png"), media("clip.mp4"), media("theme.mp3"))
                  .toUtf8())));
    // The selection names the engine by its id, "north"; the shown name "North Star" has to be
    // looked up in the providers list.
    messages.push_back(message("m3", "assistant", "",
        parse(QByteArrayLiteral(R"({"proposal": {"kind": "image", "prompt": "A lighthouse at dawn", "status": "accepted",
            "providers": [{"id": "north", "name": "North Star"}], "selection": {"provider": "north", "aspect_ratio": "9:16"}}})"))));
    // This generation carries no shape, engine or prompt of its own. The first test expects all
    // three from m3, so m4 has to stay after that proposal.
    messages.push_back(message("m4", "assistant", "",
        parse(QStringLiteral(R"({"generation": {"kind": "image", "state": "completed"}, "images": ["%1"]})")
                  .arg(media("made.png"))
                  .toUtf8())));
    messages.push_back(message("m5", "assistant", "A script for you.",
        parse(QByteArrayLiteral(R"({"script": {"title": "The keeper", "scenes": [{"image_prompt": "Fog over the pier"},
            {"image_prompt": "The lamp is lit"}]}})"))));
    messages.push_back(message("m6", "assistant", "Shall I make it a film?",
        parse(QByteArrayLiteral(R"({"film_handoff": {"idea": "A keeper and the last boat", "title": "The keeper"}})"))));
    // A message with no text that stands for a tool call: it gets a row made by makeCard and no
    // answer actions.
    messages.push_back(message("m7", "assistant", "",
        parse(QByteArrayLiteral(R"({"client_tool": {"call_id": "c1", "name": "list_files", "status": "done"}})"))));
    // The plain last pair matters to several tests: m8 is the question that Ask again under m9
    // brings back, and m9, at index 8, is the newest answer and the one changed for the re-read.
    messages.push_back(message("m8", "user", "Thanks"));
    messages.push_back(message("m9", "assistant", "Anytime."));
    return messages;
}

// Runs the real controller and view in a shown window over fake services that record what they are
// asked. The service lambdas capture this, so a test can change messages, readFails, balance or
// spendRuleAllows midway and the next call sees the new value.
struct ThreadFixture {
    // The thread's own pipeline: its loads (the starters' pictures on a host that may not answer) end with it.
    std::unique_ptr<ImagePipeline> pipeline = std::make_unique<ImagePipeline>(ImagePipeline::programSettings());
    // Declared before the sleeper, which is built over *clock: members are initialised in order of
    // declaration.
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>(kNow);
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    // Each tool call with its arguments, in order. A call is recorded before it is answered, so
    // failed reads are in here too.
    std::vector<std::pair<QString, JSONValue::Object>> calls;
    JSONValue::Array messages;
    // Goes out with the newest page only; the older page always says that nothing precedes it.
    bool hasOlder = false;
    // Makes both forms of chat_read throw, the newest page and the older one; chat_list still
    // answers.
    bool readFails = false;
    // Declared after calls and messages, which its callTool uses, so these outlive it.
    std::unique_ptr<GeneralChatController> controller;
    QWidget window;
    // A child of window, yet the destructor deletes it by hand, ahead of the controller it points
    // to.
    GeneralChatView *view = nullptr;
    std::vector<GeneratedAsset> opened;
    // One entry per card made, as "kind:chatID:messageID", for example "filmHandoff:t:m6".
    QStringList cards;
    QStringList reported;
    QStringList copied;
    // Counts attempts, and each of them fails.
    int localFiles = 0;
    int homes = 0;
    // The proposal card's reach: the balance, the spend rule's answer; the films opened.
    std::optional<double> balance;
    bool spendRuleAllows = false;
    QStringList openedFilms;

    // Returns only when the first read has ended and the rows had a chance to be built, so a test
    // can look at the thread at once.
    explicit ThreadFixture(JSONValue::Array read = everyKind(), bool older = false)
        : messages(std::move(read)), hasOlder(older)
    {
        installApplicationUi(false);
        GeneralChatController::Services services;
        // The name and arguments are taken by value, so they live in the coroutine's own frame.
        // There is no co_await in the body, so a call runs from start to answer or exception in
        // one go.
        services.callTool = [this](QString name, JSONValue::Object arguments, double) -> QCoro::Task<JSONValue::Object> {
            calls.emplace_back(name, arguments);
            // The account has a single chat, "t". Its id comes back in the strings that makeCard
            // records.
            if (name == QLatin1String("chat_list")) {
                JSONValue::Object chat;
                chat.emplace(QStringLiteral("chat_id"), JSONValue(QStringLiteral("t")));
                chat.emplace(QStringLiteral("title"), JSONValue(QStringLiteral("Harbour")));
                chat.emplace(QStringLiteral("last_message_at"), JSONValue(kNow.toString(Qt::ISODate)));
                chat.emplace(QStringLiteral("messages"), JSONValue(double(messages.size())));
                JSONValue::Object page;
                page.emplace(QStringLiteral("chats"), JSONValue(JSONValue::Array{JSONValue(chat)}));
                co_return page;
            }
            if (name == QLatin1String("chat_read")) {
                // Thrown inside a coroutine, the exception is kept in the task and reaches whoever
                // awaits it, as a failed request would.
                if (readFails)
                    throw std::runtime_error("offline");
                JSONValue::Object page;
                // before_id is what tells a request for the earlier page from a read of the newest
                // one. The earlier page holds the single message m0.
                if (arguments.contains(QStringLiteral("before_id"))) {
                    page.emplace(QStringLiteral("messages"),
                        JSONValue(JSONValue::Array{message("m0", "user", "An older question")}));
                    page.emplace(QStringLiteral("has_older"), JSONValue(false));
                } else {
                    page.emplace(QStringLiteral("messages"), JSONValue(messages));
                    page.emplace(QStringLiteral("has_older"), JSONValue(hasOlder));
                }
                co_return page;
            }
            // Other tools get an empty object. For chat_run_proposal that means an answer without
            // a price, and for chat_make_film one without a storyboard; the proposal test expects
            // the failure lines that follow from this.
            co_return JSONValue::Object();
        };
        services.accountScope = [] { return std::optional<QString>(QStringLiteral("account")); };
        // A new in-memory store per fixture, so nothing kept there carries over from one test to
        // the next.
        services.defaults = std::make_shared<MemoryDefaults>();
        services.sleeper = sleeper;
        services.clock = clock;
        controller = std::make_unique<GeneralChatController>(std::move(services));

        ChatThreadServices thread;
        thread.openAsset = [this](const GeneratedAsset &asset) { opened.push_back(asset); };
        // Throws before it can produce a path. The co_return after the throw is never reached, but
        // it makes the lambda a coroutine: without it the exception would hit the caller directly
        // instead of travelling in the task.
        thread.localFile = [this](GeneratedAsset) -> QCoro::Task<QString> {
            ++localFiles;
            throw std::runtime_error("no answer from the media host");
            co_return QString();
        };
        thread.makeCard = [this](const QString &kind, const QString &chatID, const Message &message,
                              std::function<QCoro::Task<>()>, QWidget *parent) -> QWidget * {
            // The label shows the kind as its text, which lets a test recognise the card inside
            // its row.
            cards.append(kind + u':' + chatID + u':' + message.id);
            return new QLabel(kind, parent);
        };
        thread.canReport = [] { return true; };
        thread.report = [this](const QString &id) { reported.append(id); };
        thread.copyText = [this](const QString &text) { copied.append(text); };
        thread.language = [] { return QStringLiteral("en"); };
        // A plain pointer: the pipeline stays the fixture's, and the view is deleted before it
        // goes.
        thread.imagePipeline = pipeline.get();
        thread.goHome = [this] { ++homes; };
        // An empty optional stands for an unknown balance, which is how each fixture starts.
        thread.cards.balance = [this] { return balance; };
        // The answer ignores both arguments, so a test turns the rule on or off as a whole.
        thread.cards.spendRuleAllows = [this](bool, double) { return spendRuleAllows; };
        thread.cards.openFilm = [this](const QString &id) { openedFilms.append(id); };
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new GeneralChatView(controller.get(), nullptr, &window, std::move(thread));
        layout->addWidget(view);
        // A fixed size, wide enough that the first test can check the bubble's left gap and its
        // width limit.
        window.resize(1100, 760);
        // The window has to be really shown: the failure labels are checked with isVisible, which
        // is false as long as an ancestor is hidden.
        window.show();
        // An error ends the wait as well as messages do. A fixture given an empty thread would sit
        // here for the full ten seconds, since neither condition would come true.
        waitUntil([this] { return !controller->messages().empty() || controller->error(); }, std::chrono::seconds(10));
        turns();
    }

    // The view goes first because it points to the controller. Doing this in the body also matters
    // for the records declared after window, such as opened and cards: left to member destruction,
    // they would be gone before the window deleted the view whose services write to them.
    ~ThreadFixture()
    {
        delete view;
        controller.reset();
        turns();
    }

    [[nodiscard]] ChatThreadView *thread() const { return view->threadView(); }

    // Counts from the fixture's construction on, so a test that clicks twice expects the running
    // total.
    [[nodiscard]] std::size_t callsOf(const char *tool) const
    {
        return std::size_t(std::count_if(calls.begin(), calls.end(),
            [tool](const auto &call) { return call.first == QLatin1String(tool); }));
    }

    // Null means no such row, no such child, or a child of another type. The result does not tell
    // these apart, so a check that something is absent only means something once the row is known
    // to exist.
    template <typename T>
    [[nodiscard]] T *in(const char *rowID, const char *name) const
    {
        QWidget *row = thread()->row(QString::fromLatin1(rowID));
        return row ? row->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
};

} // namespace

TEST(ChatThreadView, AThreadOfEveryKindShowsEachPartWithActionsOnlyUnderAnswers)
{
    ThreadFixture fixture;
    ASSERT_EQ(fixture.thread()->rowIDs(),
        (QStringList{"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"}));
    for (const QString &id : fixture.thread()->rowIDs())
        EXPECT_EQ(fixture.thread()->row(id)->objectName(), QStringLiteral("chat.thread.row.") + id);

    // The person's message: the attached pictures above the text, in a bubble on the right.
    QWidget *mine = fixture.in<QWidget>("m1", "chat.thread.bubble");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->findChildren<ChatPictureCard *>().size(), 2);
    QWidget *row = fixture.thread()->row(QStringLiteral("m1"));
    // The three checks together describe a bubble held to the right. mapTo of the point at x =
    // width gives the bubble's right edge, which must equal the row's width; a 560 wide bubble in
    // a 700 wide row would start at 140, within the limit of 80.
    EXPECT_GE(mine->mapTo(row, QPoint(0, 0)).x(), 80);
    EXPECT_LE(mine->width(), 560);
    EXPECT_EQ(mine->mapTo(row, QPoint(mine->width(), 0)).x(), row->width());
    EXPECT_FALSE(fixture.in<QWidget>("m1", "chat.thread.actions"));
    EXPECT_FALSE(fixture.in<QWidget>("m1", "chat.thread.markdown"));

    // The answer: Markdown, its picture grid, the clip, the sound; from the left edge.
    QWidget *answer = fixture.in<QWidget>("m2", "chat.thread.bubble");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->mapTo(fixture.thread()->row(QStringLiteral("m2")), QPoint(0, 0)).x(), 0);
    EXPECT_TRUE(fixture.in<MarkdownView>("m2", "chat.thread.markdown"));
    EXPECT_EQ(fixture.in<QWidget>("m2", "chat.thread.grid")->findChildren<ChatPictureCard *>().size(), 2);
    EXPECT_TRUE(fixture.in<QWidget>("m2", "chat.thread.video"));
    ASSERT_TRUE(fixture.in<QToolButton>("m2", "chat.thread.sound"));
    // The text is the last part of the sound's address.
    EXPECT_EQ(fixture.in<QToolButton>("m2", "chat.thread.sound")->text(), QStringLiteral("theme.mp3"));

    // A settled proposal without text shows only its line; its generation came with a picture: "Done".
    EXPECT_FALSE(fixture.in<QWidget>("m3", "chat.thread.markdown"));
    ASSERT_TRUE(fixture.in<QLabel>("m3", "chat.proposal.summary"));
    // "North Star" is found through the id "north", 9:16 comes from the selection, and "Done" from
    // the picture in m4 rather than from m3's own status, which is "accepted".
    EXPECT_EQ(fixture.in<QLabel>("m3", "chat.proposal.summary")->text(), QStringLiteral("Image · North Star · 9:16 · Done"));
    // The generation's frame takes the proposal's shape, engine and prompt.
    auto *frame = fixture.in<ChatGenerationFrame>("m4", "chat.thread.frame");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->inputs().aspect, QStringLiteral("9:16"));
    EXPECT_EQ(frame->inputs().providerName, QStringLiteral("North Star"));
    EXPECT_EQ(frame->inputs().prompt, QStringLiteral("A lighthouse at dawn"));
    EXPECT_TRUE(fixture.in<QWidget>("m5", "chat.thread.script"));
    // The hand-off card and the tool call's row are made by their places, for the open chat and their messages.
    EXPECT_EQ(fixture.cards, (QStringList{QStringLiteral("filmHandoff:t:m6"), QStringLiteral("clientTool:t:m7")}));
    EXPECT_TRUE(fixture.in<QWidget>("m6", "chat.thread.filmHandoff"));

    // Actions under every answer but the tool call; Ask again only under the newest.
    for (const char *id : {"m2", "m3", "m4", "m5", "m6", "m9"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(fixture.in<QWidget>(id, "chat.thread.actions"));
        // The button exists under each of these answers and is merely hidden under the older ones.
        // isVisibleTo asks about hidden widgets up to the thread, so a row scrolled out of sight
        // still counts as visible.
        EXPECT_EQ(fixture.in<QToolButton>(id, "chat.answer.askAgain")->isVisibleTo(fixture.thread()),
            QLatin1String(id) == QLatin1String("m9"));
        EXPECT_TRUE(fixture.in<QToolButton>(id, "chat.answer.report")->isVisibleTo(fixture.thread()));
    }
    EXPECT_FALSE(fixture.in<QWidget>("m7", "chat.thread.actions"));
    // The text looked for is the kind that the fixture's makeCard wrote on its label.
    const QList<QLabel *> toolLabels = fixture.thread()->row(QStringLiteral("m7"))->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(toolLabels.begin(), toolLabels.end(),
        [](const QLabel *label) { return label->text() == QStringLiteral("clientTool"); }));

    fixture.in<QToolButton>("m9", "chat.answer.copy")->click();
    fixture.in<QToolButton>("m9", "chat.answer.report")->click();
    EXPECT_EQ(fixture.copied, QStringList{QStringLiteral("Anytime.")});
    EXPECT_EQ(fixture.reported, QStringList{QStringLiteral("m9")});
    EXPECT_FALSE(fixture.thread()->emptyState()->isVisibleTo(fixture.thread()));
    EXPECT_FALSE(fixture.view->errorBanner()->isVisibleTo(fixture.view));
    test::saveUiScreenshot(fixture.window, QStringLiteral("ChatThreadView-everyKind"));
}

TEST(ChatThreadView, FiftyDeltasTouchOnlyTheStreamedAnswerAndFollowEveryTwoHundredCharacters)
{
    ThreadFixture fixture;
    ChatThreadView *thread = fixture.thread();
    // The row widgets by id. Comparing pointers later shows whether a row was kept or built anew,
    // which comparing texts could not.
    std::map<QString, QWidget *> before;
    for (const QString &id : thread->rowIDs())
        before.emplace(id, thread->row(id));
    // Taken before any text has arrived: the same widget must serve the whole stream.
    MarkdownView *streamed = thread->streamedAnswer();
    waitUntil([&] { return thread->scrollArea()->verticalScrollBar()->value()
                        == thread->scrollArea()->verticalScrollBar()->maximum(); },
        std::chrono::seconds(5));
    // The baseline, read once the thread has settled at its end, so that the scrolling done on
    // opening is not counted. The 500 characters streamed below pass two steps of 200 and leave
    // 100 over, hence a difference of 2; following each delta would give 50.
    const int followed = thread->followCount();

    ChatStreamDraft draft;
    // Each draft holds the whole text so far, not just the new piece: 10 characters, then 20, up
    // to 500.
    for (int delta = 1; delta <= 50; ++delta) {
        draft.text += QString(10, u'a'); // 10 characters a piece: 500 at the end
        fixture.controller->stream().setDraft(draft);
        // A couple of passes per delta let the view take in each draft by itself, instead of one
        // jump to the final text.
        turns(2);
    }
    EXPECT_EQ(thread->streamedAnswer(), streamed);
    EXPECT_TRUE(streamed->isVisibleTo(thread));
    EXPECT_EQ(streamed->source(), QString(500, u'a'));
    EXPECT_FALSE(thread->typingDots()->isVisibleTo(thread));
    for (const auto &[id, widget] : before)
        EXPECT_EQ(thread->row(id), widget) << id.toStdString();
    // At 200 and at 400 characters, not at every delta.
    EXPECT_EQ(thread->followCount() - followed, 2);

    // A re-read of the same messages keeps every row; a changed message is made again alone.
    fixture.messages[8] = message("m9", "assistant", "Anytime, really.");
    // The changed entry in fixture.messages reaches the view only through a new chat_read, which
    // this call brings about.
    fixture.controller->windowActivated();
    waitUntil([&] { return thread->row(QStringLiteral("m9")) != before[QStringLiteral("m9")]; },
        std::chrono::seconds(5));
    // m9 is left out because its content changed; for the others the pointer must be the one from
    // before the stream.
    for (const auto &[id, widget] : before) {
        if (id != QLatin1String("m9"))
            EXPECT_EQ(thread->row(id), widget) << id.toStdString();
    }
}

TEST(ChatThreadView, AskAgainAndTheStartersFillTheComposerAndSendNothing)
{
    ThreadFixture fixture;
    // A draft in progress, to show that Ask again replaces it rather than adding to it.
    fixture.controller->setDraftText(QStringLiteral("half typed"));
    fixture.in<QToolButton>("m9", "chat.answer.askAgain")->click();
    // The text is that of m8, the person's message just before the answer.
    EXPECT_EQ(fixture.controller->draftText(), QStringLiteral("Thanks"));
    EXPECT_EQ(fixture.callsOf("chat_send"), 0u);

    // A new chat shows the empty chat with its four starters; one replaces the draft.
    fixture.controller->startNewChat();
    turns();
    ChatThreadView *thread = fixture.thread();
    EXPECT_TRUE(thread->rowIDs().isEmpty());
    ASSERT_TRUE(thread->emptyState()->isVisibleTo(thread));
    // Ends the test here if the count is off, as the lines below index into the list. Names count
    // from zero, so chat.starter.2 is the third button.
    ASSERT_EQ(thread->starterButtons().size(), 4u);
    EXPECT_EQ(thread->starterButtons()[2]->objectName(), QStringLiteral("chat.starter.2"));
    fixture.controller->setDraftText(QStringLiteral("something else"));
    thread->starterButtons()[2]->click();
    EXPECT_EQ(fixture.controller->draftText(), QStringLiteral("A picture of a cat astronaut"));
    EXPECT_EQ(fixture.callsOf("chat_send"), 0u);
    EXPECT_EQ(fixture.view->threadTitle()->text(), QStringLiteral("New chat"));
    // The sidebar's Home leaves for the home screen.
    ASSERT_TRUE(fixture.view->sidebar()->homeButton()->isVisibleTo(fixture.view));
    fixture.view->sidebar()->homeButton()->click();
    EXPECT_EQ(fixture.homes, 1);
    test::saveUiScreenshot(fixture.window, QStringLiteral("ChatThreadView-emptyChat"));
    // Stands alone without a parent or layout, so it needs a size of its own before it is drawn.
    ThreadSkeleton skeleton;
    skeleton.resize(900, 420);
    EXPECT_EQ(skeleton.accessibleName(), QStringLiteral("Loading"));
    test::saveUiScreenshot(skeleton, QStringLiteral("ChatThreadView-skeleton"));
}

TEST(ChatThreadView, AGeneratedPictureOpensItsPieceAndAnAttachedOneThatCannotBeFetchedSaysSo)
{
    ThreadFixture fixture;
    // The second picture of the grid, still-2.png.
    auto *generated = fixture.in<QWidget>("m2", "chat.thread.grid")->findChildren<ChatPictureCard *>().at(1);
    generated->click();
    ASSERT_EQ(fixture.opened.size(), 1u);
    EXPECT_EQ(fixture.opened[0].sourceURL, QUrl(media("still-2.png")));
    // Works the pieces out again from the same messages and the same time, so their ids must come
    // out equal. Index 1 is still-2.png because the two uploads of m1 are left out; counted in,
    // they would put mine-2.png there.
    EXPECT_EQ(fixture.opened[0].id, threadAssets(fixture.controller->messages(), kNow)[1].id);
    EXPECT_EQ(fixture.localFiles, 0);

    // The person's own picture is not one of the thread's pieces: it is fetched for the preview, which fails here.
    fixture.in<QWidget>("m1", "chat.thread.bubble")->findChildren<ChatPictureCard *>().at(0)->click();
    waitUntil([&] { return fixture.controller->error().has_value(); }, std::chrono::seconds(5));
    EXPECT_EQ(fixture.localFiles, 1);
    // Still the one entry from the first click: the failed fetch opened nothing.
    EXPECT_EQ(fixture.opened.size(), 1u);
    EXPECT_TRUE(fixture.view->errorBanner()->isVisibleTo(fixture.view));
    EXPECT_TRUE(fixture.view->errorText()->text().contains(QStringLiteral("no answer from the media host")));
    EXPECT_FALSE(fixture.view->errorRetry()->isVisibleTo(fixture.view)); // nothing to repeat
}

TEST(ChatThreadView, EarlierMessagesReadsThePageBeforeTheFirstAndAFailedReadOffersRetry)
{
    // A short newest page whose has_older is true, which is what brings up the button for earlier
    // messages.
    ThreadFixture fixture(JSONValue::Array{message("m8", "user", "Thanks"), message("m9", "assistant", "Anytime.")},
        true);
    ChatThreadView *thread = fixture.thread();
    ASSERT_TRUE(thread->earlierButton()->isVisibleTo(thread));

    // Set only now, after the constructor's first read went through, so it is the earlier page
    // that fails.
    fixture.readFails = true;
    thread->earlierButton()->click();
    waitUntil([&] { return fixture.controller->error().has_value(); }, std::chrono::seconds(5));
    ASSERT_TRUE(fixture.view->errorRetry()->isVisibleTo(fixture.view));

    fixture.readFails = false;
    // Retry must repeat the read that failed, with its before_id, and not load the newest page
    // again; the last recorded call is checked for that below.
    fixture.view->errorRetry()->click();
    // Three rows are the two already shown plus m0 in front of them.
    waitUntil([&] { return thread->rowIDs().size() == 3; }, std::chrono::seconds(5));
    EXPECT_EQ(thread->rowIDs(), (QStringList{"m0", "m8", "m9"}));
    EXPECT_FALSE(thread->earlierButton()->isVisibleTo(thread));
    EXPECT_FALSE(fixture.view->errorBanner()->isVisibleTo(fixture.view));
    // These are references into calls, so no further tool call may happen while they are in use: a
    // growing vector could move its entries.
    const auto &[name, arguments] = fixture.calls.back();
    EXPECT_EQ(name, QStringLiteral("chat_read"));
    EXPECT_EQ(arguments.at(QStringLiteral("before_id")).asString(), QStringLiteral("m8"));
}

TEST(ChatThreadView, AnOpenProposalIsChosenPricedAndRunOrAskedAboutAndAScriptMakesItsFilm)
{
    const auto parse = [](const QByteArray &json) {
        const JSONValue value = JSONValue::parse(json);
        return value.asObject() ? *value.asObject() : JSONValue::Object();
    };
    JSONValue::Array thread;
    // The quotes leave gaps on purpose for the steps below: at 1k the engine "north" prices 16:9
    // at 8 and 4:3 at 9, but has nothing for 1:1.
    thread.push_back(message("p1", "assistant", "I can make this:",
        parse(QByteArrayLiteral(R"({"proposal": {"kind": "image", "prompt": "A lighthouse", "status": "pending",
            "recommended_provider": "north", "providers": [
              {"id": "north", "name": "North", "aspect_ratios": ["16:9", "1:1", "4:3", "21:9"], "resolutions": ["1k", "2k"],
               "recommended_aspect_ratio": "16:9", "quotes_by_resolution": {"1k": {"16:9": 8, "4:3": 9}, "2k": {"16:9": 14}}},
              {"id": "ember", "name": "Ember", "hint": "Fast", "aspect_ratios": ["16:9"], "resolutions": ["1k"],
               "quotes_by_resolution": {"1k": {"16:9": 3}}}]}})"))));
    // An empty title and a second scene with only its index: the card must cope with both.
    thread.push_back(message("s1", "assistant", "A script:",
        parse(QByteArrayLiteral(R"({"script": {"title": "", "aspect_ratio": "16:9",
            "scenes": [{"index": 1, "dialogue": ["Ada: Dawn."], "image_prompt": "The lamp dims"}, {"index": 2}]}})"))));
    ThreadFixture fixture(thread);
    auto *card = fixture.in<ProposalCard>("p1", "chat.thread.proposal");
    ASSERT_TRUE(card);
    // The opening choice is the recommended engine with its recommended 16:9 at 1k, which is
    // quoted at 8.
    EXPECT_EQ(card->createButton()->text(), QStringLiteral("Create · 8 cr"));
    ASSERT_TRUE(card->findChild<QAbstractButton *>(QStringLiteral("chat.proposal.option.auto")));
    ASSERT_TRUE(card->findChild<QAbstractButton *>(QStringLiteral("chat.proposal.option.ember")));
    EXPECT_FALSE(card->findChild<QAbstractButton *>(QStringLiteral("chat.proposal.option.north")))
        << "the recommended engine is the automatic option";
    EXPECT_TRUE(card->findChild<QAbstractButton *>(QStringLiteral("chat.proposal.resolution.2k")));
    // Looks the chip up at each use, so the test holds no pointer to one that the card may have
    // replaced after a choice.
    const auto more = [&] { return card->findChild<ChipButton *>(QStringLiteral("chat.proposal.moreAspects")); };
    ASSERT_TRUE(more());
    EXPECT_EQ(more()->title(), QStringLiteral("More"));
    card->chooseAspect(QStringLiteral("4:3"));
    turns();
    EXPECT_EQ(more()->title(), QStringLiteral("4:3"));
    EXPECT_EQ(card->createButton()->text(), QStringLiteral("Create · 9 cr"));
    // 1:1 is offered but has no quote at 1k. Without a known price the button is disabled, so
    // nothing can be run at an unstated cost.
    card->chooseAspect(QStringLiteral("1:1"));
    turns();
    EXPECT_EQ(card->createButton()->text(), QStringLiteral("Price unknown"));
    EXPECT_FALSE(card->createButton()->isEnabled());
    // Back to a shape with a price, 8, which the steps below depend on.
    card->chooseAspect(QStringLiteral("16:9"));
    turns();
    test::saveUiScreenshot(fixture.window, QStringLiteral("ChatThreadView-proposalAndScript"));

    const auto runCalls = [&] { return fixture.callsOf("chat_run_proposal"); };
    // Balance unknown, no spend rule: the question, nothing sent.
    card->createButton()->click();
    turns();
    ASSERT_TRUE(fixture.controller->askingProposal());
    EXPECT_EQ(fixture.controller->askingProposal()->price, 8.0);
    EXPECT_EQ(runCalls(), 0u);
    // Clears the question, so that the check after the next click can tell whether that click
    // asked again.
    fixture.controller->cancelProposal();
    turns();
    // Cheap against the balance: run at once with the five arguments.
    fixture.balance = 1000000;
    // The spend rule is still off here, so it is the known balance alone, 8 against 1000000, that
    // lets this run without a question.
    card->createButton()->click();
    turns();
    EXPECT_FALSE(fixture.controller->askingProposal());
    ASSERT_EQ(runCalls(), 1u);
    // Finds the first such call. The iterator is used up before the next click, which adds to
    // calls and could invalidate it.
    const auto quote = std::find_if(fixture.calls.begin(), fixture.calls.end(),
        [](const auto &call) { return call.first == QLatin1String("chat_run_proposal"); });
    EXPECT_EQ(quote->second.size(), 5u);
    EXPECT_EQ(quote->second.at(QStringLiteral("provider")), JSONValue(QStringLiteral("north")));
    EXPECT_EQ(quote->second.at(QStringLiteral("aspect_ratio")), JSONValue(QStringLiteral("16:9")));
    // The fake names no price: the card says so.
    ASSERT_TRUE(waitUntil([&] { return card->failureLabel()->isVisible(); }, std::chrono::seconds(5)));
    EXPECT_EQ(card->failureLabel()->text(), QStringLiteral("The server did not name a price for this"));
    // A spend rule lets an unknown balance run too.
    fixture.balance.reset();
    // With the balance unknown again, the setup matches the first click except for this rule, so
    // the different outcome comes from it.
    fixture.spendRuleAllows = true;
    card->createButton()->click();
    turns();
    EXPECT_EQ(runCalls(), 2u);
    EXPECT_FALSE(fixture.controller->askingProposal());

    // The script: headed "Script" without a title; "Make a film"; the fake names no storyboard.
    auto *script = fixture.in<ScriptCard>("s1", "chat.thread.script");
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->findChild<QLabel *>(QStringLiteral("chat.script.title")));
    EXPECT_EQ(script->findChild<QLabel *>(QStringLiteral("chat.script.title"))->text(), QStringLiteral("Script"));
    EXPECT_EQ(script->filmButton()->text(), QStringLiteral("Make a film"));
    script->filmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return script->failureLabel()->isVisible(); }, std::chrono::seconds(5)));
    EXPECT_EQ(script->failureLabel()->text(), QStringLiteral("The film was not made. Try again."));
    EXPECT_EQ(fixture.callsOf("chat_make_film"), 1u);
    // The button must be usable after the failure, since the message invites another try.
    EXPECT_TRUE(script->filmButton()->isEnabled());
    EXPECT_TRUE(fixture.openedFilms.isEmpty());
}

// A picture of a message whose load failed is tried again the next time its card is shown, as the program's other
// pictures are, and then shows; one that loaded is not read again.
TEST(ChatPictureCard, APictureThatFailedToLoadIsTriedAgainWhenTheCardIsShownAgain)
{
    installApplicationUi(false);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A new name for each run, so the path cannot have been loaded before.
    const QString path = folder.filePath(QStringLiteral("still-%1.png").arg(QUuid::createUuid().toString(QUuid::Id128)));
    // Declared before the window, so it is destroyed after the card that holds a pointer to it.
    ImagePipeline pipeline(ImagePipeline::programSettings());
    QWidget window;
    auto *card = new ChatPictureCard(QUrl::fromLocalFile(path), MediaKind::image, &window);
    // Has to come before show, because showing the card is what starts the load: the count is read
    // straight afterwards, with no event loop pass between.
    card->setPipeline(&pipeline);
    card->setGeometry(0, 0, 200, 200);
    window.resize(220, 220);
    window.show();
    // Not there yet: the load ends with nothing.
    ASSERT_EQ(pipeline.inFlightCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return pipeline.inFlightCount() == 0; }));
    // The pipeline being idle does not yet mean that the card has dealt with the result, so queued
    // work runs first.
    turns();
    EXPECT_FALSE(card->hasPicture());

    // The picture is written to the very path that failed, and before the card is shown again, so
    // the second try finds it.
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path, "PNG"));
    // Only the card is hidden and shown; the window stays up, so the card's own showing has to
    // start the new try.
    card->hide();
    card->show();
    ASSERT_TRUE(waitUntil([&] { return card->hasPicture(); }));
}
