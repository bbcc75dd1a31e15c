#pragma once

#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardProjectSnapshot.h"

#include <QString>
#include <QWidget>

#include <optional>

// The production view's film header: its summary line and status pill as rules, and the pill itself.
namespace tessary {

// "m:ss" of a length in seconds (605 → "10:05", 0 → "0:00"); a negative length counts as 0.
[[nodiscard]] QString filmDurationText(qint64 seconds);
// A ratio the summary shows: "W:H" of positive numbers; anything else shows no ratio.
[[nodiscard]] bool isReadableAspectRatio(const QString &ratio);
// The summary line: `format` ("%lld scenes · %@ · %@", looked up by the caller) filled with the scene count (in
// `locale`'s digits), the length and the ratio, from the snapshot when there is one, else from the project (whose
// length is then 0). An unreadable ratio leaves the last part out.
[[nodiscard]] QString filmSummary(const QString &format, const StoryboardProject &project,
    const std::optional<StoryboardProjectSnapshot> &snapshot, const QLocale &locale);

// The status pill: the snapshot's status, else the project's; finished for "ready", "completed" and "exported" in any
// case; its text the status with "_" as spaces and each word capitalised (before the lookup).
struct FilmStatus {
    bool finished = false;
    QString text;
    bool operator==(const FilmStatus &) const = default;
};
[[nodiscard]] FilmStatus filmStatus(const StoryboardProject &project,
    const std::optional<StoryboardProjectSnapshot> &snapshot);

// The pill: a 6 px dot (mint when finished, amber otherwise) beside the text, 10 px semibold, 28 px high, on a
// capsule of the primary colour at 5.5 %.
class FilmStatusPill final : public QWidget {
    Q_OBJECT

public:
    explicit FilmStatusPill(QWidget *parent = nullptr);

    void setStatus(bool finished, const QString &text);
    [[nodiscard]] bool isFinished() const { return m_finished; }
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] QColor dotColor() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_finished = false;
    QString m_text;
};

} // namespace tessary
