// The conversation of the film screen: the marks and counts of the stage rail, the pending bubble's message, and the
// transcript offscreen over a thread the workspace answers in process — answers of the newest director message
// sent, markdown drawn, a long thread built only where it is seen, a page put in front without moving what is read,
// "Show more" and the pending bubble on an empty thread. Pictured to TESSARY_UI_SCREENSHOTS.
#include "Tessary/chat/ui/MarkdownView.h"
#include "Tessary/chat/ui/PendingChatBubble.h"
#include "Tessary/chat/ui/TypingDots.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatDirectorMessageText.h"
#include "Tessary/storychat/workspace/StoryChatStageProgress.h"
#include "Tessary/storychat/workspace/StoryChatStageRail.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/storychat/workspace/StoryChatTranscript.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storychat/workspace/WorkspaceStepsFixture.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace tessary;
using namespace tessary::test;

namespace {

// Leaves "in_film" absent unless a value is given, so a case can tell a scene without the field
// from one whose field says false.
StoryboardScene scene(bool image, bool video, std::optional<JSONValue> inFilm = std::nullopt)
{
    StoryboardScene made;
    made.hasImage = image;
    made.hasVideo = video;
    if (inFilm)
        made.cardFields[QStringLiteral("in_film")] = *inFilm;
    return made;
}

// Portrait and angle are set apart from each other, so character(false, true) is one known only by
// an angle picture.
StoryboardCharacter character(bool portrait, bool angle = false)
{
    StoryboardCharacter made;
    if (portrait)
        made.portraitURL = QUrl(QStringLiteral("https://example.com/p.png"));
    if (angle)
        made.angles.push_back(QUrl(QStringLiteral("https://example.com/a.png")));
    return made;
}

// The marks of all eight stages in rail order, with their texts ("done 3" / "none").
QStringList marks(const StageProgressInputs &inputs)
{
    // A mark missing from this map makes at() throw, so a new one cannot slip through a comparison
    // unnoticed.
    static const std::map<StageMark, QString> names{{StageMark::none, QStringLiteral("none")},
        {StageMark::inProgress, QStringLiteral("progress")}, {StageMark::done, QStringLiteral("done")},
        {StageMark::locked, QStringLiteral("locked")}};
    QStringList shown;
    for (const StoryChatStage stage : allStoryChatStages()) {
        const StageProgress progress = stageProgress(inputs, stage);
        // The text follows the mark after a space only when there is one, which keeps "done" and
        // "done 3" apart in the expected lists.
        shown << (progress.text.isEmpty() ? names.at(progress.mark) : names.at(progress.mark) + u' ' + progress.text);
    }
    return shown;
}

// A thread of `count` messages "m1".."mN" (odd ones the person's, even ones the director's), read `pageSize` at a
// time, newest page first, with a cursor to the page before.
QString threadPage(int count, int pageSize, std::optional<int> before)
{
    // The message named by `before` is itself left out of the page. With 120 messages and 40 to a
    // page, no cursor gives 81 to 120, a cursor of 81 gives 41 to 80, and a cursor of 41 gives 1
    // to 40.
    const int end = before.value_or(count + 1) - 1;
    // The floor of 1 makes the oldest page short instead of running below "m1": an end of 10 with
    // 40 to a page gives 1 to 10.
    const int start = std::max(1, end - pageSize + 1);
    QJsonArray messages;
    for (int number = start; number <= end; ++number) {
        QJsonObject message{{"id", QStringLiteral("m%1").arg(number)},
            {"role", number % 2 == 1 ? QStringLiteral("user") : QStringLiteral("assistant")},
            {"content", QStringLiteral("Message %1 about the harbour at dusk.").arg(number)}};
        messages.append(message);
    }
    QJsonObject page{{"messages", messages}};
    // The cursor is the oldest message of this page. The page that begins at "m1" carries none,
    // which tells the reader that nothing earlier is left.
    if (start > 1)
        page[QStringLiteral("before_id")] = QStringLiteral("m%1").arg(start);
    return QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Compact));
}

// Puts the transcript over a workspace state whose thread answers and sending step the test
// supplies. show() has to run before row() is used, because row() looks the message up through the
// view that show() makes.
struct TranscriptFixture : WorkspaceStepsFixture {
    TranscriptFixture()
    {
        installApplicationUi(false);
        setFilms({{QStringLiteral("th-a"), QStringLiteral("sb-a")}});
        // The callback gets the state being made, so the thread opening and the sending step are
        // in place before a view is built over it.
        makeState({}, [this](StoryChatWorkspaceState &made) {
            opening = StoryChatThreadOpening::install(made);
            // Records the text and ends at once without touching the state, so the message that
            // waits for its price stays in place for the test to look at.
            made.steps().sendMessage = [this](StoryChatConversation, QString, QString text,
                                           std::optional<QStringList>) -> QCoro::Task<> {
                sentTexts << text;
                co_return;
            };
        });
    }

    void show()
    {
        view = std::make_unique<StoryChatTranscriptView>(*state);
        // The size is fixed because it decides how many rows lie near the view, and the long
        // thread's limits on built rows depend on that.
        view->resize(720, 640);
        view->show();
        settle();
    }

    // Answers the thread read with `reply`, waits until the opening has finished, and then lets
    // the view catch up.
    void open(const QString &reply)
    {
        reply_ = reply;
        // The handler stays on the server after this call, so it reads the reply from the member
        // each time it is asked. A later open() thereby changes the answer too.
        server.handlers[QStringLiteral("storychat_read_thread")] = [this](const StoryboardToolCall &) {
            return textResult(reply_);
        };
        run(opening->openThread(film(QStringLiteral("th-a"), QStringLiteral("sb-a"))));
        settle();
    }

    // Handling one event can post another, such as a layout after a changed row, so one turn may
    // not be enough. This does not wait for anything still to come: a step that ends later needs
    // waitUntil() first.
    static void settle()
    {
        for (int turn = 0; turn < 30; ++turn)
            QCoreApplication::processEvents();
    }

    // The rows built now, by message id.
    [[nodiscard]] StoryChatTranscriptRow *row(const QString &id) const
    {
        const auto index = view->messageColumn()->indexOf(id);
        // Null has two meanings here: the column does not know the id, or it knows the message but
        // has not built its row. Tests of the long thread rely on the second.
        return index ? view->messageColumn()->row(*index) : nullptr;
    }

    StoryChatThreadOpening *opening = nullptr;
    // The view holds on to the inherited state. As a member of the derived struct it is destroyed
    // before the members of the base.
    std::unique_ptr<StoryChatTranscriptView> view;
    QStringList sentTexts;
    QString reply_;
};

} // namespace

TEST(StoryChatStageProgress, EachStageIsMarkedFromTheFilmsOwnStoryboard)
{
    // The third scene has a video but no picture, and the fifth mark still expects "done 3": a
    // scene that is already shot does not lack its frame.
    const std::vector<StoryboardScene> three{scene(true, true), scene(true, true), scene(false, true)};
    // Three of these scenes have a picture and two have a video, which gives "progress 3/5" and
    // "progress 2/5" in the fifth and sixth places.
    const std::vector<StoryboardScene> twoOfFive{scene(true, true), scene(true, false), scene(true, true),
        scene(false, false), scene(false, false)};
    // The scene left out is counted only on the script's row; true, a text or a number keep a scene in.
    const std::vector<StoryboardScene> oneLeftOut{scene(true, false, JSONValue(false)), scene(false, false, JSONValue(true)),
        scene(true, false, JSONValue(QStringLiteral("false"))), scene(false, false, JSONValue(0.0))};
    // The scene is fully shot, yet with it left out there is nothing to count: frames and video
    // show a bare "none" without "0/0", and the seventh stage stays locked.
    const std::vector<StoryboardScene> allLeftOut{scene(true, true, JSONValue(false))};
    // The second character has an angle picture and no portrait. Either one is enough, so the mark
    // is "done 2".
    const std::vector<StoryboardCharacter> pictured{character(true), character(false, true)};
    // One character without a picture holds the mark at "progress", while the number beside it is
    // still the count of all three.
    const std::vector<StoryboardCharacter> oneBare{character(true), character(false), character(true)};
    const std::vector<StoryboardReferenceCard> cards(2);
    const JSONValue::Object idea{{QStringLiteral("title"), JSONValue(QStringLiteral("Harbour"))}};
    // An idea object without fields counts the same as no object at all: both expect "none" in the
    // first place.
    const JSONValue::Object emptyIdea;

    // The inputs hold spans and a pointer, not copies. The vectors and objects above are therefore
    // named locals that live as long as the cases do.
    const auto inputs = [&](std::span<const StoryboardScene> scenes, std::span<const StoryboardCharacter> characters,
                            std::span<const StoryboardReferenceCard> references, const JSONValue::Object *project) {
        StageProgressInputs made;
        made.filmStoryboardID = QStringLiteral("sb-1");
        made.openStoryboardID = QStringLiteral("sb-1");
        made.scenes = scenes;
        made.characters = characters;
        made.referenceCards = references;
        made.ideaProject = project;
        return made;
    };
    struct Case {
        const char *name;
        StageProgressInputs inputs;
        QStringList expected;
    };
    // The lists follow the rail's order. In "one scene out of the film" the script counts all 4
    // scenes, but frames count 3: of the two scenes with a picture one is left out, which gives
    // 1/3. The seventh mark unlocks only where the video count is full, as in 3/3.
    const Case cases[] = {
        {"every scene shot", inputs(three, pictured, cards, &idea),
            {"done", "done 3", "done 2", "done 2", "done 3", "done 3/3", "done", "none"}},
        {"two of five with video", inputs(twoOfFive, oneBare, {}, &emptyIdea),
            {"none", "done 5", "progress 3", "none", "progress 3/5", "progress 2/5", "locked", "none"}},
        {"one scene out of the film", inputs(oneLeftOut, {}, {}, nullptr),
            {"none", "done 4", "none", "none", "progress 1/3", "none 0/3", "locked", "none"}},
        {"every scene out of the film", inputs(allLeftOut, {}, {}, &idea),
            {"done", "progress", "none", "none", "none", "none", "locked", "none"}},
    };
    for (const Case &each : cases)
        EXPECT_EQ(marks(each.inputs), each.expected) << each.name;

    // Another film's storyboard open, none open, or no film: nothing is marked.
    const QStringList blank{"none", "none", "none", "none", "none", "none", "none", "none"};
    StageProgressInputs other = inputs(three, pictured, cards, &idea);
    other.openStoryboardID = QStringLiteral("sb-2");
    EXPECT_EQ(marks(other), blank);
    other.openStoryboardID.reset();
    EXPECT_EQ(marks(other), blank);
    // With both ids absent they would compare equal, so this step proves that a missing film is
    // refused for itself and not only through a mismatch.
    other.filmStoryboardID.reset();
    EXPECT_EQ(marks(other), blank);
}

TEST(StoryChatStageProgress, TheHelpTextSaysWhereTheStageStands)
{
    EXPECT_EQ(stageHelp(StageMark::done, StoryChatStage::scenes), u"Script · ready");
    EXPECT_EQ(stageHelp(StageMark::inProgress, StoryChatStage::video), u"Video · in progress");
    // The locked text names what opens the stage, where the other marks give only the state or,
    // for none, just the stage's name.
    EXPECT_EQ(stageHelp(StageMark::locked, StoryChatStage::assembly), u"Assembly · unlocks when every scene is shot");
    EXPECT_EQ(stageHelp(StageMark::none, StoryChatStage::filmBoard), u"Film board");
    // No mark still has a colour to ask for, but a fully transparent one, so drawing it shows
    // nothing.
    EXPECT_EQ(stageMarkColor(StageMark::none, ColorScheme::dark).alpha(), 0);
}

TEST(StoryChatTranscriptRules, ThePendingBubbleShowsTheQuotedTextOrThePlainRequestToThisThread)
{
    const PendingChatMessage quoted = PendingChatMessage::make(QStringLiteral("Quoted"));
    StoryChatIntent plain;
    plain.content = QStringLiteral("Make it rain");
    plain.threadID = QStringLiteral("th-a");
    const std::optional<QString> thread = QStringLiteral("th-a");

    // Both the quoted text and the plain request belong to the open thread here, and the quoted
    // one wins, returned as it is.
    EXPECT_EQ(storyChatPendingBubbleMessage(quoted, thread, plain, std::nullopt, thread), quoted);
    // A text written to another film shows under that film only.
    EXPECT_FALSE(storyChatPendingBubbleMessage(quoted, QStringLiteral("th-b"), std::nullopt, std::nullopt, thread));
    const auto fromRequest = storyChatPendingBubbleMessage(std::nullopt, std::nullopt, plain, QStringLiteral("Lost"), thread);
    // An assertion and not an expectation, because the lines below read through the optional.
    ASSERT_TRUE(fromRequest);
    EXPECT_EQ(fromRequest->content, u"Make it rain");
    EXPECT_EQ(fromRequest->failure, u"Lost");
    EXPECT_FALSE(fromRequest->sent);
    // The same request gives the same bubble each time it is asked.
    EXPECT_EQ(storyChatPendingBubbleMessage(std::nullopt, std::nullopt, plain, std::nullopt, thread)->id, fromRequest->id);

    // A request with parameters is not a plain text. Their presence decides, not their content:
    // the object given here is empty.
    StoryChatIntent creation = plain;
    creation.parameters = JSONValue::Object{};
    StoryChatIntent elsewhere = plain;
    elsewhere.threadID = QStringLiteral("th-b");
    StoryChatIntent empty = plain;
    empty.content.clear();
    // Each of the three differs from `plain` in one field only, so a bubble that appears points at
    // the one condition that failed to refuse it.
    for (const StoryChatIntent &intent : {creation, elsewhere, empty})
        EXPECT_FALSE(storyChatPendingBubbleMessage(std::nullopt, std::nullopt, intent, std::nullopt, thread));
    EXPECT_FALSE(storyChatPendingBubbleMessage(std::nullopt, std::nullopt, std::nullopt, std::nullopt, thread));

    const std::vector<StoryChatMessage> messages{{.id = QStringLiteral("a"), .role = QStringLiteral("assistant")},
        {.id = QStringLiteral("b"), .role = QStringLiteral("system")}, {.id = QStringLiteral("c"), .role = QStringLiteral("user")}};
    // The search is for the newest message that is not the person's. "c" is newer but has the role
    // "user", and "b" counts although its role is "system" and not "assistant".
    EXPECT_EQ(storyChatAnsweringMessageID(messages), u"b");
    EXPECT_FALSE(storyChatAnsweringMessageID(std::span(messages).last(1)));
}

TEST(StoryChatTranscript, OnlyTheNewestDirectorMessageIsAnsweredAndItsMarkdownIsDrawn)
{
    TranscriptFixture fixture;
    fixture.show();
    fixture.open(QStringLiteral(R"({"messages": [
        {"id": "d1", "role": "assistant", "content": "Earlier:\n[choices: Keep | Change]"},
        {"id": "u1", "role": "user", "content": "**not bold** for the person"},
        {"id": "d2", "role": "assistant", "content": "A **bold** plan.\n[choices: Keep | Change]", "card_type": "agent_stop"}]})"));
    // Both director messages offer the same choices, so the difference between their buttons can
    // only come from which of them is the newest.
    StoryChatTranscriptRow *older = fixture.row(QStringLiteral("d1"));
    StoryChatTranscriptRow *newest = fixture.row(QStringLiteral("d2"));
    ASSERT_TRUE(older && newest && fixture.row(QStringLiteral("u1")));
    // The counts are asserted first because the buttons are then reached by index.
    ASSERT_EQ(newest->directorText()->answerButtons().size(), 2U);
    ASSERT_EQ(older->directorText()->answerButtons().size(), 2U);
    EXPECT_FALSE(older->directorText()->answerButtons()[0]->isEnabled());
    EXPECT_TRUE(newest->directorText()->answerButtons()[0]->isEnabled());
    EXPECT_EQ(newest->cardNotice()->text(), u"The director is waiting for your decision.");
    EXPECT_TRUE(newest->cardNotice()->isVisible());
    // The person's text stays as written.
    EXPECT_EQ(fixture.row(QStringLiteral("u1"))->plainText()->text(), u"**not bold** for the person");
    saveUiScreenshot(*fixture.view, QStringLiteral("StoryChatTranscript"));

    // The director's text without its tag, "bold" in a bold face.
    const std::vector<MarkdownDocument *> documents = newest->directorText()->markdown()->documents();
    ASSERT_EQ(documents.size(), 1U);
    QTextDocument *document = documents.front()->document();
    EXPECT_EQ(document->toPlainText(), u"A bold plan.");
    // Qt splits a block into fragments of one format each, here "A ", "bold" and " plan.". If the
    // bold were lost, the text would form one fragment and no piece would equal "bold"; the flag
    // then stays false and the check after the loops fails.
    bool boldSeen = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().text() == u"bold")
                boldSeen = fragment.fragment().charFormat().fontWeight() >= QFont::Bold;
            else
                EXPECT_LT(fragment.fragment().charFormat().fontWeight(), QFont::Bold);
        }
    }
    EXPECT_TRUE(boldSeen);

    QTest::mouseClick(newest->directorText()->answerButtons()[1], Qt::LeftButton);
    TranscriptFixture::settle();
    EXPECT_EQ(fixture.sentTexts, QStringList{QStringLiteral("Change")});
    // The answer waits as the pending bubble; nothing more can be chosen meanwhile.
    ASSERT_NE(fixture.view->pendingBubble(), nullptr);
    EXPECT_EQ(fixture.view->pendingBubble()->message().content, u"Change");
    // The row is looked up again, since the column may have replaced it after the click.
    newest = fixture.row(QStringLiteral("d2"));
    ASSERT_NE(newest, nullptr);
    EXPECT_FALSE(newest->directorText()->answerButtons()[0]->isEnabled());
    // Qt does not deliver mouse presses to a disabled button, so the number of sent texts must
    // stay at 1.
    QTest::mouseClick(newest->directorText()->answerButtons()[0], Qt::LeftButton);
    EXPECT_EQ(fixture.sentTexts.size(), 1);
}

TEST(StoryChatTranscript, ALongThreadIsBuiltWhereItIsSeenAndAPageInFrontKeepsTheReadingPlace)
{
    TranscriptFixture fixture;
    fixture.show();
    constexpr int count = 120;
    // The answer depends on the cursor, which open() with its one fixed reply cannot give. "m81"
    // loses its first letter and becomes 81; without a cursor the newest page is returned.
    fixture.server.handlers[QStringLiteral("storychat_read_thread")] = [](const StoryboardToolCall &call) {
        const std::optional<QString> before = JSONValue(call.arguments)["before_id"].plainText();
        return textResult(threadPage(count, 40, before ? std::optional(before->mid(1).toInt()) : std::nullopt));
    };
    run(fixture.opening->openThread(WorkspaceStepsFixture::film(QStringLiteral("th-a"), QStringLiteral("sb-a"))));
    TranscriptFixture::settle();
    StoryChatTranscriptView &view = *fixture.view;
    StoryChatMessageColumn &column = *view.messageColumn();
    // rowCount() counts the messages the column knows, built or not; builtRowCount() counts the
    // widgets that exist.
    ASSERT_EQ(column.rowCount(), 40);
    // At the end of the thread, with only the rows near the view built.
    QScrollBar *bar = view.verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_NE(fixture.row(QStringLiteral("m120")), nullptr);
    // "m81" is the oldest message of the first page and lies forty rows above the end, too far
    // from the view to be built.
    EXPECT_EQ(fixture.row(QStringLiteral("m81")), nullptr);
    EXPECT_LT(column.builtRowCount(), 30);
    EXPECT_TRUE(view.earlierButton()->isVisible());

    // The person scrolls up to a message and pages back twice: it stays where it was on the screen.
    bar->setValue(bar->maximum() / 2);
    TranscriptFixture::settle();
    // Gives the top of a row relative to the visible area. The large negative number for a row
    // that is not built fails the distance check and keeps such a row out of the search below.
    const auto placeOf = [&](const QString &id) {
        StoryChatTranscriptRow *row = fixture.row(id);
        return row ? row->mapTo(view.viewport(), QPoint(0, 0)).y() : -100000;
    };
    QString readID;
    // Takes the first built row whose top edge is inside the view; a row cut off at the top has a
    // negative place and is passed over.
    for (qsizetype index = 0; index < column.rowCount(); ++index) {
        if (StoryChatTranscriptRow *row = column.row(index); row && placeOf(row->message().id) >= 0) {
            readID = row->message().id;
            break;
        }
    }
    ASSERT_FALSE(readID.isEmpty());
    const int place = placeOf(readID);
    // The two presses read 41 to 80 and then 1 to 40. Unless the scroll position moves along with
    // the forty rows put in front, the message being read would be pushed down by their height.
    for (int page = 0; page < 2; ++page) {
        QTest::mouseClick(view.earlierButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !fixture.state->busy(); }));
        TranscriptFixture::settle();
        EXPECT_NEAR(placeOf(readID), place, 2) << "page " << page;
    }
    EXPECT_EQ(column.rowCount(), count);
    EXPECT_EQ(fixture.state->messages().front().id, u"m1");
    // The last page came without a cursor, so there is nothing more to ask for.
    EXPECT_FALSE(view.earlierButton()->isVisible());
    // The thread is now three times as long, but the number of built rows must not grow with it.
    EXPECT_LT(column.builtRowCount(), 40);

    // Back at the top the first rows are built.
    bar->setValue(0);
    TranscriptFixture::settle();
    EXPECT_NE(fixture.row(QStringLiteral("m1")), nullptr);
    // This row existed when the thread was opened, so rows are also given up again once they are
    // far from the view.
    EXPECT_EQ(fixture.row(QStringLiteral("m120")), nullptr);
}

TEST(StoryChatTranscript, ShowMoreReadsOnePieceAndAnEmptyThreadShowsThePendingBubbleWithTypingDots)
{
    TranscriptFixture fixture;
    fixture.show();
    fixture.open(QStringLiteral(R"({"messages": [{"id": "d1", "role": "assistant", "content": "The first part",
        "next_offset": 14}]})"));
    // The offsets count the characters read so far: "The first part" has 14, and " and the middle"
    // adds 15 to make 29. The last piece has no offset and so ends the message.
    std::vector<QString> pieces{QStringLiteral(R"({"id": "d1", "content": " and the middle", "next_offset": 29})"),
        QStringLiteral(R"({"id": "d1", "content": " and the end."})")};
    fixture.server.handlers[QStringLiteral("storychat_read_message")] = [&pieces](const StoryboardToolCall &) {
        const QString next = pieces.front();
        pieces.erase(pieces.begin());
        return textResult(next);
    };
    StoryChatTranscriptRow *row = fixture.row(QStringLiteral("d1"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->showMoreButton()->isVisible());
    QTest::mouseClick(row->showMoreButton(), Qt::LeftButton);
    // The state joins the pieces first and the row is redrawn from it afterwards, which is why the
    // row is checked only after settling.
    ASSERT_TRUE(waitUntil([&] { return fixture.state->messages().front().content == u"The first part and the middle"; }));
    TranscriptFixture::settle();
    row = fixture.row(QStringLiteral("d1"));
    EXPECT_EQ(row->directorText()->markdown()->source(), u"The first part and the middle");
    EXPECT_TRUE(row->showMoreButton()->isVisible());
    QTest::mouseClick(row->showMoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !fixture.state->messages().front().nextOffset; }));
    TranscriptFixture::settle();
    EXPECT_FALSE(fixture.row(QStringLiteral("d1"))->showMoreButton()->isVisible());
    // One read for each press: the row does not fetch the rest of the message by itself.
    EXPECT_EQ(fixture.sent("storychat_read_message"), 2);

    // An empty thread while a text waits for its price.
    fixture.open(QStringLiteral(R"({"messages": []})"));
    EXPECT_TRUE(fixture.view->emptyLabel()->isVisible());
    EXPECT_EQ(fixture.view->pendingBubble(), nullptr);
    // Set on the state directly, without send(), so the bubble is shown to follow the waiting
    // message alone.
    fixture.state->setQuotingMessage(PendingChatMessage::make(QStringLiteral("Add a storm")));
    TranscriptFixture::settle();
    ASSERT_NE(fixture.view->pendingBubble(), nullptr);
    EXPECT_EQ(fixture.view->pendingBubble()->message().content, u"Add a storm");
    ASSERT_NE(fixture.view->typingDots(), nullptr);
    EXPECT_TRUE(fixture.view->typingDots()->isVisible());
    EXPECT_TRUE(fixture.view->emptyLabel()->isVisible());
    saveUiScreenshot(*fixture.view, QStringLiteral("StoryChatTranscriptPending"));
    // A failed one shows no dots.
    PendingChatMessage failed = *fixture.state->quotingMessage();
    // The copy differs from the waiting message in the failure only, so that alone takes the dots
    // away.
    failed.failure = QStringLiteral("The price could not be read.");
    fixture.state->setQuotingMessage(failed);
    TranscriptFixture::settle();
    EXPECT_EQ(fixture.view->typingDots(), nullptr);
}

TEST(StoryChatTranscript, WithoutAFilmTheBriefBeingPreparedShows)
{
    TranscriptFixture fixture;
    DirectorBriefDraft draft;
    draft.idea = QStringLiteral("A keeper waits out the storm.");
    draft.duration = QStringLiteral("95");
    draft.aspectRatio = QStringLiteral("16:9");
    // The draft is set before the view exists, so the view has to read it when it is made and not
    // only when it changes.
    fixture.state->setDraft(draft);
    fixture.show();
    EXPECT_FALSE(fixture.view->headingLabel()->isVisible());
    const auto *line = fixture.view->findChild<QLabel *>(QStringLiteral("transcript.draftLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), u"1 min 35 s · 16:9");
    // The duration is free text. "95" is split into 1 minute and 35 seconds, and a text that is no
    // number counts as 0 seconds.
    draft.duration = QStringLiteral("not a number");
    fixture.state->setDraft(draft);
    TranscriptFixture::settle();
    EXPECT_EQ(line->text(), u"0 min 0 s · 16:9");
}

TEST(StoryChatStageRail, AStageIsChosenOnlyOnceTheFilmIsReadAndThenGoesWhereThePressSays)
{
    // Pressed while the film is still being read, a stage row took the press and did nothing: the rows wait, greyed
    // out to the keyboard and a screen reader, until there is a film to show a stage of.
    TranscriptFixture fixture;
    // Declared after the fixture, so the rail is destroyed before the state it refers to.
    StoryChatStageRail rail(*fixture.state);
    rail.show();
    TranscriptFixture::settle();
    auto *board = rail.findChild<QAbstractButton *>(QStringLiteral("stageRow.filmBoard"));
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(board->isEnabled());

    // The thread is opened in the navigation as well as selected, because a stage saved for a film
    // that is not open there would be stored without being shown. Starting at the idea makes the
    // change to the film board visible.
    fixture.state->navigationState()->open(QStringLiteral("th-a"), StoryChatStage::idea);
    fixture.state->setSelected(WorkspaceStepsFixture::film(QStringLiteral("th-a"), QStringLiteral("sb-a")));
    TranscriptFixture::settle();
    ASSERT_TRUE(board->isEnabled());
    QTest::mouseClick(board, Qt::LeftButton);
    EXPECT_EQ(fixture.state->navigationState()->stage(), StoryChatStage::filmBoard);
    EXPECT_EQ(fixture.state->storedStage(QStringLiteral("th-a")), StoryChatStage::filmBoard);
}
