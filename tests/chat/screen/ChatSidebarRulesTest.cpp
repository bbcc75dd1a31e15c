// The sidebar's rules: which chats it lists while a search waits for the service and while a deletion waits for its
// undo, and what a rename sends.
#include "Tessary/chat/screen/ChatSidebarRules.h"

#include <gtest/gtest.h>

using namespace tessary::GeneralChat;

namespace {

// Sets just the id and the title; the other three fields stay at false and empty, so chats built
// here differ in nothing else.
Summary titled(const char *id, const char *title)
{
    return Summary{QString::fromLatin1(id), QString::fromUtf8(title), false, std::nullopt, std::nullopt};
}

// Keeps the order of the list, so comparing the result checks the order of the chats as well as
// which ones are there.
std::vector<QString> idsOf(const std::vector<Summary> &chats)
{
    std::vector<QString> ids;
    for (const Summary &chat : chats)
        ids.push_back(chat.id);
    return ids;
}

} // namespace

TEST(ChatSidebarRules, VisibleChatsFilterLocallyUntilTheServiceAnswersAndHideTheWaitingDeletion)
{
    const std::vector<Summary> chats{titled("a", "Harbour ideas"), titled("b", "Storm palette"), titled("c", "harbour lights")};
    struct Case {
        const char *what;
        QString query;
        // The query that the given chats already answer. While it differs from the typed one, the
        // titles are filtered here. Once both are "harb", the list passes through untouched:
        // "Storm palette" stays in that row although it does not hold the text, which shows that
        // no second filter ran.
        QString listed;
        std::optional<QString> pending;
        std::vector<QString> ids;
    };
    const std::vector<Case> cases{
        {"no search", "", "", std::nullopt, {"a", "b", "c"}},
        {"typed, not answered yet: titles holding the text, any case", "HARB", "", std::nullopt, {"a", "c"}},
        {"typed with blanks around it", "  storm ", "", std::nullopt, {"b"}},
        {"answered: the service's list as it is", "harb", "harb", std::nullopt, {"a", "b", "c"}},
        {"cleared before the service answered the empty query", "", "harb", std::nullopt, {"a", "b", "c"}},
        {"only blanks typed", "   ", "", std::nullopt, {"a", "b", "c"}},
        {"the waiting deletion is hidden", "", "", QString("b"), {"a", "c"}},
        {"hidden while filtering too", "harb", "", QString("a"), {"c"}},
    };
    // The trace names the row in a failure message, and EXPECT lets the remaining rows run after
    // one fails.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(idsOf(visibleChats(chats, c.query, c.listed, c.pending)), c.ids);
    }
}

TEST(ChatSidebarRules, ARenameSendsTheTrimmedTitleCutTo120CharactersAndNothingForABlankOne)
{
    // Lengths count UTF-16 units. The title with the pair has 119 + 2 + 1 = 122 of them, so a cut
    // at 120 would fall between the two halves; the whole pair goes and 119 units remain.
    const QString long150 = QString(150, QLatin1Char('x'));
    // A surrogate pair across the cut is not split.
    const QString pairAtCut = QString(119, QLatin1Char('y')) + QString::fromUtf8("\xF0\x9F\x8E\xAC") + QStringLiteral("z");
    struct Case {
        const char *what;
        QString text;
        // Empty means that nothing is sent, which is different from sending an empty title.
        std::optional<QString> sent;
    };
    const std::vector<Case> cases{
        {"plain", "Harbour", QString("Harbour")},
        {"blanks around", "  Harbour \t", QString("Harbour")},
        {"only spaces", "    ", std::nullopt},
        {"empty", "", std::nullopt},
        {"150 characters", long150, QString(120, QLatin1Char('x'))},
        {"exactly 120", QString(120, QLatin1Char('w')), QString(120, QLatin1Char('w'))},
        {"a pair across the cut", pairAtCut, QString(119, QLatin1Char('y'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(renameTitle(c.text), c.sent);
    }
}
