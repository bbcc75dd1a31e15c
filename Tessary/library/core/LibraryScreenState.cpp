/*
 * Turns library counts, sync state and save results into short texts in a given language, and
 * keeps which pieces are selected. The text functions hold no state and take the current time as
 * an argument, so the same input gives the same answer. The selection works on keys and is handed
 * the visible list on each call, because ranges and order depend on what is shown then. Clicks,
 * select all and clear go through setSelection(), which alone emits the signal.
 */
#include "Tessary/library/core/LibraryScreenState.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/LocaleFormat.h"

#include <QLocale>

#include <algorithm>

namespace tessary {

namespace {

constexpr qint64 kSyncAgainAfterMs = 30'000;

// The pattern is translated before the value goes in, so the lookup key stays the same for every
// number.
QString filled(const char *format, const QString &value, const QString &language)
{
    QString text = applicationText(QString::fromUtf8(format), language);
    text.replace(QStringLiteral("%@"), value);
    return text;
}

QString counted(qint64 amount, const char *one, const char *many, const QString &language)
{
    if (amount == 1)
        return applicationText(QString::fromUtf8(one), language);
    return filled(many, QLocale(language).toString(amount), language);
}

} // namespace

QString workCountText(qsizetype mergedCount, qsizetype localCount, qint64 remoteTotal, bool anyAccount,
    const QString &language)
{
    if (!anyAccount)
        return filled("Works on this computer: %@", localeformat::wholeNumber(double(mergedCount), language), language);
    // The larger of the merged list and local plus remote total: 120 merged, 30 local and 200
    // remote give 230. A negative remote total counts as 0.
    const qint64 n = std::max<qint64>(mergedCount, qint64(localCount) + std::max<qint64>(remoteTotal, 0));
    return filled("Works: %@", localeformat::wholeNumber(double(n), language), language);
}

QString relativeTimeText(const QDateTime &then, const QDateTime &now, const QString &language)
{
    if (!localeformat::isShownTime(then))
        return QString();
    const qint64 seconds = then.secsTo(now);
    // A time in the future has negative seconds and also reads "now".
    if (seconds < 1)
        return applicationText(QStringLiteral("now"), language);
    if (seconds < 60)
        return counted(seconds, "1 second ago", "%@ seconds ago", language);
    if (seconds < 3600)
        return counted(seconds / 60, "1 minute ago", "%@ minutes ago", language);
    // From one hour on, calendar days in local time decide: 23:00 seen at 01:00 is "yesterday",
    // though 23:50 seen at 00:10 was already answered as "20 minutes ago".
    const qint64 days = then.toLocalTime().date().daysTo(now.toLocalTime().date());
    if (days < 1)
        return counted(seconds / 3600, "1 hour ago", "%@ hours ago", language);
    if (days == 1)
        return applicationText(QStringLiteral("yesterday"), language);
    if (days < 7)
        return counted(days, "1 day ago", "%@ days ago", language);
    // Whole division rounds down: 13 days give 1, "last week", and 14 give "2 weeks ago". Months
    // of 30 days and years of 365 work alike.
    if (days < 30)
        return counted(days / 7, "last week", "%@ weeks ago", language);
    if (days < 365)
        return counted(days / 30, "last month", "%@ months ago", language);
    return counted(days / 365, "last year", "%@ years ago", language);
}

QString syncStatusText(const LibrarySyncSnapshot &sync, const QDateTime &now, const QString &language)
{
    // A running sync hides an earlier error here, while the tooltip puts the error first.
    if (sync.isLoading)
        return applicationText(QStringLiteral("Syncing library"), language);
    if (sync.error)
        return applicationText(QStringLiteral("Library sync needs attention"), language);
    if (sync.lastSyncedAt && localeformat::isShownTime(*sync.lastSyncedAt))
        return filled("Synced %@", relativeTimeText(*sync.lastSyncedAt, now, language), language);
    return applicationText(QStringLiteral("Account connected"), language);
}

QString syncStatusTooltip(const LibrarySyncSnapshot &sync, const QDateTime &now, const QString &language)
{
    if (sync.error)
        return *sync.error;
    return syncStatusText(sync, now, language);
}

QString batchSaveText(qsizetype saved, qsizetype total, const QString &firstFailure, const QString &language)
{
    const QLocale locale(language);
    if (saved == total)
        return applicationText(QStringLiteral("Saved %@"), language).replace(QStringLiteral("%@"), locale.toString(saved));
    // Both numbers go in with one arg() call, and the failure text is appended afterwards, so a
    // percent sign in it is never taken for a placeholder.
    QString text = applicationText(QStringLiteral("Saved %1 of %2"), language).arg(locale.toString(saved), locale.toString(total));
    if (!firstFailure.isEmpty())
        text += QStringLiteral(": ") + firstFailure;
    return text;
}

bool syncsOnAppearance(const std::optional<QDateTime> &lastSyncedAt, const QDateTime &now)
{
    // Exactly 30,000 ms is still too soon; 30,001 ms syncs again.
    return !lastSyncedAt || lastSyncedAt->msecsTo(now) > kSyncAgainAfterMs;
}

// Returns true only for a click without Ctrl or Shift, which clears the selection; false means the
// click went into selecting. With both keys held, Ctrl wins.
bool LibraryScreenState::click(const QString &key, Qt::KeyboardModifiers modifiers, const QStringList &visibleKeys)
{
    if (modifiers.testFlag(Qt::ControlModifier)) {
        QSet<QString> next = m_selection;
        if (!next.remove(key))
            next.insert(key);
        // The anchor moves even when the click deselects the piece, and before the signal, so a
        // directly connected slot finds both up to date.
        m_anchor = key;
        setSelection(std::move(next));
        return false;
    }
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        QSet<QString> next = m_selection;
        const qsizetype from = m_anchor ? visibleKeys.indexOf(*m_anchor) : -1;
        const qsizetype to = visibleKeys.indexOf(key);
        // The range is added to the selection, in either direction: with a to e visible and the
        // anchor at b, Shift on d adds b, c and d. Without an anchor, or with one no longer
        // visible, only the clicked key is added.
        if (from >= 0 && to >= 0) {
            for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i)
                next.insert(visibleKeys[i]);
        } else {
            next.insert(key);
        }
        m_anchor = key;
        setSelection(std::move(next));
        return false;
    }
    setSelection({});
    return true;
}

void LibraryScreenState::selectAll(const QStringList &visibleKeys)
{
    m_anchor = visibleKeys.isEmpty() ? std::nullopt : std::optional<QString>(visibleKeys.first());
    // Replaces the selection, so selected keys that are not visible drop out.
    setSelection(QSet<QString>(visibleKeys.begin(), visibleKeys.end()));
}

void LibraryScreenState::clearSelection()
{
    setSelection({});
}

// Follows the visible order, which the set does not have. Selected keys that are filtered out are
// skipped but stay selected.
QStringList LibraryScreenState::selectedVisibleKeys(const QStringList &visibleKeys) const
{
    QStringList keys;
    if (m_selection.isEmpty())
        return keys;
    for (const QString &key : visibleKeys)
        if (m_selection.contains(key))
            keys.append(key);
    return keys;
}

void LibraryScreenState::setSelection(QSet<QString> selection)
{
    // Callers pass a changed copy, so the old set is still here to compare with and an unchanged
    // selection emits nothing.
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    Q_EMIT selectionChanged();
}

} // namespace tessary
