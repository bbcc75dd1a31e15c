// Every field whose text the program sends holds it to one rule before anything of it is priced or sent: its count
// from four fifths of the limit, the sentence over it, and no send. The table lists each field by the rule it sends
// through, so that a new field is added here.
#include "Tessary/chat/screen/ChatSendController.h"
#include "Tessary/create/home/HomeComposer.h"
#include "Tessary/create/screen/CreateRules.h"
#include "Tessary/directors/AgentTrainingConversation.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/storychat/workspace/StoryChatComposerRules.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;

namespace {

// A text of `length` characters that a trim leaves whole.
QString typed(qsizetype length)
{
    QString text(length, u'a');
    for (qsizetype at = 7; at < length - 1; at += 8)
        text[at] = u' ';
    return text;
}

} // namespace

TEST(SentTextLimits, EveryFieldCountsNearItsLimitAndHoldsBackALongerTextInItsSentence)
{
    const QString format = QStringLiteral("The message is too long: %1 of %2 characters.");
    struct Field {
        const char *name;
        std::function<SentTextLimit(const QString &)> limit;
        qsizetype most;
        // The field's own send condition on the text alone, where it has one.
        std::function<bool(const QString &)> sendable;
    };
    const Field fields[] = {
        {"Create's prompt", [](const QString &text) { return SentTextLimit::of(text); }, 10'000, {}},
        {"the general chat", [](const QString &text) { return GeneralChat::chatMessageLimit(text); }, 10'000, {}},
        {"Home's field", [](const QString &text) { return GeneralChat::chatMessageLimit(text); }, 10'000,
         [](const QString &text) { return homeCanSend(text, false); }},
        {"the film's composer and the director chat window", &StoryChatComposerRules::textLimit, 32'000,
         [](const QString &text) { return StoryChatComposerRules::contentSendable(text, {}); }},
        {"the director's training", &AgentTrainingConversation::textLimit, 32'000, {}},
    };
    for (const Field &field : fields) {
        SCOPED_TRACE(field.name);
        const qsizetype from = field.most * 8 / 10;
        const QString most = QLocale(QLocale::English).toString(field.most);
        struct Case {
            qsizetype length;
            std::optional<QString> count;
            std::optional<QString> sentence;
        };
        const Case cases[] = {
            {from - 1, std::nullopt, std::nullopt},
            {from, QLocale(QLocale::English).toString(from) + QStringLiteral(" / ") + most, std::nullopt},
            {field.most, most + QStringLiteral(" / ") + most, std::nullopt},
            {field.most + 1, QLocale(QLocale::English).toString(field.most + 1) + QStringLiteral(" / ") + most,
             QStringLiteral("The message is too long: %1 of %2 characters.")
                 .arg(QLocale(QLocale::English).toString(field.most + 1), most)},
            // A pasted megabyte.
            {1'048'576, QStringLiteral("1,048,576 / ") + most,
             QStringLiteral("The message is too long: 1,048,576 of %1 characters.").arg(most)},
        };
        for (const Case &test : cases) {
            SCOPED_TRACE(test.length);
            const QString text = typed(test.length);
            const SentTextLimit limit = field.limit(text);
            EXPECT_EQ(limit.countText(QStringLiteral("en")), test.count);
            EXPECT_EQ(limit.refusal(format, QStringLiteral("en")), test.sentence);
            EXPECT_EQ(limit.holds(), !test.sentence);
            if (field.sendable)
                EXPECT_EQ(field.sendable(text), !test.sentence);
        }
    }
    // Characters, not UTF-16 units: ten thousand faces are within the chat's limit, and German digits group with dots.
    const QString faces = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(10'000);
    EXPECT_TRUE(GeneralChat::chatMessageLimit(faces).holds());
    EXPECT_EQ(GeneralChat::chatMessageLimit(faces).countText(QStringLiteral("de")), QStringLiteral("10.000 / 10.000"));
    // Create's count is the same rule's.
    EXPECT_EQ(promptCountText(8'000, QStringLiteral("en")), SentTextLimit{8'000}.countText(QStringLiteral("en")));
}
