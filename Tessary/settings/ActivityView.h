#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tessary {

class AppModel;
struct ConfirmedCallReceipt;

// The header's detail of the activity page: "Work is saved and will resume automatically" while a generation or a
// storyboard import waits, else "A paid request waits to be checked" while one whose answer was lost is kept, else
// "Nothing waiting".
[[nodiscard]] QString activityHeaderDetail(const AppModel &model);

// The Activity destination: the generation in progress, every paid request whose answer was lost (with Check
// again), every saved generation waiting for its provider (a running tile each), every finished render being saved
// into a storyboard scene, and the model's latest update. It follows the model's queues: a card comes and goes with
// its entry.
class ActivityView final : public QWidget {
    Q_OBJECT

public:
    explicit ActivityView(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *detailLabel() const { return m_detail; }
    [[nodiscard]] QLabel *latestUpdateLabel() const { return m_latest; }
    // The cards now shown, by kind ("activity.current", "activity.keptCall", "activity.pending", "activity.import",
    // "activity.keepingNotice"), in order.
    [[nodiscard]] QList<QWidget *> cards(const QString &objectName) const;

private:
    void rebuild();
    [[nodiscard]] QWidget *workCard(const QString &name, const QString &title, const QString &detail, bool storyboard);
    [[nodiscard]] QWidget *keptCallCard(const ConfirmedCallReceipt &receipt, bool sending);
    [[nodiscard]] QString text(const QString &key) const;

    QPointer<AppModel> m_model;
    QLabel *m_title;
    QLabel *m_detail;
    QVBoxLayout *m_cards;
    QLabel *m_latest;
};

} // namespace tessary
