#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessary {

// What the sync line of My work is made from: the library state's running flag, its last problems and the time of
// its last successful sync.
struct LibrarySyncSnapshot {
    bool isLoading = false;
    std::optional<QString> error;
    std::optional<QDateTime> lastSyncedAt;
};

// The count line of My work's header: "Works: n" while any service has an account connected (n the larger of the
// merged count and the local pieces plus the services' totals), else "Works on this computer: n" with the merged
// count; n grouped in the interface language, no fraction.
[[nodiscard]] QString workCountText(qsizetype mergedCount, qsizetype localCount, qint64 remoteTotal, bool anyAccount,
    const QString &language);

// How long ago `then` was, seen at `now`, as a short phrase of the interface language: "now", "10 seconds ago",
// "5 minutes ago", "yesterday", "3 days ago"…; a moment in the future reads "now"; empty for a time of zero.
[[nodiscard]] QString relativeTimeText(const QDateTime &then, const QDateTime &now, const QString &language);

// The sync line: "Syncing library" while a sync runs, else "Library sync needs attention" after one that had
// problems (any text), else "Synced <how long ago>", else "Account connected".
[[nodiscard]] QString syncStatusText(const LibrarySyncSnapshot &sync, const QDateTime &now, const QString &language);
// Its tooltip: the problems (one per line) when there are any, else the status text.
[[nodiscard]] QString syncStatusTooltip(const LibrarySyncSnapshot &sync, const QDateTime &now, const QString &language);

// What a batch save says when it ends: "Saved 3" when every piece was saved, else "Saved 2 of 3" followed by the
// first failure ("Saved 0 of 3: <failure>" when none was); nothing is left out silently.
[[nodiscard]] QString batchSaveText(qsizetype saved, qsizetype total, const QString &firstFailure, const QString &language);

// Whether My work, coming into view at `now`, syncs the account library: never synced, or more than 30 s ago.
[[nodiscard]] bool syncsOnAppearance(const std::optional<QDateTime> &lastSyncedAt, const QDateTime &now);

// The selection of My work, by piece key, and where a Shift-click range starts. Clicks, select all and Escape
// work over the visible keys the caller gives, in their order. The selection is not pruned when the visible list
// changes: actions on it take only the selected pieces that are visible. No widgets; main thread only.
class LibraryScreenState final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] const QSet<QString> &selection() const { return m_selection; }
    [[nodiscard]] const std::optional<QString> &anchor() const { return m_anchor; }
    [[nodiscard]] bool isSelected(const QString &key) const { return m_selection.contains(key); }

    // A click on a piece with the modifiers of the click event (Ctrl toggles the piece, with or without Shift;
    // Shift adds the range from the anchor in visible order, or the piece alone when the anchor is not visible;
    // both make the piece the anchor). A plain click clears the selection and returns true: the piece opens.
    bool click(const QString &key, Qt::KeyboardModifiers modifiers, const QStringList &visibleKeys);
    // Selects exactly the visible keys; the first becomes the anchor (none for none).
    void selectAll(const QStringList &visibleKeys);
    // Empties the selection; the anchor stays.
    void clearSelection();
    // The selected keys among the visible ones, in visible order.
    [[nodiscard]] QStringList selectedVisibleKeys(const QStringList &visibleKeys) const;

signals:
    void selectionChanged();

private:
    void setSelection(QSet<QString> selection);

    QSet<QString> m_selection;
    std::optional<QString> m_anchor;
};

} // namespace tessary
