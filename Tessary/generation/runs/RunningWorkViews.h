#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/PendingGeneration.h"

#include "Tessary/ui/Popover.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

namespace tessary {

class AppModel;


// The one 1 Hz timer that every elapsed-time label of the running-work views follows: it runs only while at least
// one label exists, and a tick redraws those labels and nothing else.
class ElapsedTicker final : public QObject {
    Q_OBJECT

public:
    [[nodiscard]] static ElapsedTicker &shared();
    void join();
    void leave();
    [[nodiscard]] int followers() const { return m_followers; }
    [[nodiscard]] bool isRunning() const { return m_timer.isActive(); }

signals:
    void tick();

private:
    ElapsedTicker();
    QTimer m_timer;
    int m_followers = 0;
};

// A view's hold on the shared ticker: while following, `tick` runs with every tick; let go when destroyed.
class ElapsedFollow final {
public:
    ElapsedFollow(QObject *receiver, std::function<void()> tick);
    ~ElapsedFollow();
    ElapsedFollow(const ElapsedFollow &) = delete;
    ElapsedFollow &operator=(const ElapsedFollow &) = delete;

    void setFollowing(bool following);
    [[nodiscard]] bool following() const { return bool(m_connection); }

private:
    QObject *m_receiver;
    std::function<void()> m_tick;
    QMetaObject::Connection m_connection;
};

// "m:ss" since a start, redrawn with every tick of the shared ticker.
class ElapsedLabel final : public QLabel {
    Q_OBJECT

public:
    ElapsedLabel(QDateTime since, std::function<QDateTime()> now, QString suffix, QWidget *parent = nullptr);
    ~ElapsedLabel() override;
    void refresh();

private:
    QDateTime m_since;
    std::function<QDateTime()> m_now;
    QString m_suffix;
};

// A card for one running generation: spinner, elapsed time, the kind's usual duration, and its label.
class RunningTile final : public QFrame {
    Q_OBJECT

public:
    RunningTile(const PendingGeneration &pending, std::function<QDateTime()> now, const QString &language,
        QWidget *parent = nullptr);
    [[nodiscard]] ElapsedLabel *elapsedLabel() const { return m_elapsed; }
    [[nodiscard]] QString labelText() const { return m_label->text(); }
    [[nodiscard]] QString usualText() const { return m_usual->text(); }

private:
    ElapsedLabel *m_elapsed;
    QLabel *m_usual;
    QLabel *m_label;
};

// The banner announcing one finished asset, with its open ("Watch" for a video) and close buttons.
class ReadyBanner final : public QFrame {
    Q_OBJECT

public:
    ReadyBanner(const GeneratedAsset &asset, const QString &language, QWidget *parent = nullptr);
    [[nodiscard]] QString title() const { return m_title->text(); }
    [[nodiscard]] QPushButton *openButton() const { return m_open; }
    [[nodiscard]] QPushButton *closeButton() const { return m_close; }

signals:
    void openRequested();
    void closeRequested();

private:
    QLabel *m_title;
    QPushButton *m_open;
    QPushButton *m_close;
};

// The toolbar's capsule: "Making · n" while standalone generations run, "Ready" while only recently finished work
// is there, hidden otherwise. A press opens the list of what is being made and what just finished; "Open" in it
// closes the list, then asks for the asset (`openAsset`).
class RunningWorkButton final : public QPushButton {
    Q_OBJECT

public:
    explicit RunningWorkButton(AppModel &model, QWidget *parent = nullptr);

    void refresh();
    void togglePopover();
    [[nodiscard]] Popover *popover() const { return m_popover; }
    [[nodiscard]] bool isShowingPopover() const;

signals:
    void openAsset(const tessary::GeneratedAsset &asset);

private:
    [[nodiscard]] QWidget *popoverContent();

    QPointer<AppModel> m_model;
    QPointer<Popover> m_popover;
    // Finished work leaves the list 15 minutes after it was made, without any change of the model.
    QTimer m_expiry;
};

} // namespace tessary
