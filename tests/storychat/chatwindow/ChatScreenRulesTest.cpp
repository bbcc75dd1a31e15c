/*
 * Table tests for the plain functions behind the chat window: toggling a pin in the stored string,
 * choosing the thread to open, and deciding what a rename sends. They work on values alone, with
 * no screen, server or event loop, and the first two tests walk through rows that pair inputs with
 * the expected result.
 */
#include "Tessary/storychat/chatwindow/ChatScreenRules.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// Sets just the id and the title; the other fields keep their defaults. The cases about opening go
// by id, so they leave the title at its default.
ChatThread thread(const char *id, const char *title = "Film")
{
    ChatThread made;
    made.id = QString::fromUtf8(id);
    made.title = QString::fromUtf8(title);
    return made;
}

TEST(ChatScreenRules, PinsAreStoredSortedOnePerLineAndAnIDWithALineFeedIsNeverPinned)
{
    struct Case {
        const char *stored;
        const char *toggled;
        const char *expected;
    };
    // The result is sorted on every change: "c" with "b" toggled gives "b\nc". An id such as
    // "x\ny" would read back as two pins, so it leaves the stored value as it was, and so does an
    // empty id.
    const Case cases[] = {
        {"c", "b", "b\nc"},
        {"b\nc", "b", "c"},
        {"c", "c", ""},
        {"", "a", "a"},
        // Empty pieces of a hand-edited value are dropped on the next write.
        {"\n\nz\n\na\n", "m", "a\nm\nz"},
        {"a", "x\ny", "a"},
        {"a", "", "a"},
    };
    for (const Case &item : cases) {
        EXPECT_EQ(togglePinnedThread(QString::fromUtf8(item.stored), QString::fromUtf8(item.toggled)),
            QString::fromUtf8(item.expected))
            << item.stored << " / " << item.toggled;
    }
    EXPECT_EQ(pinnedThreadIDs(QStringLiteral("\nb\n\na\n")), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(pinnedThreadIDs(QString()).isEmpty());
}

TEST(ChatScreenRules, AWindowOpensItsOwnThreadElseTheOneReadLastElseTheFirst)
{
    const std::vector<ChatThread> threads{thread("a"), thread("b"), thread("c")};
    struct Case {
        std::optional<QString> initial;
        std::optional<QString> last;
        std::optional<QString> opened;
    };
    // An id that is not in the list counts as absent, so the choice falls through to the next
    // candidate.
    const Case cases[] = {
        {QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("c")},
        {QStringLiteral("gone"), QStringLiteral("b"), QStringLiteral("b")},
        {QStringLiteral("gone"), QStringLiteral("also gone"), QStringLiteral("a")},
        {std::nullopt, std::nullopt, QStringLiteral("a")},
    };
    for (const Case &item : cases) {
        const std::optional<ChatThread> chosen = firstChatThreadToOpen(threads, item.initial, item.last);
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->id) : std::nullopt, item.opened)
            << item.initial.value_or("-").toStdString();
    }
    // An empty list gives no thread even when both ids are set.
    EXPECT_FALSE(firstChatThreadToOpen({}, QStringLiteral("a"), QStringLiteral("a")));
}

TEST(ChatScreenRules, ARenameSendsTheTrimmedTitleAndSaveWaitsForAChange)
{
    EXPECT_EQ(renamedChatTitle(QStringLiteral("  x ")), QStringLiteral("x"));
    // A blank title gives no value rather than an empty string, which tells the caller there is
    // nothing to send.
    EXPECT_EQ(renamedChatTitle(QStringLiteral(" \n\t ")), std::nullopt);
    const ChatThread named = thread("a", "Harbour");
    EXPECT_FALSE(canSaveChatTitle(QStringLiteral("Harbour"), named));
    EXPECT_FALSE(canSaveChatTitle(QStringLiteral("   "), named));
    // The comparison with the stored title is exact: spaces around it count as a change.
    EXPECT_TRUE(canSaveChatTitle(QStringLiteral(" Harbour"), named));
    EXPECT_TRUE(canSaveChatTitle(QStringLiteral("Harbour at night"), named));
}

} // namespace
} // namespace tessary
