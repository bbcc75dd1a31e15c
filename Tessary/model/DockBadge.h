#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcDock)

namespace tessary {

class AppModel;

// The progress of the storyboard render being followed: scenes ready of the scenes in the storyboard.
struct DockBadgeProgress {
    int ready = 0;
    int total = 0;
    bool operator==(const DockBadgeProgress &) const = default;
};

// The progress to show for `ready` of `total` scenes: none when there are no scenes or all are ready.
[[nodiscard]] std::optional<DockBadgeProgress> dockBadgeProgress(int ready, int total);
// The badge's text: "ready/total" while a render is followed, else the unseen count from 1 up, else none.
[[nodiscard]] std::optional<QString> dockBadgeLabel(int unseen, const std::optional<DockBadgeProgress> &progress);

// What the application's launcher icon shows about work the person has not seen yet: the finished pieces of work
// since the main window last came forward, or the progress of a storyboard render. Not stored: every launch starts
// empty. The shell shows it (`changed` after every change); generation runs and the storyboard status polling
// write it. A feature object of the model. Main thread only.
class DockBadge final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once and returns it (the one attached before, when there is one).
    static DockBadge *attach(AppModel &model);
    // The model's feature, or nothing when none was attached.
    [[nodiscard]] static DockBadge *of(const AppModel &model);

    explicit DockBadge(QObject *parent = nullptr);

    [[nodiscard]] int unseen() const { return m_unseen; }
    [[nodiscard]] const std::optional<DockBadgeProgress> &progress() const { return m_progress; }
    [[nodiscard]] std::optional<QString> label() const { return dockBadgeLabel(m_unseen, m_progress); }

    // A run finished with `count` new pieces of work (nothing for 0 or less).
    void addUnseen(int count);
    // The followed render now has `ready` of `total` scenes ready (no progress without scenes or when all are ready).
    void setProgress(int ready, int total);
    // The render is no longer followed: its progress goes and its `readyScenes` count as unseen work.
    void endProgress(int readyScenes);
    // The main window came forward: the unseen count is forgotten; a render's progress stays.
    void clear();

signals:
    // After every change of the state.
    void changed();

private:
    int m_unseen = 0;
    std::optional<DockBadgeProgress> m_progress;
};

} // namespace tessary
