// My work's selection rules (plain, Ctrl and Shift clicks over the visible order, select all, Escape), the sync on
// appearance at the 30 s edge, and the header's count and sync texts.
#include "Tessary/library/core/LibraryScreenState.h"

#include "Tessary/config/AppLanguage.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Shift ranges are worked out by position in this list, so changing its order changes the expected
// sets below.
const QStringList kVisible{"A", "B", "C", "D", "E"};

// Builds a set, so a selection compared with it ignores both the order and any repetition of the
// keys.
QSet<QString> keys(std::initializer_list<const char *> list)
{
    QSet<QString> result;
    for (const char *each : list)
        result.insert(QString::fromLatin1(each));
    return result;
}

struct Click {
    const char *key;
    Qt::KeyboardModifiers modifiers;
};

// One run of clicks and the state it must end in. `selection` and `anchor` are checked once, after
// the last click, and an empty `anchor` would mean that none is set. `lastOpens` is what the last
// click returns, not whether some earlier one opened a piece.
struct ClickCase {
    const char *name;
    std::vector<Click> clicks;
    QStringList visible;
    QSet<QString> selection;
    std::optional<QString> anchor;
    bool lastOpens;
};

TEST(LibraryScreenState, ClicksFollowTheirModifiersOverTheVisibleOrder)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier,
                                both = Qt::ControlModifier | Qt::ShiftModifier;
    // B is missing here, so an anchor on B has no position to extend from: Shift on E then gives B
    // and E, without the C that lies between them.
    const QStringList filtered{"A", "C", "E"};
    // The anchor moves with Ctrl and Shift clicks but not with a plain one. In the first case the
    // plain click on B empties the selection and leaves the anchor on C. In "shift never
    // deselects", Shift on D selects B to D and moves the anchor to D; Shift on C then spans only
    // C to D, yet B stays selected.
    const std::vector<ClickCase> cases{
        {"plain click on a selected piece clears and opens", {{"B", ctrl}, {"C", ctrl}, {"B", none}}, kVisible, {},
            QStringLiteral("C"), true},
        {"ctrl adds an unselected piece", {{"B", ctrl}, {"D", ctrl}}, kVisible, keys({"B", "D"}), QStringLiteral("D"),
            false},
        {"ctrl on a selected piece removes it, still the anchor", {{"B", ctrl}, {"D", ctrl}, {"B", ctrl}}, kVisible,
            keys({"D"}), QStringLiteral("B"), false},
        {"ctrl+shift acts as ctrl", {{"B", ctrl}, {"B", both}}, kVisible, {}, QStringLiteral("B"), false},
        {"shift with no anchor selects the piece alone", {{"C", shift}}, kVisible, keys({"C"}), QStringLiteral("C"),
            false},
        {"shift forward from the anchor", {{"B", ctrl}, {"D", shift}}, kVisible, keys({"B", "C", "D"}),
            QStringLiteral("D"), false},
        {"shift backward from the anchor", {{"E", ctrl}, {"C", shift}}, kVisible, keys({"C", "D", "E"}),
            QStringLiteral("C"), false},
        {"shift never deselects", {{"B", ctrl}, {"D", shift}, {"C", shift}}, kVisible, keys({"B", "C", "D"}),
            QStringLiteral("C"), false},
        {"shift from an anchor filtered away adds the piece alone", {{"B", ctrl}, {"E", shift}}, filtered,
            keys({"B", "E"}), QStringLiteral("E"), false},
    };
    for (const ClickCase &each : cases) {
        SCOPED_TRACE(each.name);
        // A new state for each case, since a selection or anchor left from the case before would
        // change what Shift does.
        LibraryScreenState state;
        bool opened = false;
        for (std::size_t i = 0; i < each.clicks.size(); ++i) {
            // Earlier clicks run over the full list; the last one over the case's visible list.
            const QStringList &visible = i + 1 == each.clicks.size() ? each.visible : kVisible;
            opened = state.click(QString::fromLatin1(each.clicks[i].key), each.clicks[i].modifiers, visible);
        }
        EXPECT_EQ(state.selection(), each.selection);
        EXPECT_EQ(state.anchor(), each.anchor);
        EXPECT_EQ(opened, each.lastOpens);
    }
}

TEST(LibraryScreenState, SelectAllTakesOnlyVisibleKeysAndClearingKeepsTheAnchor)
{
    LibraryScreenState state;
    // Z is not in the visible list; after select all, neither the selection nor the anchor may
    // still hold it.
    state.click(QStringLiteral("Z"), Qt::ControlModifier, kVisible);
    state.selectAll({"B", "D"});
    EXPECT_EQ(state.selection(), keys({"B", "D"}));
    // Select all puts the anchor on the first key it is given.
    EXPECT_EQ(state.anchor(), QStringLiteral("B"));
    // Compared as a list, so the order of the keys counts here, unlike in the set above.
    EXPECT_EQ(state.selectedVisibleKeys(kVisible), QStringList({"B", "D"}));

    state.clearSelection();
    EXPECT_TRUE(state.selection().isEmpty());
    // A Shift-click after Escape extends from the old anchor.
    state.click(QStringLiteral("D"), Qt::ShiftModifier, kVisible);
    EXPECT_EQ(state.selection(), keys({"B", "C", "D"}));

    // Selecting all of an empty list drops the anchor as well, where clearing the selection kept
    // it.
    state.selectAll({});
    EXPECT_TRUE(state.selection().isEmpty());
    EXPECT_EQ(state.anchor(), std::nullopt);
}

// The limit is exclusive: exactly 30,000 ms since the last sync does not start another, 30,100 ms
// does. With no earlier sync, appearance always starts one.
TEST(LibraryScreenState, SyncsOnAppearanceOnlyAfterThirtySeconds)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    EXPECT_TRUE(syncsOnAppearance(std::nullopt, now));
    EXPECT_FALSE(syncsOnAppearance(now.addMSecs(-29'900), now));
    EXPECT_FALSE(syncsOnAppearance(now.addMSecs(-30'000), now));
    EXPECT_TRUE(syncsOnAppearance(now.addMSecs(-30'100), now));
}

TEST(LibraryScreenState, HeaderTexts)
{
    const QString en = QStringLiteral("en");
    // Mid-afternoon, so that ten seconds and five minutes earlier still fall on the same day and
    // only the case a full day back reads as yesterday.
    const QDateTime now = QDateTime(QDate(2026, 5, 20), QTime(15, 0), Qt::LocalTime);
    struct Case {
        const char *name;
        LibrarySyncSnapshot sync;
        const char *status;
        const char *tooltip;
    };
    // The status goes by precedence: a running sync, then an error, then the time of the last
    // sync, then the plain account text. The tooltip puts the error first, even during a sync, and
    // passes its line break and markup through unchanged. An error counts by being present, not by
    // having text, which is why the empty one still asks for attention.
    const std::vector<Case> cases{
        {"syncing, even with an old error", {true, QStringLiteral("old"), now.addSecs(-10)}, "Syncing library", "old"},
        {"synced 10 s ago", {false, {}, now.addSecs(-10)}, "Synced 10 seconds ago", "Synced 10 seconds ago"},
        {"synced 5 min ago", {false, {}, now.addSecs(-300)}, "Synced 5 minutes ago", "Synced 5 minutes ago"},
        {"synced yesterday", {false, {}, now.addDays(-1)}, "Synced yesterday", "Synced yesterday"},
        {"problems", {false, QStringLiteral("Boards: down\nStudio account: <b>late</b>"), now.addSecs(-10)},
            "Library sync needs attention", "Boards: down\nStudio account: <b>late</b>"},
        {"an empty error still needs attention", {false, QString(), {}}, "Library sync needs attention", ""},
        {"never synced", {}, "Account connected", "Account connected"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(syncStatusText(each.sync, now, en), QString::fromUtf8(each.status));
        EXPECT_EQ(syncStatusTooltip(each.sync, now, en), QString::fromUtf8(each.tooltip));
    }

    // 500 + 40 = 540 is more than 480, so 540 is shown. In the next call 600 is more than the same
    // 540 and is shown as it is, without the 40 added.
    EXPECT_EQ(workCountText(480, 40, 500, true, en), QStringLiteral("Works: 540"));
    EXPECT_EQ(workCountText(600, 40, 500, true, en), QStringLiteral("Works: 600"));
    // With the flag false, the 99999 plays no part and the wording changes; the number is grouped
    // for the language.
    EXPECT_EQ(workCountText(12345, 0, 99999, false, en), QStringLiteral("Works on this computer: 12,345"));
}

} // namespace

TEST(LibraryScreenState, ABatchSaveSaysHowManyOfHowManyWereSavedAndTheFirstFailure)
{
    // When every piece is saved, the total and the failure are both left out.
    EXPECT_EQ(batchSaveText(3, 3, QString(), QStringLiteral("en")), QStringLiteral("Saved 3"));
    EXPECT_EQ(batchSaveText(2, 3, QStringLiteral("Not found (404)"), QStringLiteral("en")),
        QStringLiteral("Saved 2 of 3: Not found (404)"));
    // Saving nothing keeps the same wording as a partial save, and the total is grouped too.
    EXPECT_EQ(batchSaveText(0, 1200, QStringLiteral("Disk full"), QStringLiteral("en")),
        QStringLiteral("Saved 0 of 1,200: Disk full"));
}
