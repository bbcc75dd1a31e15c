// The open chat's thread rules: what follows the messages, when the thread scrolls, the actions and price under an
// answer, and the export.
#include "Tessary/chat/screen/ChatThreadRules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace tessary::GeneralChat;

namespace {

// Fills in id, role and text and leaves the rest at its defaults, so a test has to add a time, a
// charge, media or a tool call itself. The default text is not empty, which keeps such a message
// an ordinary one.
Message said(const char *id, const char *role, const char *content = "text")
{
    Message message;
    message.id = QString::fromLatin1(id);
    message.role = QString::fromLatin1(role);
    message.content = QString::fromUtf8(content);
    return message;
}

// Returns an optional so that the result fits straight into the rules' turn argument, where
// std::nullopt stands for no turn at all.
std::optional<Turn> turnOf(const char *status)
{
    Turn turn;
    turn.status = QString::fromLatin1(status);
    return turn;
}

} // namespace

TEST(ChatThreadRules, TheAnswerItemIsTheStreamTheTypingDotsOrNothing)
{
    const std::vector<Message> personLast{said("a", "assistant"), said("u", "user")};
    const std::vector<Message> answerLast{said("u", "user"), said("a", "assistant")};
    struct Case {
        const char *what;
        // The inputs are weighed in this order: streamed text first, then a pending message, then
        // the turn's status together with who spoke last.
        QString streamed;
        bool pending;
        std::optional<Turn> turn;
        std::vector<Message> messages;
        AnswerItem item;
    };
    // The first row sets every input at once to show that streamed text beats the others. A
    // pending message gives the dots even when an answer is last and no turn is known. Without
    // either, the turn must be queued, running or waiting_client and the last message must not be
    // an answer; an empty thread counts as still unanswered.
    const std::vector<Case> cases{
        {"streamed text wins", "Hel", true, turnOf("running"), answerLast, AnswerItem::streamed},
        {"a message on its way", "", true, std::nullopt, answerLast, AnswerItem::typing},
        {"running after the person's message", "", false, turnOf("running"), personLast, AnswerItem::typing},
        {"queued with no messages", "", false, turnOf("queued"), {}, AnswerItem::typing},
        {"waiting for a tool after the person's message", "", false, turnOf("waiting_client"), personLast,
            AnswerItem::typing},
        {"running after the answer", "", false, turnOf("running"), answerLast, AnswerItem::nothing},
        {"finished", "", false, turnOf("complete"), personLast, AnswerItem::nothing},
        {"no turn", "", false, std::nullopt, personLast, AnswerItem::nothing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(answerItem(c.streamed, c.pending, c.turn, c.messages), c.item);
    }
}

TEST(ChatThreadRules, AStreamedAnswerScrollsTheThreadEvery200Characters)
{
    const std::vector<Message> messages{said("m1", "user")};
    // Equal keys mean that the thread stays where it is, and a changed key makes it scroll. The
    // streamed length enters in whole steps of 200: 0 to 199 characters give one key, 200 to 399
    // the next, and 400 starts a third. This key, for one message, nothing pending and nothing
    // streamed, is what the later checks compare against.
    const ThreadScrollKey start = threadScrollKey(messages, 0, QString());
    EXPECT_EQ(threadScrollKey(messages, 0, QString(199, u'x')), start);
    EXPECT_NE(threadScrollKey(messages, 0, QString(200, u'x')), start);
    EXPECT_EQ(threadScrollKey(messages, 0, QString(399, u'x')), threadScrollKey(messages, 0, QString(200, u'x')));
    EXPECT_NE(threadScrollKey(messages, 0, QString(400, u'x')), threadScrollKey(messages, 0, QString(399, u'x')));
    // Each of these three checks changes one input and leaves the streamed text empty, so the
    // difference in the key cannot come from the length.
    EXPECT_NE(threadScrollKey(messages, 1, QString()), start) << "a pending message";
    EXPECT_NE(threadScrollKey({said("m2", "assistant")}, 0, QString()), start) << "a new last message";
    EXPECT_NE(threadScrollKey({}, 0, QString()), start) << "no message any more";
}

TEST(ChatThreadRules, AnswerActionsAndAskAgainStandOnlyWhereTheyMayBeUsed)
{
    Message tool = said("t", "assistant");
    // A default tool call is enough: its presence takes the actions away, whatever it contains.
    tool.clientTool = ClientToolCall{};
    EXPECT_TRUE(showsAnswerActions(said("a", "assistant")));
    EXPECT_TRUE(showsAnswerActions(said("s", "system"))) << "any other role is laid out like an answer";
    EXPECT_FALSE(showsAnswerActions(said("u", "user")));
    EXPECT_FALSE(showsAnswerActions(tool));

    // Two full rounds, so that the last question and the last answer can be told apart from
    // earlier ones.
    const std::vector<Message> thread{said("u1", "user", "first"), said("a1", "assistant"), said("u2", "user", "second"),
        said("a2", "assistant")};
    EXPECT_EQ(lastUserMessage(thread)->content, QStringLiteral("second"));
    // Asking again needs three things: the message is the last answer, no turn is under way, and
    // the thread holds a question to repeat. A finished turn counts the same as none. The checks
    // below take away one condition at a time.
    EXPECT_TRUE(showsAskAgain(thread[3], thread, std::nullopt));
    EXPECT_TRUE(showsAskAgain(thread[3], thread, turnOf("complete")));
    EXPECT_FALSE(showsAskAgain(thread[3], thread, turnOf("running")));
    EXPECT_FALSE(showsAskAgain(thread[1], thread, std::nullopt)) << "an older answer";
    EXPECT_FALSE(showsAskAgain(said("a", "assistant"), {said("a", "assistant")}, std::nullopt)) << "nothing asked";
}

TEST(ChatThreadRules, ThePriceUnderAnAnswer)
{
    // The charge is a number that need not be whole: 12 is shown without decimals and 12.4 keeps
    // its fraction.
    Message charged = said("a", "assistant");
    charged.chargedCredits = 12;
    Message fraction = said("f", "assistant");
    fraction.chargedCredits = 12.4;
    Message picture = said("p", "assistant");
    picture.images = {QUrl(QStringLiteral("https://media.example/p.png"))};
    const Message newest = said("n", "assistant");
    struct Case {
        const char *what;
        Message message;
        std::vector<Message> messages;
        // The quote for the latest answer. Zero and empty are different cases: 0.0 reads "Free",
        // while std::nullopt shows no price at all.
        std::optional<double> lastCost;
        std::optional<Turn> turn;
        std::optional<QString> text;
    };
    // In the two charged rows a newer answer follows, so a real charge shows wherever the message
    // stands and overrides the quote of 3.4. An uncharged message gets the quote, marked with "≈",
    // if it is last in the thread, carries no media and no turn is running.
    const std::vector<Case> cases{
        {"charged, whatever was quoted", charged, {charged, newest}, 3.4, std::nullopt, QString("12 cr")},
        {"charged a fraction, as charged", fraction, {fraction, newest}, 3.4, std::nullopt, QString("12.4 cr")},
        {"the newest answer, free", newest, {newest}, 0.0, std::nullopt, QString("Free")},
        {"the newest answer, quoted", newest, {newest}, 3.4, std::nullopt, QString("≈ 3.4 cr")},
        {"no quote", newest, {newest}, std::nullopt, std::nullopt, std::nullopt},
        {"a turn under way", newest, {newest}, 3.4, turnOf("running"), std::nullopt},
        {"a finished turn", newest, {newest}, 3.4, turnOf("complete"), QString("≈ 3.4 cr")},
        {"an older answer", newest, {newest, said("z", "user")}, 3.4, std::nullopt, std::nullopt},
        {"media carry no estimate", picture, {picture}, 3.4, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The language is passed in, so the decimal point expected in "12.4" and "3.4" is tied to
        // "en" here.
        EXPECT_EQ(answerPriceText(c.message, c.messages, c.lastCost, c.turn, QStringLiteral("en")), c.text);
    }
}

TEST(ChatThreadRules, TheExportIsTheTitleAndEachMessageAsWritten)
{
    const std::vector<Message> thread{said("u", "user", "Hi"), said("a", "assistant", "Hello\n\n**bold** line")};
    // The blank lines and the bold marks inside the answer come out unchanged. One blank line
    // separates the messages, and nothing follows the last one.
    EXPECT_EQ(chatExportText(QStringLiteral("Trip"), thread),
        QByteArray("# Trip\n\n**You:** Hi\n\n**Vemaris:** Hello\n\n**bold** line"));
    // Without a title the heading falls back to "Chat", and an empty thread still yields the
    // heading with its blank line.
    EXPECT_EQ(chatExportText(std::nullopt, {}), QByteArray("# Chat\n\n"));
    // The expected text is turned into UTF-8 before comparing, so this checks the bytes that go
    // into the file for letters outside ASCII.
    EXPECT_EQ(chatExportText(QStringLiteral("Café ☕"), {said("u", "user", "é")}),
        QStringLiteral("# Café ☕\n\n**You:** é").toUtf8());

    EXPECT_EQ(chatExportFileName(QStringLiteral("Trip")), QStringLiteral("Trip.md"));
    EXPECT_EQ(chatExportFileName(std::nullopt), QStringLiteral("Chat.md"));
    // Every slash becomes a dash, giving "..-..-etc-passwd", and the leading dots are gone from
    // the result. The name therefore holds no separator that could lead to another folder, and it
    // does not start with a dot.
    EXPECT_EQ(chatExportFileName(QStringLiteral("../../etc/passwd")), QStringLiteral("-..-etc-passwd.md"));
    EXPECT_EQ(chatExportFileName(QStringLiteral("  ")), QStringLiteral("Chat.md"));
}

TEST(ChatThreadRules, AnExportIsWrittenWholeAndAFailedWriteLeavesNoFile)
{
    // The folder and whatever the test leaves in it are removed when this object goes out of
    // scope.
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Trip.md"));
    // An empty result means success; a failure comes back as a text.
    EXPECT_EQ(writeChatExport(path, QByteArray("# Trip\n\n")), std::nullopt);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("# Trip\n\n"));
    // Closed here because the same object is opened again at the end to read the file once more.
    written.close();

    // Places that cannot be written to (as the test may run as root, not by permissions): a name under a file, and
    // a name that is a folder. The failure is told; the earlier export and the folder stay as they were.
    const std::optional<QString> underFile = writeChatExport(QDir(path).filePath(QStringLiteral("Chat.md")), "# Chat");
    // Trip.md is a regular file, so nothing can be created beneath it, whatever rights the process
    // has.
    EXPECT_TRUE(underFile.has_value());
    const QString folderName = QDir(folder.path()).filePath(QStringLiteral("Folder.md"));
    ASSERT_TRUE(QDir().mkpath(folderName));
    EXPECT_TRUE(writeChatExport(folderName, QByteArray("# Chat")).has_value());
    EXPECT_TRUE(QFileInfo(folderName).isDir());
    // Hidden entries are listed too, so a temporary file left behind by a failed write would show
    // up here. The names come back sorted, which puts Folder.md first.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList{"Folder.md", "Trip.md"}));
    // Reading the bytes again shows that the failed write beneath this path did not truncate or
    // replace the earlier export.
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("# Trip\n\n"));
}

namespace {

// Each engine is a pair of id and shown name. Leaving out the last argument gives a proposal that
// offers engines without one being chosen.
Message withProposal(const char *id, const char *prompt, std::optional<QString> aspect,
    std::vector<std::pair<const char *, const char *>> engines, std::optional<QString> chosen = std::nullopt)
{
    Message message = said(id, "assistant", "");
    Proposal proposal;
    proposal.prompt = QString::fromUtf8(prompt);
    // The optional arguments are taken by value, so they can be moved into the proposal without
    // touching the caller's copies.
    proposal.selectedAspect = std::move(aspect);
    proposal.selectedProvider = std::move(chosen);
    for (const auto &[engine, name] : engines) {
        ProposalProvider provider;
        provider.id = QString::fromLatin1(engine);
        provider.name = QString::fromUtf8(name);
        proposal.providers.push_back(provider);
    }
    message.proposal = proposal;
    return message;
}

Message withGeneration(const char *id, std::vector<QUrl> images, std::vector<QUrl> videos = {})
{
    Message message = said(id, "assistant", "");
    // A default generation brings no prompt, aspect or engine of its own, so whatever a piece
    // shows of these has to come from elsewhere in the thread.
    message.generation = Generation{};
    message.images = std::move(images);
    message.videos = std::move(videos);
    return message;
}

} // namespace

TEST(ChatThreadRules, AGenerationTakesPromptAspectAndEngineNameFromTheProposalBeforeIt)
{
    const QUrl still(QStringLiteral("https://media.example/a/still-1.png"));
    // The proposals differ on purpose: p1 and p2 give "north" two names, p2 has no aspect, and p3
    // stands after the generation, so a value taken from the wrong one is noticed.
    const std::vector<Message> thread{
        withProposal("p1", "A lighthouse", QStringLiteral("9:16"), {{"north", "North Star"}}),
        withProposal("p2", "A storm", std::nullopt, {{"north", "Northern"}, {"wave", "Wave"}}),
        withGeneration("g", {still}),
        withProposal("p3", "Later", QStringLiteral("1:1"), {}),
    };
    // The newest proposal at or before the message decides; none for an unknown message or one before any proposal.
    EXPECT_EQ(precedingProposal(QStringLiteral("g"), thread)->prompt, QStringLiteral("A storm"));
    EXPECT_EQ(precedingProposal(QStringLiteral("p1"), thread)->prompt, QStringLiteral("A lighthouse"));
    EXPECT_FALSE(precedingProposal(QStringLiteral("missing"), thread));
    EXPECT_FALSE(precedingProposal(QStringLiteral("g"), {withGeneration("g", {})}));
    // The earliest proposal names an engine; an id no proposal offers stands for itself; no id, no name.
    EXPECT_EQ(providerDisplayName(QStringLiteral("north"), thread), QStringLiteral("North Star"));
    // The search goes on past p1, which does not offer "wave", and finds it in p2.
    EXPECT_EQ(providerDisplayName(QStringLiteral("wave"), thread), QStringLiteral("Wave"));
    EXPECT_EQ(providerDisplayName(QStringLiteral("other"), thread), QStringLiteral("other"));
    EXPECT_FALSE(providerDisplayName(std::nullopt, thread));

    // The thread goes in along with the message because the proposal is looked up there.
    const std::vector<GeneratedAsset> assets = messageAssets(thread[2], thread, QDateTime::currentDateTimeUtc());
    // ASSERT stops the test here if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].prompt, QStringLiteral("A storm"));
    // Although p1 has 9:16 and p3 has 1:1, the aspect stays empty: the search stops at p2 and does
    // not fill the gap from another proposal.
    EXPECT_FALSE(assets[0].aspectRatio); // neither the generation nor its proposal chose one
    // The title is the last part of the address without its extension: ".../a/still-1.png" gives
    // "still-1".
    EXPECT_EQ(assets[0].title, QStringLiteral("still-1"));
    // p2 offers two engines but none was chosen, so neither of their names is used and a fixed
    // name stands in.
    EXPECT_EQ(assets[0].providerName, QStringLiteral("Vemaris"));
}

TEST(ChatThreadRules, TheThreadsPiecesKeepTheirIdsAcrossReadsAndAPictureOpensTheEarliestOfItsAddress)
{
    const QUrl still(QStringLiteral("https://media.example/a/still-1.png"));
    const QUrl clip(QStringLiteral("https://media.example/a/clip.mp4"));
    const QUrl other(QStringLiteral("https://media.example/a/other.png"));
    Message first = withGeneration("g1", {still}, {clip});
    first.createdAt = QDateTime(QDate(2026, 2, 3), QTime(18, 0), QTimeZone::utc());
    // The service's ids are kept by address, so the clip gets its remote id by looking up its own
    // URL.
    first.mediaIDs.emplace(clip, QStringLiteral("media-7"));
    Message second = said("a2", "assistant");
    // Repeats the first message's picture on purpose, to give two pieces with one address.
    second.images = {still, other};
    Message person = said("u", "user");
    person.uploaded = {QUrl(QStringLiteral("https://media.example/mine.png"))};
    const std::vector<Message> thread{first, second, person};

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::vector<GeneratedAsset> read = threadAssets(thread, now);
    // The second read happens at a time 60 seconds later, so an id that depended on the clock
    // would differ in the loop below.
    const std::vector<GeneratedAsset> again = threadAssets(thread, now.addSecs(60));
    // Pictures before clips within a message, messages in order; the person's own pictures are not pieces.
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0].sourceURL, still);
    EXPECT_EQ(read[1].sourceURL, clip);
    EXPECT_EQ(read[1].kind, MediaKind::video);
    EXPECT_EQ(read[1].remoteID, QStringLiteral("media-7"));
    EXPECT_EQ(read[0].createdAt, first.createdAt);
    // The time passed to the call fills in when the message has none of its own.
    EXPECT_EQ(read[3].createdAt, now); // a message without a time
    for (std::size_t index = 0; index < read.size(); ++index)
        EXPECT_EQ(read[index].id, again[index].id);
    // The same address in two messages is one id; a click on either opens the earlier message's piece.
    EXPECT_EQ(read[0].id, read[2].id);
    EXPECT_EQ(threadAssetFor(still, read)->prompt, read[0].prompt);
    // The time tells the two pieces apart: read[0] has the first message's date, while read[2],
    // with the same id, has the time of the read.
    EXPECT_EQ(threadAssetFor(still, read)->createdAt, first.createdAt);
    // The address appears in the thread, but as an upload, so no piece matches it and the result
    // is empty.
    EXPECT_FALSE(threadAssetFor(person.uploaded[0], read));
    // The piece of a drag or a menu is new every time.
    EXPECT_NE(chatAsset(still, MediaKind::image, now).id, chatAsset(still, MediaKind::image, now).id);
    // A new id does not change what the piece points to.
    EXPECT_EQ(chatAsset(still, MediaKind::image, now).sourceURL, still);
}

TEST(ChatThreadRules, AMessageReadFromTheServiceKeepsOnlyHttpsAndLoopbackMedia)
{
    const JSONValue read = JSONValue::parse(QByteArrayLiteral(R"json({"id": "m", "role": "assistant", "content": "",
        "images": ["https://media.example/a.png", "http://media.example/b.png", "http://127.0.0.1:8080/c.png",
                   "file:///etc/passwd", "javascript:alert(1)"]})json"));
    // Unacceptable addresses are dropped one by one; they do not make the whole message fail to
    // parse.
    const std::optional<Message> message = Message::fromJSON(read);
    ASSERT_TRUE(message);
    const std::vector<GeneratedAsset> assets = messageAssets(*message, {*message}, QDateTime::currentDateTimeUtc());
    // Two of the five addresses remain: the https one, and the plain http one because its host is
    // 127.0.0.1. Plain http to another host, file and javascript are left out. The order is kept,
    // and so is the port.
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].sourceURL, QUrl(QStringLiteral("https://media.example/a.png")));
    EXPECT_EQ(assets[1].sourceURL, QUrl(QStringLiteral("http://127.0.0.1:8080/c.png")));
}

TEST(ChatThreadRules, TheChatHomeAndTheEmptyChatsWordingFollowWhatTheServiceOffers)
{
    struct Case {
        bool offersChatList;
        bool choseDirectors;
        ChatHomeShowing showing;
    };
    // All four combinations are covered. An offered chat list decides alone, whatever was chosen;
    // the choice of directors matters just when there is no list, and with neither the notice is
    // shown.
    for (const Case c : {Case{true, false, ChatHomeShowing::general}, Case{true, true, ChatHomeShowing::general},
             Case{false, true, ChatHomeShowing::directors}, Case{false, false, ChatHomeShowing::notice}}) {
        SCOPED_TRACE(testing::Message() << c.offersChatList << c.choseDirectors);
        EXPECT_EQ(chatHomeShowing(c.offersChatList, c.choseDirectors), c.showing);
    }
    // Either argument being true is enough for the mention.
    EXPECT_FALSE(emptyChatMentionsFreeChat(false, false));
    EXPECT_TRUE(emptyChatMentionsFreeChat(false, true)); // offered on an earlier load, before this one answers
    EXPECT_TRUE(emptyChatMentionsFreeChat(true, false));
    // Guards the indexes 0 and 3 used below.
    ASSERT_EQ(chatStarters().size(), 4u);
    EXPECT_STREQ(chatStarters()[0].text, "A 60-second ad script");
    // The address is optional, so its checks run when there is one. They compare the scheme and
    // the path and leave the host open.
    if (const std::optional<QUrl> picture = starterPictureURL(chatStarters()[3])) {
        EXPECT_EQ(picture->scheme(), QStringLiteral("https"));
        EXPECT_EQ(picture->path(), QStringLiteral("/images/showcase/v3/films/film_alien_vegas.jpg"));
    }
}
