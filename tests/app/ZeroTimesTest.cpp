// A time of zero — what a service sends for a time it does not have ("1970-01-01T00:00:00Z", 0 seconds), what an
// unset number reads as — is no date: every place that writes a time for a person writes nothing for it (a storyboard
// made from the wizard was listed "57 years ago"), and the same place writes a real time.
#include "Tessary/chat/core/ChatModels.h"
#include "Tessary/chat/screen/ChatComposerRules.h"
#include "Tessary/editstudio/projects/EditStudioProject.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/library/core/AssetDetail.h"
#include "Tessary/library/core/CreationGalleryRules.h"
#include "Tessary/library/core/LibraryScreenState.h"
#include "Tessary/platform/LocaleFormat.h"
#include "Tessary/settings/SpendingViews.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentRules.h"
#include "Tessary/storyboard/ui/scenereview/SceneReviewRules.h"
#include "Tessary/tools/catalogue/WorkFeed.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;

namespace {

// Gives a time as the text a service would send, for the two rows below that start from text: the
// storyboard's updated_at and the scene check. Zero becomes "1970-01-01T00:00:00.000Z", so those
// rows also cover the reading of the text.
QString internetTime(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs).replace(QStringLiteral("+00:00"), QStringLiteral("Z"));
}

} // namespace

TEST(ZeroTimes, EveryPlaceThatWritesATimeWritesNothingForATimeOfZero)
{
    // A fixed now, midnight UTC, keeps the ages the same whatever the machine's clock says.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1798675200, Qt::UTC); // 2026-12-31
    // This is a valid QDateTime, not a null one, so a place that only asks isValid() would still
    // write 1970.
    const QDateTime zero = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    const QDateTime real = now.addDays(-3);
    // Each row puts one place behind the same call, time in and text out, so a single loop can
    // check them all. Where a place writes fixed words around the time, its row takes them off,
    // and what remains is the time's part alone. A new place needs only a new row.
    const struct {
        const char *what;
        // What the place writes for the time.
        std::function<QString(const QDateTime &)> shown;
    } places[] = {
        {"how long ago, in the language's words", [&](const QDateTime &at) { return localeformat::relativeDateTime(at, now, QStringLiteral("en")); }},
        {"the date and time", [](const QDateTime &at) { return localeformat::abbreviatedDateShortTime(at, QStringLiteral("en")); }},
        {"the day and month", [](const QDateTime &at) { return localeformat::monthDay(at, QStringLiteral("en")); }},
        {"the weekday, day and month", [](const QDateTime &at) { return localeformat::weekdayMonthDay(at, QStringLiteral("en")); }},
        {"a storyboard card's age, from the list's updated_at",
            [&](const QDateTime &at) {
                const std::optional<StoryboardProject> project = StoryboardProject::fromJSON(JSONValue(JSONValue::Object{
                    {QStringLiteral("storyboard_id"), JSONValue(QStringLiteral("7"))},
                    {QStringLiteral("updated_at"), JSONValue(internetTime(at))}}));
                // A missing age counts as nothing written. A project that could not be read gives
                // "unread" instead, so the check for zero fails rather than passing on an empty
                // string.
                return project ? storyboardRelativeDate(project->updatedAt, now, QStringLiteral("en")).value_or(QString())
                               : QStringLiteral("unread");
            }},
        {"a work feed's time", [&](const QDateTime &at) { return workfeed::relativeTime(at, now); }},
        {"a work feed item's second line",
            [&](const QDateTime &at) {
                workfeed::Item item;
                item.asset.kind = MediaKind::image;
                item.asset.createdAt = at;
                // Only the kind's word is taken off, not the separator: for zero, a leftover " · "
                // has to fail.
                return item.subtitle(now).remove(QStringLiteral("Image"));
            }},
        {"a gallery caption",
            [&](const QDateTime &at) {
                workfeed::Item item;
                item.asset.kind = MediaKind::image;
                item.asset.prompt = QStringLiteral("A lighthouse");
                item.asset.createdAt = at;
                // The prompt supplies the caption's words and is removed again, leaving whatever
                // the caption adds for the time.
                return creationgallery::caption(item, now).remove(QStringLiteral("A lighthouse"));
            }},
        {"the library's sync line",
            [&](const QDateTime &at) {
                return syncStatusText(LibrarySyncSnapshot{false, std::nullopt, at}, now, QStringLiteral("en"))
                    .remove(QStringLiteral("Account connected"));
            }},
        {"how long ago, in the library's words", [&](const QDateTime &at) { return relativeTimeText(at, now, QStringLiteral("en")); }},
        {"a Studio project's age", [&](const QDateTime &at) { return editstudio::relativeDateText(at, now, QStringLiteral("en")); }},
        {"a scene check's time", [](const QDateTime &at) { return checkedAtText(internetTime(at), QStringLiteral("en")); }},
        {"a spending entry's date", [](const QDateTime &at) { return spendingDateText(at, QStringLiteral("en")); }},
        {"a piece's Created fact",
            [](const QDateTime &at) {
                GeneratedAsset asset;
                asset.kind = MediaKind::image;
                asset.createdAt = at;
                for (const auto &[label, value] : AssetDetail::facts(asset, QStringLiteral("en"))) {
                    // For zero the Created row must be absent altogether. A row that is there with
                    // an empty value returns "an empty row", which the check for zero refuses.
                    if (label == u"Created")
                        return value.isEmpty() ? QStringLiteral("an empty row") : value;
                }
                // No Created row was found: right for zero, a failure for the real time.
                return QString();
            }},
        {"the free chat's renewal",
            [](const QDateTime &at) {
                GeneralChat::FreeChat free;
                free.resetsAt = at;
                // With zero, the sentence must be exactly the words removed here, with no renewal
                // added.
                return GeneralChat::freeChatUsedUpText(free, std::nullopt, std::nullopt)
                    .remove(QStringLiteral("Free chat used up this week"));
            }},
        {"a free limit's renewal day", [](const QDateTime &at) { return GenerationFailure::renewalDateText(at); }},
    };
    for (const auto &place : places) {
        SCOPED_TRACE(place.what);
        // Nothing at all: no date, and no separator left before where it would be.
        EXPECT_EQ(place.shown(zero), QString());
        // The separator and spaces are dropped first, so a lone " · " does not pass for a time.
        // Any other text does: the wording itself is not checked here.
        EXPECT_NE(place.shown(real).remove(QStringLiteral(" · ")).trimmed(), QString()) << "a real time is written";
    }
}
