// The open chat's thread rules: what follows the messages, when the thread scrolls, the actions and price under an
// answer, and the export.
#include "Tessary/chat/screen/ChatThreadRules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tessary::GeneralChat;

namespace {

Message said(const char *id, const char *role, const char *content = "text")
{
    Message message;
    message.id = QString::fromLatin1(id);
    message.role = QString::fromLatin1(role);
    message.content = QString::fromUtf8(content);
    return message;
}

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
        QString streamed;
        bool pending;
        std::optional<Turn> turn;
        std::vector<Message> messages;
        AnswerItem item;
    };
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
    const ThreadScrollKey start = threadScrollKey(messages, 0, QString());
    EXPECT_EQ(threadScrollKey(messages, 0, QString(199, u'x')), start);
    EXPECT_NE(threadScrollKey(messages, 0, QString(200, u'x')), start);
    EXPECT_EQ(threadScrollKey(messages, 0, QString(399, u'x')), threadScrollKey(messages, 0, QString(200, u'x')));
    EXPECT_NE(threadScrollKey(messages, 0, QString(400, u'x')), threadScrollKey(messages, 0, QString(399, u'x')));
    EXPECT_NE(threadScrollKey(messages, 1, QString()), start) << "a pending message";
    EXPECT_NE(threadScrollKey({said("m2", "assistant")}, 0, QString()), start) << "a new last message";
    EXPECT_NE(threadScrollKey({}, 0, QString()), start) << "no message any more";
}

TEST(ChatThreadRules, AnswerActionsAndAskAgainStandOnlyWhereTheyMayBeUsed)
{
    Message tool = said("t", "assistant");
    tool.clientTool = ClientToolCall{};
    EXPECT_TRUE(showsAnswerActions(said("a", "assistant")));
    EXPECT_TRUE(showsAnswerActions(said("s", "system"))) << "any other role is laid out like an answer";
    EXPECT_FALSE(showsAnswerActions(said("u", "user")));
    EXPECT_FALSE(showsAnswerActions(tool));

    const std::vector<Message> thread{said("u1", "user", "first"), said("a1", "assistant"), said("u2", "user", "second"),
        said("a2", "assistant")};
    EXPECT_EQ(lastUserMessage(thread)->content, QStringLiteral("second"));
    EXPECT_TRUE(showsAskAgain(thread[3], thread, std::nullopt));
    EXPECT_TRUE(showsAskAgain(thread[3], thread, turnOf("complete")));
    EXPECT_FALSE(showsAskAgain(thread[3], thread, turnOf("running")));
    EXPECT_FALSE(showsAskAgain(thread[1], thread, std::nullopt)) << "an older answer";
    EXPECT_FALSE(showsAskAgain(said("a", "assistant"), {said("a", "assistant")}, std::nullopt)) << "nothing asked";
}

TEST(ChatThreadRules, ThePriceUnderAnAnswer)
{
    Message charged = said("a", "assistant");
    charged.chargedCredits = 12;
    Message picture = said("p", "assistant");
    picture.images = {QUrl(QStringLiteral("https://media.example/p.png"))};
    const Message newest = said("n", "assistant");
    struct Case {
        const char *what;
        Message message;
        std::vector<Message> messages;
        std::optional<double> lastCost;
        std::optional<Turn> turn;
        std::optional<QString> text;
    };
    const std::vector<Case> cases{
        {"charged, whatever was quoted", charged, {charged, newest}, 3.4, std::nullopt, QString("12 cr")},
        {"the newest answer, free", newest, {newest}, 0.0, std::nullopt, QString("Free")},
        {"the newest answer, quoted", newest, {newest}, 3.4, std::nullopt, QString("≈ 3 cr")},
        {"no quote", newest, {newest}, std::nullopt, std::nullopt, std::nullopt},
        {"a turn under way", newest, {newest}, 3.4, turnOf("running"), std::nullopt},
        {"a finished turn", newest, {newest}, 3.4, turnOf("complete"), QString("≈ 3 cr")},
        {"an older answer", newest, {newest, said("z", "user")}, 3.4, std::nullopt, std::nullopt},
        {"media carry no estimate", picture, {picture}, 3.4, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(answerPriceText(c.message, c.messages, c.lastCost, c.turn, QStringLiteral("en")), c.text);
    }
}

TEST(ChatThreadRules, TheExportIsTheTitleAndEachMessageAsWritten)
{
    const std::vector<Message> thread{said("u", "user", "Hi"), said("a", "assistant", "Hello\n\n**bold** line")};
    EXPECT_EQ(chatExportText(QStringLiteral("Trip"), thread),
        QByteArray("# Trip\n\n**You:** Hi\n\n**Vemaris:** Hello\n\n**bold** line"));
    EXPECT_EQ(chatExportText(std::nullopt, {}), QByteArray("# Chat\n\n"));
    EXPECT_EQ(chatExportText(QStringLiteral("Café ☕"), {said("u", "user", "é")}),
        QStringLiteral("# Café ☕\n\n**You:** é").toUtf8());

    EXPECT_EQ(chatExportFileName(QStringLiteral("Trip")), QStringLiteral("Trip.md"));
    EXPECT_EQ(chatExportFileName(std::nullopt), QStringLiteral("Chat.md"));
    EXPECT_EQ(chatExportFileName(QStringLiteral("../../etc/passwd")), QStringLiteral("-..-etc-passwd.md"));
    EXPECT_EQ(chatExportFileName(QStringLiteral("  ")), QStringLiteral("Chat.md"));
}

TEST(ChatThreadRules, AnExportIsWrittenWholeAndAFailedWriteLeavesNoFile)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Trip.md"));
    EXPECT_EQ(writeChatExport(path, QByteArray("# Trip\n\n")), std::nullopt);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("# Trip\n\n"));
    written.close();

    // Places that cannot be written to (as the test may run as root, not by permissions): a name under a file, and
    // a name that is a folder. The failure is told; the earlier export and the folder stay as they were.
    const std::optional<QString> underFile = writeChatExport(QDir(path).filePath(QStringLiteral("Chat.md")), "# Chat");
    EXPECT_TRUE(underFile.has_value());
    const QString folderName = QDir(folder.path()).filePath(QStringLiteral("Folder.md"));
    ASSERT_TRUE(QDir().mkpath(folderName));
    EXPECT_TRUE(writeChatExport(folderName, QByteArray("# Chat")).has_value());
    EXPECT_TRUE(QFileInfo(folderName).isDir());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList{"Folder.md", "Trip.md"}));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("# Trip\n\n"));
}
