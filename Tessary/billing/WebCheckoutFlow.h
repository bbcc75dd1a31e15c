#pragma once

#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>

namespace tessary {

class AppModel;
class Credits;

// What the web checkouts share (a plan bought on the service's site, a credit pack): the account's credits, the
// interface language, and the life of the sheet that shows them. open(), when the sheet comes on screen, reads what
// it offers and the video rate (which nothing waits for) and picks up a wait still due; close(), when it leaves,
// stops that work for good (a later open() does nothing) and, unless the flow lives inside another sheet, forgets the
// paused step it was opened for (a later one is not its own). Going away closes.
class WebCheckoutFlow : public QObject {
    Q_OBJECT

public:
    ~WebCheckoutFlow() override;

    void open();
    void close();
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] QString language() const { return m_language; }

signals:
    void changed();

protected:
    // `dropsPausedStep`: closing forgets the paused step's need and follow-up (not for a flow inside another sheet).
    WebCheckoutFlow(AppModel &model, bool dropsPausedStep, QObject *parent);

    // Reads what the sheet offers; runs in the load slot.
    virtual QCoro::Task<> load() = 0;
    // Runs the wait for the web's outcome again while one is due.
    virtual void restartWait() = 0;
    // Starts load() again, replacing a read under way.
    void reload();
    // The account's credits; throws when the credits feature is not attached.
    [[nodiscard]] Credits &attachedCredits() const;
    // The wait's pause before its next check: `interval` on `sleeper` (the system's without one); false once `token`
    // is cancelled.
    [[nodiscard]] static QCoro::Task<bool> pauseBeforeCheck(
        std::shared_ptr<Sleeper> sleeper, std::chrono::milliseconds interval, CancellationToken token);

    QPointer<AppModel> m_model;
    QPointer<Credits> m_credits;
    // The paused step the sheet was opened for (0: none).
    quint64 m_pausedStep = 0;
    QString m_language;
    bool m_open = false;
    bool m_closed = false;

    TaskSlot m_loadSlot;
    TaskSlot m_rateSlot;
    TaskSlot m_waitSlot;
    TaskSlot m_requestSlot;

private:
    bool m_dropsPausedStep;
};

} // namespace tessary
